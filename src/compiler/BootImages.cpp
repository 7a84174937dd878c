// The boot images, built into the executable's read-only data: 0 the
// compiler with the base library, 1 the pattern matcher, 2 the expander
// (run only in R6RS mode).
//
// The images are committed build inputs (src/compiler/boot/*.fasl, made by
// tools/make-boot-images); .incbin copies their bytes as they are.
#include "compiler/BootImages.h"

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

}  // namespace scheme
