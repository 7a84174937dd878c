#include "core/CodeValidator.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/Lists.h"
#include "core/Raise.h"

namespace scheme {

namespace {

// Operand kinds, one letter per operand:
//   n  a non-negative fixnum (count, index, depth)
//   l  a local index: any fixnum, since a let body reaches the variables
//      of its procedure below its own frame pointer
//   f  any fixnum (SHIFTJ's display count, -1 for none; RECEIVE's flag;
//      MAKE_CONTINUATION's count n, -1 - n for an escape-only continuation)
//   o  a fixnum offset from the operand's own position to an instruction
//   g  a global: Symbol or GlobalCell
//   s  a SavedStack (only the code MAKE_CONTINUATION builds has one)
//   c  any constant
// CLOSURE's first operand (its size) is an offset to the end of its body.
constexpr const char* operandKinds(Op op)
{
    switch (op) {
    case Op::COMPILE_ERROR: return "ccc";
    case Op::BRANCH_NOT_LE:
    case Op::BRANCH_NOT_GE:
    case Op::BRANCH_NOT_LT:
    case Op::BRANCH_NOT_GT:
    case Op::BRANCH_NOT_NULL:
    case Op::BRANCH_NOT_NUMBER_EQUAL:
    case Op::BRANCH_NOT_EQ:
    case Op::BRANCH_NOT_EQV:
    case Op::BRANCH_NOT_EQUAL:
    case Op::FRAME:
    case Op::LOCAL_JMP:
    case Op::TEST:
    case Op::PUSH_FRAME:
    case Op::NOT_TEST: return "o";
    case Op::ASSIGN_LOCAL:
    case Op::REFER_LOCAL:
    case Op::REFER_LOCAL_PUSH: return "l";
    case Op::CALL:
    case Op::ASSIGN_FREE:
    case Op::BOX:
    case Op::DISPLAY:
    case Op::ENTER:
    case Op::LEAVE:
    case Op::LET_FRAME:
    case Op::LIST:
    case Op::REDUCE:
    case Op::REFER_FREE:
    case Op::RETURN:
    case Op::VALUES:
    case Op::PUSH_ENTER:
    case Op::REFER_FREE_PUSH:
    case Op::LOCAL_CALL:
    case Op::VECTOR: return "n";
    case Op::ASSIGN_GLOBAL:
    case Op::DEFINE_GLOBAL:
    case Op::REFER_GLOBAL:
    case Op::REFER_GLOBAL_PUSH: return "g";
    case Op::CLOSURE: return "oncnnc";  // size, required, optional flag, free count, max stack, source
    case Op::CONSTANT:
    case Op::CONSTANT_PUSH:
    case Op::PUSH_CONSTANT:
    case Op::UNFIXED_JUMP: return "c";
    case Op::RESTORE_CONTINUATION: return "s";
    case Op::RECEIVE: return "nf";
    case Op::MAKE_CONTINUATION: return "f";
    case Op::SHIFT:
    case Op::REFER_FREE_CALL: return "nn";
    case Op::REFER_LOCAL_CALL: return "ln";
    case Op::SHIFTJ: return "nnf";
    case Op::SHIFT_CALL: return "nnn";
    case Op::REFER_GLOBAL_CALL: return "gn";
    case Op::REFER_LOCAL_PUSH_CONSTANT: return "lc";
    case Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE:
    case Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_GE:
    case Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL: return "lco";
    case Op::REFER_LOCAL_BRANCH_NOT_NULL:
    case Op::REFER_LOCAL_BRANCH_NOT_LT: return "lo";
    default: return "";
    }
}

constexpr bool kindsMatchOperandCounts()
{
    for (int op = 0; op < InstructionCount; op++) {
        const char* k = operandKinds(static_cast<Op>(op));
        int n = 0;
        while (k[n]) n++;
        if (n != instructionOperandCount[op]) return false;
    }
    return true;
}
static_assert(kindsMatchOperandCounts(), "an operand kind string disagrees with InstructionList.h");

// The run loop reads counts and indexes into ints.
constexpr int64_t MaxOperand = int64_t(1) << 30;

bool fail(CodeProblem* problem, const char* what, int position)
{
    problem->what = what;
    problem->position = position;
    return false;
}

}  // namespace

bool validateCode(const Object* words, int n, CodeProblem* problem)
{
    std::vector<bool> isStart(n > 0 ? n : 0, false);
    for (int pc = 0; pc < n;) {
        const Object w = words[pc];
        if (!w.isInstruction() || w.instructionOpcode() >= static_cast<word>(InstructionCount)) {
            return fail(problem, "instruction expected", pc);
        }
        isStart[pc] = true;
        const int count = instructionOperandCount[w.instructionOpcode()];
        if (pc + count >= n) return fail(problem, "truncated instruction", pc);
        pc += 1 + count;
    }
    for (int pc = 0; pc < n;) {
        const Op op = static_cast<Op>(words[pc].instructionOpcode());
        const char* kinds = operandKinds(op);
        for (int k = 0; kinds[k]; k++) {
            const int at = pc + 1 + k;
            const Object operand = words[at];
            switch (kinds[k]) {
            case 'n':
                if (!operand.isFixnum() || operand.toFixnum() < 0 || operand.toFixnum() >= MaxOperand) {
                    return fail(problem, "operand of the wrong kind", at);
                }
                break;
            case 'o': {
                if (!operand.isFixnum()) return fail(problem, "operand of the wrong kind", at);
                const int64_t target = at + operand.toFixnum();
                // A CLOSURE's body must hold at least its own operands.
                const int64_t least = op == Op::CLOSURE ? at + 6 : 0;
                if (target < least || target > n || (target < n && !isStart[target])) {
                    return fail(problem, "jump outside the code", at);
                }
                break;
            }
            case 'f':
                if (!operand.isFixnum()) return fail(problem, "operand of the wrong kind", at);
                break;
            case 'l':
                if (!operand.isFixnum() || operand.toFixnum() <= -MaxOperand || operand.toFixnum() >= MaxOperand) {
                    return fail(problem, "operand of the wrong kind", at);
                }
                break;
            case 'g':
                if (!operand.isSymbol() && !operand.isGlobalCell()) {
                    return fail(problem, "operand of the wrong kind", at);
                }
                break;
            case 's':
                if (!operand.isSavedStack()) return fail(problem, "operand of the wrong kind", at);
                break;
            default:
                break;
            }
        }
        pc += 1 + instructionOperandCount[static_cast<int>(op)];
    }
    return true;
}

bool checkCode(VM* vm, const char* who, const Object* words, int n)
{
    CodeProblem problem{nullptr, 0};
    if (validateCode(words, n, &problem)) return true;
    const std::string message = std::string("invalid code: ") + problem.what;
    raiseAssertionViolation(vm, who, message.c_str(),
                            makeList2(Object::makeFixnum(problem.position), words[problem.position]));
    return false;
}

}  // namespace scheme
