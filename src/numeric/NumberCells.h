// NumberCells: allocation of number payloads and cells, private to the
// numeric tower. Doubles are pointer-free blocks; GMP structs live in
// scanned blocks because they point at their limbs.
#ifndef SCHEME_NUMERIC_NUMBERCELLS_H
#define SCHEME_NUMERIC_NUMBERCELLS_H

#include <gc/gc.h>

#include <cstdio>
#include <cstdlib>

#include "core/Collector.h"
#include "core/Object.h"

namespace scheme::numeric_detail {

[[noreturn]] inline void numberOutOfMemory()
{
    std::fputs("out of memory\n", stderr);
    std::exit(-1);
}

inline void* allocatePayload(size_t bytes, bool atomic)
{
    return atomic ? allocateAtomic(bytes) : allocateScanned(bytes);
}

inline Object makeNumberCell(HeapKind kind, void* payload) { return makeHeapCell(kind, payload); }

}  // namespace scheme::numeric_detail

#endif  // SCHEME_NUMERIC_NUMBERCELLS_H
