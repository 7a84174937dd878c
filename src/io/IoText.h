// IoText: small text helpers of the port layer.
//
// Ports, codecs and the printer pass text as CodePointString. Literal texts
// of the port layer (port names, printer tokens) are ASCII, widened here
// byte by byte.
#ifndef SCHEME_IO_IOTEXT_H
#define SCHEME_IO_IOTEXT_H

#include "core/CodePointString.h"
#include "core/Object.h"

namespace scheme {

inline CodePointString ioTextFromAscii(const char* s)
{
    CodePointString out;
    size_t n = 0;
    while (s[n]) n++;
    out.reserve(n);
    while (*s) out.push_back(static_cast<CodePoint>(static_cast<unsigned char>(*s++)));
    return out;
}

}  // namespace scheme

#endif  // SCHEME_IO_IOTEXT_H
