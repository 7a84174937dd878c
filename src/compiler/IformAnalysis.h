// The native analyses over iforms that pass 3 of the compiler calls for
// every lambda and scope: free variables, assigned variables, and the
// variable-access emitter.
//
// Contract: every function here checks the shapes it walks (vectors long
// enough for their tag, proper lists, known tags) and reports bad input
// through AnalysisError instead of reading outside an object: the builtins
// are reachable from user programs, not only from the compiler. Walks are
// iterative (an explicit stack in collector memory), so deep iforms cannot
// overflow the native stack; nesting beyond MaxIformDepth is reported, which
// also ends walks over cyclic vectors that are not $LABEL cycles.
#ifndef SCHEME_COMPILER_IFORMANALYSIS_H
#define SCHEME_COMPILER_IFORMANALYSIS_H

#include <cstdint>

#include "core/Object.h"

namespace scheme {

class CodeBuilder;

inline constexpr uint32_t MaxIformDepth = 100000;

struct AnalysisError {
    const char* message = nullptr;  // null: no error
    Object irritants = EmptyList;
    bool failed() const { return message != nullptr; }
};

// The symbols of the free variables of iform, duplicates removed by
// identity (in the reverse order of their first occurrence).
Object findFreeVariables(Object iform, Object locals, Object canFrees, AnalysisError* error);
// The lvars among lvars that iform assigns, duplicates removed likewise.
Object findAssignedVariables(Object iform, Object lvars, AnalysisError* error);

// Puts REFER_LOCAL i or REFER_FREE i for lvar; false when it is in
// neither list.
bool compileRefer(CodeBuilder* cb, Object lvar, Object locals, Object frees);

// A fresh list of the distinct elements of list by identity, in the
// reverse order of their first occurrence. Stops at the first non-pair.
Object uniqueByIdentity(Object list);

// Length of a proper list; -1 for an improper or cyclic one.
int64_t properListLength(Object list);

}  // namespace scheme

#endif  // SCHEME_COMPILER_IFORMANALYSIS_H
