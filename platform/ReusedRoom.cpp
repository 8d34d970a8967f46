#include "platform/ReusedRoom.h"

#include <algorithm>
#include <new>

namespace ziqiao {
namespace {

struct Kept {
    unsigned char* room;
    std::size_t size;
};

// Plain data, so that a buffer freed while the thread ends, after the
// closer below, still finds it and is simply deleted.
thread_local Kept t_kept[kKept];
thread_local std::size_t t_count = 0;
thread_local std::size_t t_bytes = 0;
thread_local bool t_closed = false;

void DropOldest() {
    ::operator delete(t_kept[0].room);
    t_bytes -= t_kept[0].size;
    std::move(t_kept + 1, t_kept + t_count, t_kept);
    --t_count;
}

// Gives back what the thread kept when it ends.
struct Closer {
    Closer() = default;
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;
    ~Closer() {
        while (t_count > 0) DropOldest();
        t_closed = true;
    }
};

bool Keep(unsigned char* room, std::size_t size) {
    if (t_closed || size < kKeptFrom || size > kKeptBytes) return false;
    thread_local Closer closer;
    while (t_count == kKept || t_bytes + size > kKeptBytes) DropOldest();
    t_kept[t_count++] = {room, size};
    t_bytes += size;
    return true;
}

// The smallest kept buffer that holds `size`, but none more than twice it:
// a small file would otherwise hold on to a large one.
unsigned char* TakeKept(std::size_t size, std::size_t& got) {
    std::size_t best = t_count;
    for (std::size_t i = 0; i < t_count; ++i) {
        const std::size_t s = t_kept[i].size;
        if (s >= size && s / 2 <= size && (best == t_count || s < t_kept[best].size)) best = i;
    }
    if (best == t_count) return nullptr;
    unsigned char* room = t_kept[best].room;
    got = t_kept[best].size;
    t_bytes -= got;
    std::move(t_kept + best + 1, t_kept + t_count, t_kept + best);
    --t_count;
    return room;
}

}  // namespace

void RoomRelease::operator()(unsigned char* room) const noexcept {
    if (room != nullptr && !Keep(room, size)) ::operator delete(room);
}

Room TakeRoom(std::size_t size) {
    std::size_t got = 0;
    if (size >= kKeptFrom)
        if (unsigned char* room = TakeKept(size, got)) return Room(room, RoomRelease{got});
    return Room(static_cast<unsigned char*>(::operator new(size)), RoomRelease{size});
}

std::size_t KeptRoomBytes() { return t_bytes; }

}  // namespace ziqiao
