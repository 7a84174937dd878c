#include "core/Collector.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gmp.h>

namespace scheme {

static void* gmpAllocateHook(size_t bytes)
{
    // Scanned, although limbs hold no pointers: GMP takes its large
    // temporary blocks from this hook too, and those chain to each other and
    // hold arrays of pointers into one another (the FFT multiplication), so
    // in atomic memory the collector would free them while GMP works.
    return allocateScanned(bytes);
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

// The collector's warnings about large blocks (big numbers, long vectors)
// are advice for its own tuning, not something a program's user can act on:
// a program's standard error is its own. Other warnings still show.
static void GC_CALLBACK quietWarning(char* message, GC_word argument)
{
    if (std::strstr(message, "very large block") || std::strstr(message, "large block")) return;
    std::fprintf(stderr, message, static_cast<unsigned long>(argument));
}

void initCollector()
{
    static bool done = false;
    if (done) return;
    done = true;
    GC_INIT();
    GC_set_warn_proc(quietWarning);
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
