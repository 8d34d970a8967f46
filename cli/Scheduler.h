#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "cli/RunPlan.h"

namespace ziqiao::cli {

// What the scheduler does with each item: `convert` it (a file's status
// into its `status`), then `deliver` it (write what it said, count its
// outcome). Deliveries come one at a time, in the order of the items.
struct ItemSteps {
    std::function<void(PlannedItem&)> convert;
    std::function<void(PlannedItem&)> deliver;
};

// One item after another on this thread, until `stop` says so after one.
void ConvertInTurn(std::deque<PlannedItem>& items, const ItemSteps& steps,
                   const std::function<bool()>& stop);

// Up to `workers` items at once, each on one thread (this one among them);
// an item is delivered once every item before it was.
void ConvertTogether(std::deque<PlannedItem>& items, std::size_t workers, const ItemSteps& steps);

}  // namespace ziqiao::cli
