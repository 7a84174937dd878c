// The boot images built into the executable.
#ifndef SCHEME_COMPILER_BOOTIMAGES_H
#define SCHEME_COMPILER_BOOTIMAGES_H

#include <cstddef>
#include <cstdint>

namespace scheme {

enum BootImageIndex { CompilerImage = 0, MatcherImage = 1, ExpanderImage = 2 };

// The bytes of image `index`; false when it is not built in.
bool bootImage(int index, const uint8_t** bytes, size_t* size);
// Gives the memory of image `index`'s bytes back to the system once they
// have been read: the pages are read again from the executable should
// anything touch them later, so nothing changes but the resident size.
void releaseBootImage(int index);

}  // namespace scheme

#endif  // SCHEME_COMPILER_BOOTIMAGES_H
