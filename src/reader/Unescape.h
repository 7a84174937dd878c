// Unescape: the characters that identifier and string tokens denote.
// The lexer has checked every escape already (each \x escape names a
// Unicode scalar value), so decoding cannot fail.
#ifndef SCHEME_READER_UNESCAPE_H
#define SCHEME_READER_UNESCAPE_H

#include <cstddef>

#include "core/CodePointString.h"

namespace scheme {

// Identifier text: \x<hex>; escapes become their characters.
CodePointString unescapeSymbol(const CodePoint* text, size_t n);
// String text: \a \b \t \n \v \f \r \" \\ and \x<hex>; as their
// characters, line continuations dropped, every other character kept
// (U+0000 from \x0; included).
CodePointString unescapeString(const CodePoint* text, size_t n);

}  // namespace scheme

#endif  // SCHEME_READER_UNESCAPE_H
