// Collector: every Scheme object and every container of Objects lives in
// memory from the conservative collector (libgc).
//
// - Pointer-holding blocks come from GC_malloc (cleared, scanned);
//   pointer-free data (code points, bytes) from GC_malloc_atomic (not
//   cleared, never scanned).
// - The collector never moves objects, so an address is a stable hash.
// - Nothing is freed by hand except a payload whose construction failed
//   (it is provably unreferenced then); everything else is reclaimed when
//   unreachable. Heap objects have no destructors that matter.
// - Containers holding Objects use gc_allocator so that their storage is
//   scanned; a std container with the default allocator would hide its
//   Objects from the collector.
//
// initCollector must run before the first allocation of a Scheme object
// (initRuntime and the unit-test main call it). It also points GMP's memory
// functions at the collector, so bignum limbs (and GMP's temporaries) are
// collected, scanned memory.
#ifndef SCHEME_CORE_COLLECTOR_H
#define SCHEME_CORE_COLLECTOR_H

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include <gc/gc.h>
#include <gc/gc_allocator.h>

#include "core/Object.h"

namespace scheme {

void initCollector();

// GMP hooks: reallocation through the collector, freeing left to it.
void* gmpReallocHook(void* block, size_t oldSize, size_t newSize);
void gmpFreeHook(void* block, size_t size);

[[noreturn]] void fatalOutOfMemory();

// Small blocks (up to SmallObjectGranules granules of 16 bytes: 2 KiB, the
// collector's own limit for small objects) come from
// free lists of the process's own, refilled a block of the collector's at a
// time, so the common allocation is a load and a store. They are sized to
// the granule exactly: the collector's own small blocks carry an extra byte
// for pointers one past the end (a 16-byte request takes 32 bytes) and are
// traced without their last word. Ours are of a kind of their own, traced
// whole, so a two-word object takes one granule. Nothing in the system keeps
// an object alive by a pointer just past its end (pointers into an object
// still count). Every collection starts by emptying the lists: the
// collector does not trace through pointer-free blocks, so it would take
// back blocks still waiting on a list.
namespace collector_detail {
constexpr size_t GranuleBytes = 16;
constexpr size_t SmallObjectGranules = 128;
extern void* scannedFreeLists[SmallObjectGranules + 1];
extern void* atomicFreeLists[SmallObjectGranules + 1];
void* refillScanned(size_t granules);
void* refillAtomic(size_t granules);
void* allocateLargeScanned(size_t bytes);
void* allocateLargeAtomic(size_t bytes);
inline size_t granulesOf(size_t bytes) { return bytes == 0 ? 1 : (bytes + GranuleBytes - 1) / GranuleBytes; }
}  // namespace collector_detail

// Cleared, scanned memory.
inline void* allocateScanned(size_t bytes)
{
    using namespace collector_detail;
    const size_t granules = granulesOf(bytes);
    if (__builtin_expect(granules > SmallObjectGranules, 0)) return allocateLargeScanned(bytes);
    void* p = scannedFreeLists[granules];
    if (__builtin_expect(p == nullptr, 0)) return refillScanned(granules);
    scannedFreeLists[granules] = *static_cast<void**>(p);
    *static_cast<void**>(p) = nullptr;  // the list link; the rest is cleared
    return p;
}

// Pointer-free memory, not cleared, never scanned.
inline void* allocateAtomic(size_t bytes)
{
    using namespace collector_detail;
    const size_t granules = granulesOf(bytes);
    if (__builtin_expect(granules > SmallObjectGranules, 0)) return allocateLargeAtomic(bytes);
    void* p = atomicFreeLists[granules];
    if (__builtin_expect(p == nullptr, 0)) return refillAtomic(granules);
    atomicFreeLists[granules] = *static_cast<void**>(p);
    return p;
}

// Blocks for pairs that carry source information: of a kind of their own, so
// the kind alone tells a pair with the third word from a plain one (a
// block's size cannot: the collector may hand out a larger block than was
// asked for). Cleared and scanned.
void* allocateSourcePairBlock(size_t bytes);
bool isSourcePairBlock(void* p);

// Constructs a T in scanned collector memory; a throwing constructor hands
// the block back at once and the exception goes on to the caller.
template <class T, class... Args>
T* gcNew(Args&&... args)
{
    void* p = allocateScanned(sizeof(T));
    try {
        return new (p) T(std::forward<Args>(args)...);
    } catch (...) {
        GC_FREE(p);
        throw;
    }
}

// The two-word cell {header, payload} of a heap object.
inline Object makeHeapCell(HeapKind kind, void* payload)
{
    HeapCell* cell = static_cast<HeapCell*>(allocateScanned(sizeof(HeapCell)));
    cell->header = headerOf(kind);
    cell->payload = payload;
    return Object::fromPointer(cell);
}

// A heap object of a payloadFollowsHeader kind: the header word, then the
// payload T built in place. T is trivially destructible.
template <class T, class... Args>
Object makeInlineObject(HeapKind kind, bool atomic, Args&&... args)
{
    static_assert(std::is_trivially_destructible_v<T>);
    auto* block = static_cast<word*>(atomic ? allocateAtomic(sizeof(word) + sizeof(T))
                                            : allocateScanned(sizeof(word) + sizeof(T)));
    block[0] = headerOf(kind);
    new (block + 1) T(std::forward<Args>(args)...);
    return Object::fromPointer(block);
}

// A collected array of n Object words, all cleared to 0.
Object* allocateObjectArray(size_t n);

}  // namespace scheme

#endif  // SCHEME_CORE_COLLECTOR_H
