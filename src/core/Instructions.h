// The instruction set as C++ names: opcodes, operand counts, names.
//
// Generated from InstructionList.h, the one list of the 103 opcodes. An
// Instruction word is (opcode << 5) | 0x0e; a CompilerInstruction word (an
// instruction held as data by compiled code) has bit 4 set as well.
#ifndef SCHEME_CORE_INSTRUCTIONS_H
#define SCHEME_CORE_INSTRUCTIONS_H

#include "core/Object.h"

namespace scheme {

enum class Op : int {
#define OP(name, operands) name,
#include "core/InstructionList.h"
#undef OP
};

inline constexpr int InstructionCount = 103;
// Entries of the label table: one per possible Instruction word.
inline constexpr int LabelTableSize = InstructionCount * 32;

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

static_assert(instructionWord(Op::COMPILE_ERROR).raw() == 14);
static_assert(instructionWord(Op::VECTOR).raw() == 3278);
static_assert(compilerInstructionWord(Op::VECTOR).raw() == 3294);

// The name of the instruction whose Instruction word is given ("CALL" for
// 366); any other word, a CompilerInstruction included, gives
// "Unkown Instruction". The same array is returned for the same name.
const CodePoint* instructionName(Object instructionWord);
const char* instructionNameAscii(Object instructionWord);

}  // namespace scheme

#endif  // SCHEME_CORE_INSTRUCTIONS_H
