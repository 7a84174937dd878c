// The builtin procedure registry: the native functions behind the 486
// positions of BuiltinList.h, their names and their Subr objects.
//
// Every builtin has one signature: (VM, argument count, pointer to the first
// argument) -> one Object (or the VM's multiple values). Argument checks and
// errors are each builtin's own.
#ifndef SCHEME_CORE_BUILTIN_H
#define SCHEME_CORE_BUILTIN_H

#include "core/Object.h"

namespace scheme {

using BuiltinFunction = Object (*)(VM* vm, int argc, Object* argv);

inline constexpr int BuiltinCount = 486;

#define BUILTIN(fn, name) Object fn(VM* vm, int argc, Object* argv);
#define BUILTIN_AGAIN(fn, name)
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN

extern const BuiltinFunction builtinFunctionTable[BuiltinCount];

}  // namespace scheme

#endif  // SCHEME_CORE_BUILTIN_H
