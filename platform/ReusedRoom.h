#pragma once

#include <cstddef>
#include <memory>

namespace ziqiao {

// Gives a large buffer back to the thread that frees it, for the next file.
struct RoomRelease {
    std::size_t size = 0;
    void operator()(unsigned char* room) const noexcept;
};

// Room whose bytes are written before they are read: not zeroed.
using Room = std::unique_ptr<unsigned char[], RoomRelease>;

// `size` bytes, taken from what this thread freed before where that fits.
//
// With glibc's trim threshold set low (MALLOC_TRIM_THRESHOLD_, which a Dask
// cluster puts into the environment of what it starts), every buffer of a
// file's conversion was mapped, faulted in and unmapped afresh: three times
// the time of a run over many files. Each thread keeps what it freed, at
// most kKept buffers and kKeptBytes, and gives the rest back at once.
Room TakeRoom(std::size_t size);

inline constexpr std::size_t kKept = 16;
inline constexpr std::size_t kKeptBytes = 8 << 20;
// Smaller buffers come from malloc's own free lists, which the trim spares.
inline constexpr std::size_t kKeptFrom = 64 << 10;

// What this thread keeps now, for tests.
std::size_t KeptRoomBytes();

}  // namespace ziqiao
