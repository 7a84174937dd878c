/*
 * Rewrites a vector of instruction words and label markers into a new vector with relative jump
 * offsets, in three passes over the output positions. The first copies everything but the markers
 * and records where each marker's successor landed, the second replaces label operands by offsets,
 * and the third shortens jumps that land on other jumps. The order matters: a forward jump can be
 * resolved only after all markers are collected, and threading adds up offsets that must already
 * be fixnums. The passes share the operand count table, which keeps them in step on instruction
 * boundaries.
 */
#include "compiler/LabelFixup.h"

#include <vector>

#include "compiler/IdentityMap.h"
#include "compiler/Iform.h"
#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/Lists.h"

namespace scheme {

bool isLabelMarker(Object w)
{
    return w.isVector() && w.toVector()->length() >= 1 && w.toVector()->ref(0) == Object::makeFixnum(IformLabel);
}

namespace {

// The opcode of an Instruction word, or -1.
int opcodeOf(Object w)
{
    if (!w.isInstruction()) return -1;
    const word op = w.instructionOpcode();
    // An opcode beyond the table counts as no instruction, so instructionOperandCount is not
    // indexed past its end.
    return op < static_cast<word>(InstructionCount) ? static_cast<int>(op) : -1;
}

// Position of the label operand relative to the instruction, 0 for none.
int labelOperandIndex(int opcode)
{
    // An instruction that takes a label must be listed here, or its operand stays a $LABEL iform
    // in the final code.
    switch (static_cast<Op>(opcode)) {
    case Op::UNFIXED_JUMP:
    case Op::TEST:
    case Op::NOT_TEST:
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
    case Op::PUSH_FRAME:
    case Op::CLOSURE:
        return 1;
    case Op::REFER_LOCAL_BRANCH_NOT_NULL:
    case Op::REFER_LOCAL_BRANCH_NOT_LT:
        return 2;
    case Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE:
    case Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_GE:
    case Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL:
        return 3;
    default:
        return 0;
    }
}

bool isConditionalJump(int opcode)
{
    // Threading reads the operand right after the opcode, so only instructions with label index 1
    // may be listed here.
    switch (static_cast<Op>(opcode)) {
    case Op::TEST:
    case Op::BRANCH_NOT_LE:
    case Op::BRANCH_NOT_GE:
    case Op::BRANCH_NOT_LT:
    case Op::BRANCH_NOT_GT:
    case Op::BRANCH_NOT_NULL:
    case Op::BRANCH_NOT_NUMBER_EQUAL:
    case Op::BRANCH_NOT_EQ:
    case Op::BRANCH_NOT_EQV:
    case Op::BRANCH_NOT_EQUAL:
        return true;
    default:
        return false;
    }
}

Object fail(FixupError* error, const char* message, Object irritant)
{
    error->message = message;
    error->irritants = makeList1(irritant);
    return FalseValue;
}

}  // namespace

Object fixupLabels(Object code, FixupError* error)
{
    const Vector* in = code.toVector();
    const size_t n = in->length();
    // Filling with NOP first gives the words behind the last copied one their final value.
    Object result = makeVector(n, instructionWord(Op::NOP));
    Vector* out = result.toVector();
    IdentityMap labels;  // marker -> output position
    std::vector<bool> boundary(n, true);

    // 1. Collect: drop the markers, remembering where each one stood.
    size_t k = 0;
    for (size_t j = 0; j < n;) {
        Object w = in->ref(j);
        if (isLabelMarker(w)) {
            // k is where the next kept word will go, so markers in a row share one position, and a
            // marker at the very end points at the first trailing NOP.
            labels.set(w.raw(), k);
            ++j;
            continue;
        }
        const int op = opcodeOf(w);
        const size_t count = op < 0 ? 0 : static_cast<size_t>(instructionOperandCount[op]);
        // The last operand sits at j + count and must be below n: with n = 5, an instruction at 4
        // with one operand is cut short.
        if (j + count >= n && count > 0) return fail(error, "internal error: instruction operands missing", w);
        for (size_t i = 0; i <= count; i++) {
            boundary[k] = i == 0;
            out->set(k++, in->ref(j++));
        }
    }

    // 2. Offsets.
    for (size_t i = 0; i < k;) {
        const int op = opcodeOf(out->ref(i));
        if (op < 0) {
            ++i;
            continue;
        }
        const int li = labelOperandIndex(op);
        if (li > 0) {
            const size_t p = i + li;
            word target;
            if (!labels.find(out->ref(p).raw(), &target))
                return fail(error, "internal error: jump to a label that is never defined", out->ref(i));
            // An operand at 1 with its target at 6 becomes 5; one at 9 with its target at 4
            // becomes -5.
            out->set(p, Object::makeFixnum(static_cast<int64_t>(target) - static_cast<int64_t>(p)));
            if (op == static_cast<int>(Op::UNFIXED_JUMP)) out->set(i, instructionWord(Op::LOCAL_JMP));
        }
        i += 1 + instructionOperandCount[op];
    }

    // 3. Jump threading, once per jump in increasing position order, over
    // the operands as already updated.
    for (size_t i = 0; i < k;) {
        const int op = opcodeOf(out->ref(i));
        if (op < 0) {
            ++i;
            continue;
        }
        const size_t next = i + 1 + instructionOperandCount[op];
        const bool jump = op == static_cast<int>(Op::LOCAL_JMP);
        const bool frame = op == static_cast<int>(Op::FRAME);
        const bool conditional = isConditionalJump(op);
        const size_t j = i + 1;
        if ((jump || frame || conditional) && out->ref(j).isFixnum()) {
            const int64_t offset = out->ref(j).toFixnum();
            const int64_t t = static_cast<int64_t>(j) + offset;
            // t is tested for sign before it is used as an index, and t + 1 must exist because the
            // target's operand is read. boundary keeps an operand that looks like an instruction
            // from being taken for one.
            if (t >= 0 && static_cast<size_t>(t) + 1 < n && boundary[t] && out->ref(t + 1).isFixnum()) {
                const int top = opcodeOf(out->ref(t));
                const Object targetOperand = out->ref(t + 1);
                const bool toJump = top == static_cast<int>(Op::LOCAL_JMP);
                const bool toTest = top == static_cast<int>(Op::TEST);
                const bool toReturn = top == static_cast<int>(Op::RETURN);
                // The second jump's operand sits at t + 1, hence the extra 1. With j = 1, offset 5
                // and an operand of 3 at position 7, the final target is 10, and 5 + 3 + 1 = 9
                // counted from 1 gives the same.
                const int64_t threaded = offset + targetOperand.toFixnum() + 1;
                if ((jump || frame) && toJump) {
                    if (Object::fitsFixnum(threaded)) out->set(j, Object::makeFixnum(threaded));
                } else if (jump && toReturn) {
                    // RETURN and its operand take the same two words as the jump, so no other
                    // offset shifts.
                    out->set(i, instructionWord(Op::RETURN));
                    out->set(j, targetOperand);
                } else if (conditional && (toTest || toJump)) {
                    if (Object::fitsFixnum(threaded)) out->set(j, Object::makeFixnum(threaded));
                }
            }
        }
        i = next;
    }
    return result;
}

}  // namespace scheme
