#include "core/Builtin.h"

#include <cstdio>
#include <cstdlib>

namespace scheme {

// A builtin whose subsystem has not landed yet: a weak definition that the
// real one overrides at link time. It must never return a silent result.
[[noreturn]] static void builtinNotImplemented(const char* name)
{
    std::fprintf(stderr, "%s: builtin not implemented yet\n", name);
    std::exit(-1);
}

#define BUILTIN(fn, name) \
    __attribute__((weak)) Object fn(VM*, int, Object*) { builtinNotImplemented(name); }
#define BUILTIN_AGAIN(fn, name)
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN

const BuiltinFunction builtinFunctionTable[BuiltinCount] = {
#define BUILTIN(fn, name) fn,
#define BUILTIN_AGAIN(fn, name) fn,
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN
};

}  // namespace scheme
