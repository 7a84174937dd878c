// A test-only assembler: VM code as text, so run-loop tests read like code.
//
//   loop:                        a label (the position of the next word)
//   REFER_LOCAL_PUSH 0           an instruction and its inline operands
//   BRANCH_NOT_LT @done          @label: the label's position minus the
//                                operand's own (jumps, FRAME returns and the
//                                CLOSURE size all use that rule)
//   CONSTANT 'foo                'name: an interned symbol
//   CONSTANT $x                  $name: a constant from the table given
//   CONSTANT #t  #f  ()  "text"  literals; integers are fixnums
//   ; a comment to the end of the line
//
// A CLOSURE is followed by its six operands and then its body, inline.
// The operand count of every instruction is checked; a mistake fails the
// test with the line it is on.
#ifndef KELP_TESTS_VM_ASSEMBLER_H
#define KELP_TESTS_VM_ASSEMBLER_H

#include <map>
#include <string>
#include <vector>

#include <gc/gc_allocator.h>

#include "core/Object.h"

namespace scheme::test {

using Code = std::vector<Object, gc_allocator<Object>>;
// Scanned by the collector: the constants may be the only references.
using Constants = std::map<std::string, Object, std::less<std::string>,
                           gc_allocator<std::pair<const std::string, Object>>>;

// The words of the program; fails the current test on a syntax error.
Code assemble(const std::string& text, const Constants& constants = {});
// The same as a code Vector.
Object assembleVector(const std::string& text, const Constants& constants = {});

}  // namespace scheme::test

#endif  // KELP_TESTS_VM_ASSEMBLER_H
