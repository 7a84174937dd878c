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

inline void* allocateScanned(size_t bytes)
{
    void* p = GC_MALLOC(bytes);
    if (!p && bytes) fatalOutOfMemory();
    return p;
}

inline void* allocateAtomic(size_t bytes)
{
    void* p = GC_MALLOC_ATOMIC(bytes);
    if (!p && bytes) fatalOutOfMemory();
    return p;
}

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

// A collected array of n Object words, all cleared to 0.
Object* allocateObjectArray(size_t n);

}  // namespace scheme

#endif  // SCHEME_CORE_COLLECTOR_H
