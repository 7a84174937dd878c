// FileSystem: file status and removal by name. Names are UTF-8 (with the
// lossless byte escape); a name holding U+0000 is refused.
#ifndef SCHEME_PLATFORM_FILESYSTEM_H
#define SCHEME_PLATFORM_FILESYSTEM_H

#include <cstdint>

#include "core/CodePointString.h"

namespace scheme {

// The modification time in seconds since 1970-01-01 UTC; false on failure
// (errno kept for the caller).
bool fileModificationTime(const CodePointString& path, int64_t& seconds);
// Removes the file; false on failure (errno kept for the caller).
bool removeFile(const CodePointString& path);

}  // namespace scheme

#endif  // SCHEME_PLATFORM_FILESYSTEM_H
