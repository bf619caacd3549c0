#include "engine/render/CreationOrder.h"

namespace zz {

uint64_t CreationOrder::next() {
    static uint64_t made = 0;
    return ++made;
}

}  // namespace zz
