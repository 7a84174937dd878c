#include "core/Collector.h"

#include <cstdio>
#include <cstdlib>

#include <gmp.h>

namespace scheme {

static void* gmpAllocateHook(size_t bytes)
{
    // GMP stores no pointers in its limbs, but a GMP integer may be embedded
    // in scanned payloads; limbs themselves can be atomic.
    return allocateAtomic(bytes);
}

void* gmpReallocHook(void* block, size_t oldSize, size_t newSize)
{
    void* p = GC_REALLOC(block, newSize);
    if (!p && newSize) fatalOutOfMemory();
    return p;
}

void gmpFreeHook(void* block, size_t size)
{
    // Left to the collector: a limb array may still be shared by a copy.
}

void initCollector()
{
    static bool done = false;
    if (done) return;
    done = true;
    GC_INIT();
    mp_set_memory_functions(gmpAllocateHook, gmpReallocHook, gmpFreeHook);
}

void fatalOutOfMemory()
{
    std::fputs("out of memory\n", stderr);
    std::exit(-1);
}

Object* allocateObjectArray(size_t n)
{
    return static_cast<Object*>(allocateScanned(n * sizeof(Object)));
}

}  // namespace scheme
