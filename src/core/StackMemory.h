// StackMemory: the blocks that hold the VM stack.
//
// Stack blocks live outside the collected heap, in anonymous mappings: the
// collector scans only the live part of a stack (stackBase up to sp, pushed
// as a root by the VM), so words above sp never keep objects alive, and a
// block that is no longer used goes back to the system at once instead of
// waiting for a collection. Growing in place or by moving the mapping
// (remap) copies nothing and never holds the old and the new block at the
// same time; it is only allowed when no native frame points into the block.
#ifndef SCHEME_CORE_STACKMEMORY_H
#define SCHEME_CORE_STACKMEMORY_H

#include <cstddef>

#include "core/Object.h"

namespace scheme {

// A fresh block of `words` words, all 0 words; null when the system refuses.
Object* mapStackBlock(size_t words);
// The block grown to newWords, possibly at another address (the old address
// is invalid afterwards); null when the system refuses (the old block is
// kept then).
Object* remapStackBlock(Object* block, size_t oldWords, size_t newWords);
void unmapStackBlock(Object* block, size_t words);

// The lowest native stack address a nested run of the run loop may start
// at: the bottom of the thread's native stack plus a reserve for the native
// work one level does (GMP, the printer, a sanitizer's larger frames).
// Native code that calls Scheme nests on the native stack, so a nesting
// deeper than this would overflow it; the VM refuses it with "stack
// overflow" instead.
const char* nativeStackFloor();

}  // namespace scheme

#endif  // SCHEME_CORE_STACKMEMORY_H
