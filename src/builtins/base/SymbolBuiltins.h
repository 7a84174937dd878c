// Symbol services for the stack traces, the run loop's errors and eqv-hash.
#ifndef SCHEME_BUILTINS_BASE_SYMBOLBUILTINS_H
#define SCHEME_BUILTINS_BASE_SYMBOLBUILTINS_H

#include "core/Object.h"

namespace scheme {

// The readable name of a generated symbol: for a name with exactly one "@",
// the symbol named by the part after it; otherwise the symbol itself.
Object ungensymSymbol(Object symbol);
// A new list with every symbol element replaced by its ungensymSymbol.
Object ungensymList(Object list);
// The name a stack trace prints for a builtin's frame.
Object subrName();
// The symbol named by a String's text, made on a miss.
Object internString(Object string);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_BASE_SYMBOLBUILTINS_H
