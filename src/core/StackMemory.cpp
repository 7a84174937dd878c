/*
 * Maps, resizes and frees word blocks directly through the kernel, and finds once how low nested
 * runs may take the native stack.
 */
#include "core/StackMemory.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace scheme {

Object* mapStackBlock(size_t words)
{
    // Pages take memory only when first touched; MAP_NORESERVE reserves no swap for the rest.
    void* p = mmap(nullptr, words * sizeof(Object), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Object*>(p);
}

Object* remapStackBlock(Object* block, size_t oldWords, size_t newWords)
{
    void* p = mremap(block, oldWords * sizeof(Object), newWords * sizeof(Object), MREMAP_MAYMOVE);
    return p == MAP_FAILED ? nullptr : static_cast<Object*>(p);
}

void unmapStackBlock(Object* block, size_t words) { munmap(block, words * sizeof(Object)); }

namespace {

constexpr size_t NativeStackReserve = size_t(1) << 20;

const char* findNativeStackFloor()
{
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    void* low = nullptr;
    size_t size = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        // Null sends a failed query to the fallback below.
        if (pthread_attr_getstack(&attr, &low, &size) != 0) low = nullptr;
        pthread_attr_destroy(&attr);
    }
    // Without an answer, assume the customary 8 MiB below the first use.
    if (!low || size <= 2 * NativeStackReserve) return here - (size_t(8) << 20) + NativeStackReserve;
    // The stack grows down from low + size, so one of 8 MiB keeps 7 MiB above the floor.
    return static_cast<const char*>(low) + NativeStackReserve;
}

}  // namespace

const char* nativeStackFloor()
{
    // Set by the first call, so it describes that caller's thread.
    static const char* floor = findNativeStackFloor();
    return floor;
}

}  // namespace scheme
