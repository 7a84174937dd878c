// The boot images, built into the executable's read-only data: 0 the
// compiler with the base library, 1 the pattern matcher, 2 the expander
// (run only in R6RS mode).
//
// The images are committed build inputs (src/compiler/boot/*.fasl, made by
// tools/make-boot-images); .incbin copies their bytes as they are.
#include "compiler/BootImages.h"

#include <sys/mman.h>
#include <unistd.h>

#ifndef KELP_BOOT_DIR
#error "KELP_BOOT_DIR must name the directory of the boot images"
#endif

#define KELP_EMBED(name, file)                                   \
    __asm__(".section .rodata\n"                                 \
            ".balign 16\n"                                       \
            ".global " #name "\n" #name ":\n"                    \
            ".incbin \"" KELP_BOOT_DIR "/" file "\"\n"           \
            ".global " #name "_end\n" #name "_end:\n"            \
            ".byte 0\n"                                          \
            ".previous\n")

KELP_EMBED(kelp_compiler_image, "compiler.fasl");
KELP_EMBED(kelp_match_image, "match.fasl");
KELP_EMBED(kelp_expander_image, "expander.fasl");

extern "C" const uint8_t kelp_compiler_image[], kelp_compiler_image_end[];
extern "C" const uint8_t kelp_match_image[], kelp_match_image_end[];
extern "C" const uint8_t kelp_expander_image[], kelp_expander_image_end[];

namespace scheme {

bool bootImage(int index, const uint8_t** bytes, size_t* size)
{
    switch (index) {
    case 0:
        *bytes = kelp_compiler_image;
        *size = static_cast<size_t>(kelp_compiler_image_end - kelp_compiler_image);
        return true;
    case 1:
        *bytes = kelp_match_image;
        *size = static_cast<size_t>(kelp_match_image_end - kelp_match_image);
        return true;
    case 2:
        *bytes = kelp_expander_image;
        *size = static_cast<size_t>(kelp_expander_image_end - kelp_expander_image);
        return true;
    default:
        *bytes = nullptr;
        *size = 0;
        return false;
    }
}

void releaseBootImage(int index)
{
#ifdef MADV_DONTNEED
    const uint8_t* bytes;
    size_t size;
    if (!bootImage(index, &bytes, &size)) return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(page - 1);
    // Only whole pages of the image: the neighbouring data stays.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
    (void)index;
#endif
}

}  // namespace scheme
