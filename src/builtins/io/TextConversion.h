// Whole-text conversions between strings and bytevectors through a
// transcoder; the UTF builtins call them directly.
#ifndef SCHEME_BUILTINS_IO_TEXTCONVERSION_H
#define SCHEME_BUILTINS_IO_TEXTCONVERSION_H

#include "core/Object.h"

namespace scheme {

// string->bytevector and bytevector->string without their argument checks:
// a codec error in mode raise is raised under the given who.
Object encodeStringToBytevector(VM* vm, const char* who, Object string, Object transcoder);
Object decodeBytevectorToString(VM* vm, const char* who, Object bytevector, int64_t start, Object transcoder);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_IO_TEXTCONVERSION_H
