// The buffers a thread keeps for its next file: taken again where they fit,
// and never more than the bounds say.
#include "platform/ReusedRoom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ziqiao {
namespace {

// On a thread of its own, which keeps nothing yet.
void TakenAgain() {
    const std::size_t piece = 256 << 10;
    unsigned char* first = nullptr;
    {
        Room room = TakeRoom(piece);
        first = room.get();
        room[piece - 1] = 1;  // all of it is there
    }
    EXPECT_GE(KeptRoomBytes(), piece);
    {
        // A little less still fits; the same buffer comes back.
        const Room again = TakeRoom(piece - 100);
        EXPECT_EQ(again.get(), first);
        EXPECT_EQ(again.get_deleter().size, piece);
    }
    {
        // Not for one of less than half its size, nor one larger.
        const Room small = TakeRoom(piece / 2 - 1);
        const Room large = TakeRoom(piece + 1);
        EXPECT_NE(small.get(), first);
        EXPECT_NE(large.get(), first);
    }
    // Another thread keeps its own, and none of this one's.
    std::thread([&] {
        EXPECT_EQ(KeptRoomBytes(), 0u);
        const Room there = TakeRoom(piece);
        EXPECT_NE(there.get(), first);
    }).join();
}

TEST(ReusedRoom, TheNextFileTakesWhatTheLastFreed) { std::thread(TakenAgain).join(); }

TEST(ReusedRoom, KeptWithinBounds) {
    struct Case {
        std::size_t size, count;
    };
    // Many of one size, more than may be kept in all, one too large to
    // keep, and small ones that malloc's lists serve.
    const Case cases[] = {
        {kKeptFrom, 3 * kKept}, {kKeptBytes / 3, 10}, {kKeptBytes + 1, 1}, {kKeptFrom - 1, 4}};
    for (const Case& c : cases) {
        std::thread([&] {
            std::vector<Room> rooms;
            for (std::size_t i = 0; i < c.count; ++i) rooms.push_back(TakeRoom(c.size));
            rooms.clear();
            const std::size_t kept = KeptRoomBytes();
            EXPECT_LE(kept, kKeptBytes) << c.size;
            EXPECT_LE(kept, kKept * c.size) << c.size;
            if (c.size >= kKeptFrom && c.size <= kKeptBytes)
                EXPECT_GE(kept, c.size) << c.size;
            else
                EXPECT_EQ(kept, 0u) << c.size;
        }).join();
    }
}

}  // namespace
}  // namespace ziqiao
