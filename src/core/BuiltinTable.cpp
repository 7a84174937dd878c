#include "core/Builtin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/WidenLiteral.h"

namespace scheme {

// A builtin whose subsystem has not landed yet raises an &assertion naming
// itself; it must never let the caller see a silent result. Without a VM
// (native code calling a builtin directly) it can only print and exit.
Object builtinNotImplemented(VM* vm, const char* name)
{
    if (vm) return raiseAssertionViolation(vm, name, "not implemented yet", EmptyList);
    std::fprintf(stderr, "%s: builtin not implemented yet\n", name);
    std::fflush(stderr);
    std::exit(-1);
}

// The weak definition of every builtin; the real one overrides it at link
// time.
#define BUILTIN(fn, name) \
    __attribute__((weak)) Object fn(VM* vm, int, Object*) { return builtinNotImplemented(vm, name); }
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

static const char* const builtinSchemeNames[BuiltinCount] = {
#define BUILTIN(fn, name) name,
#define BUILTIN_AGAIN(fn, name) name,
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN
};

static const CodePoint** initBuiltinNameTable()
{
    static const CodePoint* names[BuiltinCount];
    for (int i = 0; i < BuiltinCount; ++i) names[i] = widenLiteral(builtinSchemeNames[i]);
    return names;
}

const CodePoint* const* const builtinNameTable = initBuiltinNameTable();

Object* builtinProcedures = nullptr;

void makeBuiltinProcedures()
{
    if (builtinProcedures) return;
    Object* subrs = allocateObjectArray(BuiltinCount);
    for (int i = 0; i < BuiltinCount; ++i) subrs[i] = makeSubr(builtinFunctionTable[i]);
    builtinProcedures = subrs;
}

Object builtinProcedureName(Object procedure)
{
    if (builtinProcedures) {
        for (int i = 0; i < BuiltinCount; ++i)
            if (builtinProcedures[i] == procedure) return internSymbol(builtinNameTable[i]);
    }
    return internLiteral("<unknwon subr>");
}

int builtinPosition(const char* schemeName)
{
    for (int i = 0; i < BuiltinCount; ++i)
        if (std::strcmp(builtinSchemeNames[i], schemeName) == 0) return i;
    return -1;
}

bool isBuiltinName(Object symbol)
{
    // Symbols are interned for good and never move: their words, sorted,
    // answer by binary search.
    static std::vector<word> names;
    if (names.empty()) {
        for (int i = 0; i < BuiltinCount; ++i) names.push_back(internSymbol(builtinNameTable[i]).raw());
        std::sort(names.begin(), names.end());
    }
    return std::binary_search(names.begin(), names.end(), symbol.raw());
}

}  // namespace scheme
