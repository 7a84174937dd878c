// TEMPORARY stand-in for the VM's instruction-set header
// (core/Instructions.h), which has not landed yet. The declarations match
// the owner's names, so switching is a change of includes. Delete this
// file once it has landed.
#ifndef SCHEME_COMPILER_STANDINS_H
#define SCHEME_COMPILER_STANDINS_H

#include <cstdint>

#include "core/Object.h"

namespace scheme {

enum class Op : int {
#define OP(name, operands) name,
#include "core/InstructionList.h"
#undef OP
};

inline constexpr int InstructionCount = 103;

inline constexpr int instructionOperandCount[InstructionCount] = {
#define OP(name, operands) operands,
#include "core/InstructionList.h"
#undef OP
};

inline constexpr Object instructionWord(Op op) { return Object::makeInstruction(static_cast<word>(op)); }
inline constexpr Object compilerInstructionWord(Op op)
{
    return Object::makeCompilerInstruction(static_cast<word>(op));
}

}  // namespace scheme

#endif  // SCHEME_COMPILER_STANDINS_H
