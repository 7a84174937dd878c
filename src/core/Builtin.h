// The builtin procedure registry: the native functions behind the 486
// positions of BuiltinList.h, their names and their Subr objects.
//
// Every builtin has one signature: (VM, argument count, pointer to the first
// argument) -> one Object (or the VM's multiple values). Argument checks and
// errors are each builtin's own.
//
// All three tables are generated from BuiltinList.h, so their order cannot
// drift from the boot images: the function table is read-only, the name
// table is filled before main, and the Subr objects are made once by
// makeBuiltinProcedures during runtime initialisation. Seven functions stand
// at two positions; each position still has its own Subr.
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
// The widened Scheme name of each position.
extern const CodePoint* const* const builtinNameTable;
// The Subr of each position, or null before makeBuiltinProcedures.
extern Object* builtinProcedures;

// Makes the Subr objects; a second call leaves the first array in place.
void makeBuiltinProcedures();
// The interned name symbol of a builtin Subr of the table; for any other
// object the symbol "<unknwon subr>".
Object builtinProcedureName(Object procedure);
// What a builtin without its real definition does: raises an &assertion
// with its name as who and "not implemented yet" (returning
// UnspecifiedValue), never a silent result.
Object builtinNotImplemented(VM* vm, const char* schemeName);
// The table position of a builtin by its Scheme name, or -1.
int builtinPosition(const char* schemeName);
// Whether the symbol is the name of a builtin.
bool isBuiltinName(Object symbol);

}  // namespace scheme

#endif  // SCHEME_CORE_BUILTIN_H
