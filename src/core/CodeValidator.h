// CodeValidator: the check that code handed to the VM from outside the
// compiler (eval-compiled, vm/apply) has the shape the run loop relies on,
// since the loop reads operands without checking them.
//
// Checked: every instruction position holds an Instruction word of the set
// (not data, not a CompilerInstruction); every instruction has all its
// operands before the end; every operand has its kind: counts and indexes
// are non-negative fixnums (local indexes any fixnum: a let body reaches its
// procedure's variables below its frame pointer), jump and return offsets
// are fixnums that land on an instruction position of the same code, global
// operands are symbols (or resolved cells), a CLOSURE's size ends its inline
// body on an instruction position. Not checked: what only running shows (whether a local or free
// index lies inside its frame, whether the stack holds what a RETURN pops).
#ifndef SCHEME_CORE_CODEVALIDATOR_H
#define SCHEME_CORE_CODEVALIDATOR_H

#include "core/Object.h"

namespace scheme {

struct CodeProblem {
    const char* what;  // "instruction expected", "truncated instruction", ...
    int position;      // the word at fault
};

// True when the n unthreaded words are well-formed; otherwise false with the
// first problem found. The words are always followed by code of the VM's own
// (a RETURN, an APPLY), so a jump to their end is a jump to that code.
bool validateCode(const Object* words, int n, CodeProblem* problem);

// The same, raising &assertion with who, "invalid code: <what>" and the
// irritants (position word) on a problem; false then.
bool checkCode(VM* vm, const char* who, const Object* words, int n);

}  // namespace scheme

#endif  // SCHEME_CORE_CODEVALIDATOR_H
