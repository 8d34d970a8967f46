/*
 * Checks the two ways of taking a list of items through a convert step and a deliver step:
 * strictly in turn with a stop condition, and on several threads with delivery kept in list order.
 * The items name no real files, and the callbacks only record what was called and when.
 */
#include "cli/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ziqiao::cli::test {
namespace {

// Each path is the item's index as text, so a callback handed only the item can recover its place.
std::deque<PlannedItem> Items(int n) {
    std::deque<PlannedItem> items;
    for (int i = 0; i < n; ++i) items.emplace_back(std::to_string(i), std::nullopt, true, false);
    return items;
}

TEST(Scheduler, InTurnEachIsDeliveredBeforeTheNextIsConvertedUntilStopped) {
    std::deque<PlannedItem> items = Items(5);
    std::vector<ByteString> steps;
    // Each item adds two steps, so the condition holds after the second item and the last three
    // stay untouched.
    ConvertInTurn(items,
                  {[&](PlannedItem& item) { steps.push_back("convert " + item.path); },
                   [&](PlannedItem& item) { steps.push_back("deliver " + item.path); }},
                  [&] { return steps.size() == 4; });
    EXPECT_EQ(steps, (std::vector<ByteString>{"convert 0", "deliver 0", "convert 1", "deliver 1"}));
}

TEST(Scheduler, TogetherDeliversInTheOrderOfTheItemsWhateverOrderTheyFinishIn) {
    constexpr int kItems = 64;
    std::deque<PlannedItem> items = Items(kItems);
    std::mutex m;
    std::condition_variable changed;
    int converted = 0;
    std::atomic<int> delivering{0};
    std::vector<ByteString> delivered;
    // Sized up front and written without the lock: each item touches only its own element.
    std::vector<int> conversions(kItems);
    ConvertTogether(items, 8,
                    {[&](PlannedItem& item) {
                         const int index = std::stoi(item.path);
                         ++conversions[static_cast<std::size_t>(index)];
                         item.said = "said " + item.path;
                         std::unique_lock lock(m);
                         // Item 0 counts itself, so its wait for four needs three others
                         // converted.
                         ++converted;
                         changed.notify_all();
                         // The first waits for others to finish before it (a
                         // bound, so that too few threads cannot hang it).
                         if (index == 0)
                             changed.wait_for(lock, std::chrono::seconds(5),
                                              [&] { return converted >= 4; });
                     },
                     [&](PlannedItem& item) {
                         // The old value is nonzero if another delivery is still running; the
                         // unlocked push below relies on there being none.
                         EXPECT_EQ(delivering++, 0) << "two deliveries at once";
                         delivered.push_back(item.said);
                         --delivering;
                     }});
    ASSERT_EQ(delivered.size(), static_cast<std::size_t>(kItems));
    for (int i = 0; i < kItems; ++i) {
        EXPECT_EQ(delivered[static_cast<std::size_t>(i)], "said " + std::to_string(i));
        EXPECT_EQ(conversions[static_cast<std::size_t>(i)], 1) << i;
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
