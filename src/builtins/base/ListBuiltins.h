// Native list helpers shared with the compiler support.
#ifndef SCHEME_BUILTINS_BASE_LISTBUILTINS_H
#define SCHEME_BUILTINS_BASE_LISTBUILTINS_H

#include "core/Object.h"

namespace scheme {

// Each distinct element of the list once (by identity), in the reverse order
// of first occurrence: (a b a c) gives (c b a). No checks; the list must not
// be circular.
Object uniqEq(Object list);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_BASE_LISTBUILTINS_H
