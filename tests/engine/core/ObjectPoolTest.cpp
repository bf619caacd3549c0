// The pool behind game objects, components and the physics library's blocks: what is made
// together lies together, a freed slot is used again, nothing handed out overlaps anything
// alive, and blocks it did not hand out go back to the heap.
#include "engine/core/ObjectPool.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using zz::ObjectPool;

// Under AddressSanitizer everything goes to the heap, so only what holds in both is checked there.
bool poolInUse() {
    void* p = ObjectPool::allocate(64);
    const bool owned = ObjectPool::owns(p);
    ObjectPool::release(p, 64);
    return owned;
}

TEST(ObjectPool, ObjectsOfOneSizeMadeInARowLieInARow) {
    if (!poolInUse()) GTEST_SKIP() << "the heap serves every allocation in this build";
    // The largest pooled size, which no other test here frees (freed slots are taken first).
    constexpr size_t kSize = ObjectPool::kLargest;
    std::vector<char*> made;
    for (int i = 0; i < 32; ++i) made.push_back(static_cast<char*>(ObjectPool::allocate(kSize)));
    int adjacent = 0;
    for (size_t i = 1; i < made.size(); ++i) adjacent += made[i] - made[i - 1] == static_cast<std::ptrdiff_t>(kSize);
    // 32 slots to a chunk: at most one chunk boundary among them.
    EXPECT_GE(adjacent, 30);
    // Freed last to first, the slots are handed out first to last again.
    for (auto it = made.rbegin(); it != made.rend(); ++it) ObjectPool::release(*it, kSize);
}

// Sizes of whole cache lines (a transform's) start on a line, however their slots were freed
// and taken again before, so each of their lines holds what it was laid out to hold.
TEST(ObjectPool, ObjectsOfWholeLinesStartOnALine) {
    if (!poolInUse()) GTEST_SKIP() << "the heap serves every allocation in this build";
    for (size_t size : {size_t(64), size_t(192), size_t(256), size_t(512)}) {
        std::vector<void*> made;
        for (int i = 0; i < 40; ++i) made.push_back(ObjectPool::allocate(size));
        for (void* p : made) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << size << " bytes";
        for (auto it = made.rbegin(); it != made.rend(); ++it) ObjectPool::release(*it, size);
    }
    zz::World w;
    std::vector<const char*> bones;
    zz::Transform* parent = nullptr;
    for (int i = 0; i < 8; ++i) {
        zz::Transform& t = w.createGameObject("bone", parent)->transform();
        bones.push_back(reinterpret_cast<const char*>(&t));
        parent = &t;
    }
    for (size_t i = 0; i < bones.size(); ++i) EXPECT_EQ(reinterpret_cast<uintptr_t>(bones[i]) % 64, 0u) << "bone " << i;
}

TEST(ObjectPool, AFreedSlotIsTakenByTheNextOfItsSize) {
    if (!poolInUse()) GTEST_SKIP() << "the heap serves every allocation in this build";
    void* a = ObjectPool::allocate(120);
    ObjectPool::release(a, 120);
    void* b = ObjectPool::allocate(113);  // same 16-byte class
    EXPECT_EQ(a, b);
    ObjectPool::release(b, 113);
    void* block = ObjectPool::allocateBlock(300);
    ObjectPool::releaseBlock(block);
    EXPECT_EQ(block, ObjectPool::allocateBlock(290));
    ObjectPool::releaseBlock(block);
}

// Random sizes made and freed in random order (small and beyond the pooled sizes, objects
// and blocks): every live allocation keeps its own bytes, aligned for any ordinary type.
TEST(ObjectPool, LiveAllocationsNeverShareBytes) {
    struct Live {
        unsigned char* p;
        size_t size;
        bool block;
        unsigned char fill;
    };
    std::mt19937 rng(7);
    std::vector<Live> live;
    auto check = [](const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (l.p[i] != l.fill) return false;
        return true;
    };
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 3 != 0) {
            size_t size = rng() % 8 == 0 ? 1 + rng() % 5000 : 1 + rng() % 700;
            if (size > ObjectPool::kLargest - ObjectPool::kGranule && size <= ObjectPool::kLargest) size += 16;
            const bool block = rng() % 2 == 0;
            auto* p = static_cast<unsigned char*>(block ? ObjectPool::allocateBlock(size) : ObjectPool::allocate(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
            const auto fill = static_cast<unsigned char>(step);
            std::memset(p, fill, size);
            live.push_back({p, size, block, fill});
        } else {
            const size_t i = rng() % live.size();
            ASSERT_TRUE(check(live[i])) << "an allocation of " << live[i].size << " bytes was overwritten";
            if (live[i].block) ObjectPool::releaseBlock(live[i].p);
            else ObjectPool::release(live[i].p, live[i].size);
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (const Live& l : live) {
        EXPECT_TRUE(check(l));
        if (l.block) ObjectPool::releaseBlock(l.p);
        else ObjectPool::release(l.p, l.size);
    }
}

TEST(ObjectPool, HeapBlocksAreToldApartAndFreedByTheHeap) {
    void* heap = std::calloc(1, 48);
    EXPECT_FALSE(ObjectPool::owns(heap));
    ObjectPool::releaseBlock(heap);  // must not enter the pool
    ObjectPool::releaseBlock(nullptr);
    ObjectPool::release(nullptr, 16);
    void* large = ObjectPool::allocateBlock(ObjectPool::kLargest + 1);
    EXPECT_FALSE(ObjectPool::owns(large));
    ObjectPool::releaseBlock(large);
}

// A hierarchy made, destroyed and made again through the world, as waves and ragdolls do.
TEST(ObjectPool, AHierarchyMadeAgainTakesTheSlotsOfTheOneDestroyed) {
    zz::World w;
    auto makeRig = [&] {
        std::vector<zz::GameObject*> bones{w.createGameObject("root")};
        for (int i = 1; i < 20; ++i) {
            bones.push_back(w.createGameObject("bone" + std::to_string(i)));
            bones.back()->transform().setParent(&bones[static_cast<size_t>(i - 1)]->transform());
        }
        return bones;
    };
    auto first = makeRig();
    std::vector<const void*> transforms;
    for (auto* b : first) transforms.push_back(&b->transform());
    w.destroy(first.front());
    w.runFrame(1.0f / 60.0f);
    auto second = makeRig();
    ASSERT_EQ(second.size(), 20u);
    EXPECT_EQ(second.back()->transform().root(), &second.front()->transform());
    if (poolInUse()) {
        std::vector<const void*> again;
        for (auto* b : second) again.push_back(&b->transform());
        std::sort(transforms.begin(), transforms.end());
        std::sort(again.begin(), again.end());
        EXPECT_EQ(transforms, again);  // the freed slots, not new ones
    }
}

}  // namespace
