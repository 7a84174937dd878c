// OsConstants: the fixed table of numeric OS constants that Scheme code
// looks up by name with `os-constant`: socket families, types, lookup
// flags, protocols and shutdown modes, and the sizes and alignments of the
// basic C types, all with the values of this platform (Linux x86-64), taken
// from the system headers and sizeof/alignof at compile time.
//
// The table has 35 entries in a fixed order and never changes. The
// Symbol-keyed table the builtin uses is built from it by initOsConstants
// from it by initOsConstants.
#ifndef SCHEME_PLATFORM_OSCONSTANTS_H
#define SCHEME_PLATFORM_OSCONSTANTS_H

#include <cstddef>

#include "core/Object.h"

namespace scheme {

struct OsConstantEntry {
    const char* name;
    long value;
};

inline constexpr size_t OsConstantCount = 35;
extern const OsConstantEntry osConstantEntries[OsConstantCount];

// The value of the named constant; found tells whether there is one.
long osConstantByName(const char* name, bool& found);

// The EqHashTable from interned Symbol to Fixnum that `os-constant` reads;
// FalseValue until initOsConstants (run once by initRuntime) builds it.
extern Object osConstantTable;
void initOsConstants();
// The Fixnum under the symbol, or FalseValue with found false.
Object lookupOsConstant(Object symbol, bool& found);

}  // namespace scheme

#endif  // SCHEME_PLATFORM_OSCONSTANTS_H
