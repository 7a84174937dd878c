/*
 * Turns an instruction word into its printable name, wide or narrow. Both lookups share one index
 * function, which sends any word that is not a known instruction to the extra index
 * InstructionCount.
 */
#include "core/Instructions.h"

namespace scheme {

namespace {

const char* const names[InstructionCount] = {
#define OP(name, operands) #name,
#include "core/InstructionList.h"
#undef OP
};

constexpr const char* UnknownName = "Unkown Instruction";

// Widened copies made once; the longest name has 48 characters.
struct WideNames {
    // The extra last row holds the unknown name. Rows are filled without a bounds check, so a name
    // must stay under 64 characters to leave room for its 0.
    CodePoint text[InstructionCount + 1][64];
    WideNames()
    {
        for (int i = 0; i <= InstructionCount; i++) {
            const char* s = i < InstructionCount ? names[i] : UnknownName;
            int j = 0;
            for (; s[j]; j++) text[i][j] = static_cast<signed char>(s[j]);
            text[i][j] = 0;
        }
    }
};

int indexOf(Object w)
{
    if (!w.isInstruction()) return InstructionCount;
    const word op = w.instructionOpcode();
    return op < InstructionCount ? static_cast<int>(op) : InstructionCount;
}

}  // namespace

const CodePoint* instructionName(Object w)
{
    static const WideNames wide;
    return wide.text[indexOf(w)];
}

const char* instructionNameAscii(Object w)
{
    const int i = indexOf(w);
    return i < InstructionCount ? names[i] : UnknownName;
}

}  // namespace scheme
