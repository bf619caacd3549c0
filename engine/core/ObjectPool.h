#pragma once
#include <cstddef>

namespace zz {

// Where game objects, components and the physics library's objects live. Each size gets its
// own chunks, handed out in the order things are made, so the bones of one instantiated rig
// (and their components and bodies) sit next to each other instead of wherever the heap had a
// hole: the passes that walk a rig every frame touch fewer cache lines, in an order the
// prefetcher can follow. A freed slot goes back to its size's list and the next allocation of
// that size takes it. Chunks come from one reserved address range and are kept for the run.
// Sizes above kLargest go to the heap, and so does everything in a build with
// AddressSanitizer, which must see each object freed on its own to catch a late use.
class ObjectPool {
public:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kLargest = 2048;

    // Game objects and components: the size is known again when one is freed.
    static void* allocate(std::size_t size);
    static void release(void* p, std::size_t size) noexcept;

    // Blocks freed without their size (the physics library's), kept apart from the objects.
    static void* allocateBlock(std::size_t size);
    static void releaseBlock(void* p) noexcept;

    // True when p came from the pool (false for the heap's).
    static bool owns(const void* p);
};

}  // namespace zz
