// What the run loop calls when a match object stands in operator position.
#ifndef SCHEME_BUILTINS_DATA_REGEXPBUILTINS_H
#define SCHEME_BUILTINS_DATA_REGEXPBUILTINS_H

#include "core/Object.h"

namespace scheme {

// argv holds the match object and the application's first argument; argc is
// the application's argument count plus one.
Object applyRegMatch(VM* vm, int argc, Object* argv);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_DATA_REGEXPBUILTINS_H
