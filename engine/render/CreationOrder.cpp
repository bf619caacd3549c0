#include "engine/render/CreationOrder.h"
#include <atomic>

namespace zz {

// Atomic, like the engine's other process-wide counters: the first mesh or material made on a
// second thread (a loader, a tool's own world) must not share a number with another, or
// their order would hang on timing again.
uint64_t CreationOrder::next() {
    static std::atomic<uint64_t> made{0};
    return made.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace zz
