// widenLiteral: code-point copies of the program's own narrow literals
// (builtin names, message templates, global-name suffixes), made once per
// literal address and kept for the life of the process, so callers may hold
// the pointer (symbol names are made from them).
//
// The cache is keyed by address, not by content: the same text at two
// addresses is widened twice. The copies live in ordinary (non-collected)
// memory and are never moved or freed while the process runs; they hold no
// Objects, so the collector need not see them. Widening is UTF-8 decoding
// (the literals are ASCII in practice). After the first call for a literal
// a lookup allocates nothing. Single-threaded.
#ifndef SCHEME_CORE_WIDENLITERAL_H
#define SCHEME_CORE_WIDENLITERAL_H

#include "core/Object.h"

namespace scheme {

const CodePoint* widenLiteral(const char* literal);

// The fasl writer may write symbol and string names one byte a character.
inline bool isNarrowTextAllowed() { return true; }

}  // namespace scheme

#endif  // SCHEME_CORE_WIDENLITERAL_H
