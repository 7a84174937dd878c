#include "core/Collector.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gc/gc_inline.h>
#include <gc/gc_mark.h>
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

// A new block with the old contents, the old one left to the collector like
// every other block: GC_REALLOC frees the old one by hand, and with it a
// power grown by reallocation (expt 7 2000000) was found corrupted after
// later collections.
void* gmpReallocHook(void* block, size_t oldSize, size_t newSize)
{
    void* p = allocateScanned(newSize);
    std::memcpy(p, block, oldSize < newSize ? oldSize : newSize);
    return p;
}

void gmpFreeHook(void* block, size_t size)
{
    // Left to the collector: a limb array may still be shared by a copy.
}

namespace {
constexpr size_t InitialHeapBytes = size_t(12) << 20;
}

namespace collector_detail {

void* scannedFreeLists[SmallObjectGranules + 1];
void* atomicFreeLists[SmallObjectGranules + 1];

// The kind of the scanned small blocks: traced over their whole size.
static int wholeObjectKind = -1;

// The kind of pairs with source information, and its free list.
static int sourcePairKind = -1;
static void* sourcePairFreeList;

// The collector's start callback: it must not allocate.
static void GC_CALLBACK dropFreeLists()
{
    for (void*& head : scannedFreeLists) head = nullptr;
    for (void*& head : atomicFreeLists) head = nullptr;
    sourcePairFreeList = nullptr;
}

void* refillScanned(size_t granules)
{
    GC_generic_malloc_many(granules * GranuleBytes, wholeObjectKind, &scannedFreeLists[granules]);
    void* p = scannedFreeLists[granules];
    if (!p) fatalOutOfMemory();
    scannedFreeLists[granules] = *static_cast<void**>(p);
    *static_cast<void**>(p) = nullptr;
    return p;
}

void* refillAtomic(size_t granules)
{
    GC_generic_malloc_many(granules * GranuleBytes, GC_I_PTRFREE, &atomicFreeLists[granules]);
    void* p = atomicFreeLists[granules];
    if (!p) fatalOutOfMemory();
    atomicFreeLists[granules] = *static_cast<void**>(p);
    return p;
}

void* allocateLargeScanned(size_t bytes)
{
    void* p = GC_MALLOC(bytes);
    if (!p) fatalOutOfMemory();
    return p;
}

void* allocateLargeAtomic(size_t bytes)
{
    void* p = GC_MALLOC_ATOMIC(bytes);
    if (!p) fatalOutOfMemory();
    return p;
}

}  // namespace collector_detail

void* allocateSourcePairBlock(size_t bytes)
{
    using namespace collector_detail;
    const size_t size = granulesOf(bytes) * GranuleBytes;
    void* p = sourcePairFreeList;
    if (!p) {
        GC_generic_malloc_many(size, sourcePairKind, &sourcePairFreeList);
        p = sourcePairFreeList;
        if (!p) fatalOutOfMemory();
    }
    sourcePairFreeList = *static_cast<void**>(p);
    *static_cast<void**>(p) = nullptr;  // the list link; the rest is cleared
    return p;
}

bool isSourcePairBlock(void* p)
{
    return GC_base(p) == p && GC_get_kind_and_size(p, nullptr) == collector_detail::sourcePairKind;
}

// The collector's warnings about large blocks (big numbers, long vectors)
// are advice for its own tuning, not something a program's user can act on:
// a program's standard error is its own. Nor are those of a heap that
// cannot grow: the allocation that fails then ends the process with its
// own message. Other warnings still show.
static void GC_CALLBACK quietWarning(char* message, GC_word argument)
{
    if (std::strstr(message, "large block") || std::strstr(message, "Failed to expand heap") ||
        std::strstr(message, "Out of Memory")) {
        return;
    }
    std::fprintf(stderr, message, static_cast<unsigned long>(argument));
}

// The data of the shared libraries Kelp links (the C and C++ runtimes,
// GMP, Oniguruma) hold no pointers into the collected heap: objects of the
// collector are reached from Kelp's own data, the stack and the heap. Only
// the program's own data and the collector's are scanned as roots.
static int GC_CALLBACK scansLibraryData(const char* name, void*, size_t)
{
    return name == nullptr || name[0] == 0 || std::strstr(name, "libgc") != nullptr;
}

// Every allocation that the collector cannot satisfy ends the process with
// the message, also those that do not go through the functions here (which
// would otherwise go on with a null block).
static void* GC_CALLBACK outOfMemory(size_t) { fatalOutOfMemory(); }

void initCollector()
{
    static bool done = false;
    if (done) return;
    done = true;
    GC_register_has_static_roots_callback(scansLibraryData);
    GC_INIT();
    // A heap the boot images fit in (in every mode) without a collection;
    // a program with little live data then collects after some ten
    // megabytes of allocation rather than after every few hundred
    // kilobytes. Each collection marks the live data (the images' above
    // all), so fewer of them is most of the collector's cost; the pages
    // are touched only as the heap fills, so a program that allocates
    // little stays small. The collector's own variable still decides when
    // it is set.
    if (!std::getenv("GC_INITIAL_HEAP_SIZE")) GC_expand_hp(InitialHeapBytes);
    collector_detail::wholeObjectKind =
        static_cast<int>(GC_new_kind(GC_new_free_list(), GC_DS_LENGTH, 1, 1));
    collector_detail::sourcePairKind =
        static_cast<int>(GC_new_kind(GC_new_free_list(), GC_DS_LENGTH, 1, 1));
    GC_set_start_callback(collector_detail::dropFreeLists);
    GC_set_warn_proc(quietWarning);
    GC_set_oom_fn(outOfMemory);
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
