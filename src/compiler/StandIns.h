// TEMPORARY stand-ins for headers of other subsystems that have not landed
// yet: the instruction-set names (the VM's core/Instructions.h) and the
// number payloads and makers (numeric/Number.h). The declarations match
// the owners' names, so switching is a change of includes; the weak
// definitions in StandIns.cpp give way to the owners' strong ones.
// Delete this file once both have landed.
#ifndef SCHEME_COMPILER_STANDINS_H
#define SCHEME_COMPILER_STANDINS_H

#include <cstdint>

#include <gmp.h>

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

class Flonum {
public:
    double value;
};

class Bignum {
public:
    mpz_t value;
};

inline double flonumValue(Object f) { return f.toFlonum()->value; }
inline mpz_srcptr bignumValue(Object b) { return b.toBignum()->value; }

Object makeFlonum(double d);
Object makeIntegerFromInt64(int64_t v);

// Other stand-ins of makeIntegerFromInt64 answer fixnums only; the fasl
// code calls this one until the numeric tower lands.
Object faslIntegerFromInt64(int64_t v);

}  // namespace scheme

#endif  // SCHEME_COMPILER_STANDINS_H
