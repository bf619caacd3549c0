/*
 * Hands out fixed-size slots from one reserved address range, cut into chunks that each serve a
 * single size class and a single kind, objects or blocks. An allocation takes the last freed slot
 * of its class, then the unused rest of the class's newest chunk, then a new chunk; when none of
 * these is possible it falls back to the heap. A release tests the address against the range to
 * tell pool memory from heap memory. One mutex guards the lists.
 */
#include "engine/core/ObjectPool.h"
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZZ_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZZ_POOL_BYPASS 1
#endif
#endif
#ifndef ZZ_POOL_BYPASS
#define ZZ_POOL_BYPASS 0
#endif

#if !ZZ_POOL_BYPASS && defined(__unix__)
#include <sys/mman.h>
#define ZZ_POOL_MMAP 1
#else
#define ZZ_POOL_MMAP 0
#endif

namespace zz {

namespace {

constexpr std::size_t kChunkShift = 16;
constexpr std::size_t kChunkBytes = std::size_t(1) << kChunkShift;
// 2048 / 16 gives 128 classes, so a class index fits the one byte per chunk kept in _chunkClass.
constexpr std::size_t kClasses = ObjectPool::kLargest / ObjectPool::kGranule;
// Address space only: pages are backed when first touched.
constexpr std::size_t kRangeBytes = std::size_t(4) << 30;
constexpr std::size_t kChunks = kRangeBytes / kChunkBytes;

enum Kind { Objects, Blocks, Kinds };

// The link lives in the freed slot itself; the smallest slot is 16 bytes, so it has room for the
// pointer.
struct FreeSlot {
    FreeSlot* next;
};

struct SizeClass {
    FreeSlot* free = nullptr;
    char* next = nullptr;  // the unused rest of the newest chunk
    char* end = nullptr;
};

class Pool {
public:
    Pool() {
#if ZZ_POOL_MMAP
        // One chunk more than needed is mapped, so the base can be rounded up to a chunk boundary
        // and still have the full range behind it.
        void* p = ::mmap(nullptr, kRangeBytes + kChunkBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return;
        // Chunks are aligned to their size, so a slot's chunk is found from its address.
        const auto at = (reinterpret_cast<std::uintptr_t>(p) + kChunkBytes - 1) & ~(kChunkBytes - 1);
        _base = reinterpret_cast<char*>(at);
        _chunkClass = static_cast<uint8_t*>(std::calloc(kChunks, 1));
        // A null base turns the pool off: owns() answers false and allocate() returns null.
        if (!_chunkClass) _base = nullptr;
#endif
    }

    // Takes no lock: the acquire load pairs with the release store in allocate().
    bool owns(const void* p) const {
        auto* c = static_cast<const char*>(p);
        return _base && c >= _base && c < _base + _used.load(std::memory_order_acquire);
    }

    // Null when the range is used up (or could not be had): the caller goes to the heap.
    void* allocate(Kind kind, std::size_t index) {
        std::lock_guard lock(_mutex);
        SizeClass& c = _classes[kind][index];
        if (FreeSlot* s = c.free) {
            c.free = s->next;
            return s;
        }
        const std::size_t slot = (index + 1) * ObjectPool::kGranule;
        if (c.next == nullptr || static_cast<std::size_t>(c.end - c.next) < slot) {
            const std::size_t used = _used.load(std::memory_order_relaxed);
            if (!_base || used + kChunkBytes > kRangeBytes) return nullptr;
            char* chunk = _base + used;
            _chunkClass[used >> kChunkShift] = static_cast<uint8_t>(index);
            _used.store(used + kChunkBytes, std::memory_order_release);
            c.next = chunk;
            // The end is cut to a whole number of slots. For 48-byte slots 65536 % 48 is 16, so
            // the chunk ends at 65520 and holds 1365 slots.
            c.end = chunk + kChunkBytes - kChunkBytes % slot;
        }
        void* p = c.next;
        c.next += slot;
        return p;
    }
    void release(Kind kind, void* p, std::size_t index) noexcept {
        std::lock_guard lock(_mutex);
        SizeClass& c = _classes[kind][index];
        auto* s = static_cast<FreeSlot*>(p);
        s->next = c.free;
        c.free = s;
    }
    std::size_t classAt(const void* p) const {
        return _chunkClass[static_cast<std::size_t>(static_cast<const char*>(p) - _base) >> kChunkShift];
    }

private:
    std::mutex _mutex;
    char* _base = nullptr;
    std::atomic<std::size_t> _used{0};
    uint8_t* _chunkClass = nullptr;
    SizeClass _classes[Kinds][kClasses];
};

// Things may be freed by static destructors at exit, after any ordinary static would be gone:
// the pool is never destroyed.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

bool pooled(std::size_t size) { return !ZZ_POOL_BYPASS && size > 0 && size <= ObjectPool::kLargest; }
// Rounds up to the granule: 1 to 16 bytes give class 0, 17 gives 1 and 2048 gives 127. Size 0
// would wrap, so pooled() turns it away first.
std::size_t classOf(std::size_t size) { return (size + ObjectPool::kGranule - 1) / ObjectPool::kGranule - 1; }

}  // namespace

bool ObjectPool::owns(const void* p) { return !ZZ_POOL_BYPASS && pool().owns(p); }

void* ObjectPool::allocate(std::size_t size) {
    if (pooled(size))
        if (void* p = pool().allocate(Objects, classOf(size))) return p;
    return ::operator new(size);
}

// The size must fall in the same class as the one allocated, because it picks the free list.
void ObjectPool::release(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (owns(p)) pool().release(Objects, p, classOf(size));
    else ::operator delete(p);
}

void* ObjectPool::allocateBlock(std::size_t size) {
    if (pooled(size))
        if (void* p = pool().allocate(Blocks, classOf(size))) return p;
    return std::malloc(size ? size : 1);
}

void ObjectPool::releaseBlock(void* p) noexcept {
    if (!p) return;
    // No size is known here, so the class comes from the chunk that holds the address.
    if (owns(p)) pool().release(Blocks, p, pool().classAt(p));
    else std::free(p);
}

}  // namespace zz
