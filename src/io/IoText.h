// IoText: the text type of the port layer.
//
// Ports, codecs and the printer pass text as CodePointString, the program's
// one string type (core/CodePointString.h, owned by the object model). Until
// that header exists this file supplies a TEMPORARY stand-in with the same
// value semantics; it disappears as soon as the real header lands, and the
// port code uses only the common string operations (size, operator[],
// push_back, append, resize, data) so that it compiles against either.
#ifndef SCHEME_IO_IOTEXT_H
#define SCHEME_IO_IOTEXT_H

#include "core/Object.h"

#if __has_include("core/CodePointString.h")
#include "core/CodePointString.h"
#else
#include <gc/gc_allocator.h>
#include <string>
namespace scheme {
// TEMPORARY stand-in, removed when core/CodePointString.h lands.
using CodePointString = std::basic_string<CodePoint, std::char_traits<CodePoint>, gc_allocator<CodePoint>>;
}  // namespace scheme
#endif

namespace scheme {

// Narrow ASCII text to code points (port names, printer literals).
inline CodePointString ioTextFromAscii(const char* s)
{
    CodePointString out;
    while (*s) out.push_back(static_cast<CodePoint>(static_cast<signed char>(*s++)));
    return out;
}

}  // namespace scheme

#endif  // SCHEME_IO_IOTEXT_H
