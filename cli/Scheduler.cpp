/*
 * Runs the convert and deliver steps over the planned items, either on the calling thread alone or
 * on several threads that take items from a shared counter and deliver them in list order.
 */
#include "cli/Scheduler.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ziqiao::cli {

void ConvertInTurn(std::deque<PlannedItem>& items, const ItemSteps& steps,
                   const std::function<bool()>& stop) {
    for (PlannedItem& item : items) {
        steps.convert(item);
        steps.deliver(item);
        // Asked only after a delivery, so the item at hand is finished and those after it are
        // neither converted nor delivered.
        if (stop()) break;
    }
}

void ConvertTogether(std::deque<PlannedItem>& items, std::size_t workers, const ItemSteps& steps) {
    std::atomic<std::size_t> next{0};
    std::mutex delivering;
    std::size_t delivered = 0;
    auto work = [&] {
        for (std::size_t i; (i = next++) < items.size();) {
            steps.convert(items[i]);
            const std::lock_guard lock(delivering);
            items[i].done = true;
            // If item 2 is done first it waits; whichever thread finds items 0 and 1 done as well
            // delivers all three.
            for (; delivered < items.size() && items[delivered].done; ++delivered)
                steps.deliver(items[delivered]);
        }
    };
    std::vector<std::thread> threads;
    // Fewer threads than asked for still convert everything.
    try {
        for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace ziqiao::cli
