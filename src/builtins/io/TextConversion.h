// Whole-text conversions between strings and bytevectors through a
// transcoder; the UTF builtins call them directly.
#ifndef SCHEME_BUILTINS_IO_TEXTCONVERSION_H
#define SCHEME_BUILTINS_IO_TEXTCONVERSION_H

#include "core/Object.h"

namespace scheme {

// string->bytevector and bytevector->string without their argument checks:
// a codec error in mode raise is raised under the given who. Decoding reads
// as a transcoded port would, except that a leading UTF-8 byte-order mark
// is kept as U+FEFF unless skipUtf8Mark (bytevector->string skips it; the
// utf8->string conversion keeps it).
Object encodeStringToBytevector(VM* vm, const char* who, Object string, Object transcoder);
Object decodeBytevectorToString(VM* vm, const char* who, Object bytevector, int64_t start, Object transcoder,
                                bool skipUtf8Mark = false);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_IO_TEXTCONVERSION_H
