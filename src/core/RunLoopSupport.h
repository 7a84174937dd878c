// Shared by the run loop and the native entry points (VM-private).
//
// Threading rules (code preparation), applied word by word into a fresh
// array; the source words are never changed, only the constant lists of
// rule 3:
//   1. a CompilerInstruction word becomes the plain Instruction word (data);
//   2. an Instruction word becomes its handler reference from the label
//      table (an opcode outside the set gets the unknown-instruction
//      handler, which raises when reached);
//   3. a Pair word is copied, and the CompilerInstruction cars along its cdr
//      chain are rewritten in place into Instruction words (the walk stops
//      on a cycle);
//   4. every other word is copied.
#ifndef SCHEME_CORE_RUNLOOPSUPPORT_H
#define SCHEME_CORE_RUNLOOPSUPPORT_H

#include "core/Instructions.h"
#include "core/VM.h"

namespace scheme {

void threadInto(const Object* source, int n, Object* destination);
Object* threadCode(const Object* source, int n);
// The same into pointer-free memory, the objects the code refers to kept in
// a pool for good: for code that lives as long as the process.
Object* threadPermanentCode(const Object* source, int n);

inline Object handlerOf(Op op) { return VM::labelTable()[instructionWord(op).raw()]; }

// A pair of instructions that threading fuses: where `first` is followed by
// `second`, the first's handler word becomes `handler`, which does both.
// Nothing else of the code changes, so the word still reads as `first` (to
// disasm) and a jump to `second` finds it in place.
struct FusedForm {
    Op first;
    Op second;
    Object handler;
    Op third = Op::NOP;  // NOP: a pair; else the third instruction of a triple
};
const FusedForm* fusedForms(int* count);
// The fused SHIFTJ m n 0; LOCAL_JMP of a loop of m = 1..3 variables, else 0.
Object shiftjLoopHandler(int loopVariables);
// NUMBER_ADD_PUSH fused with such a back-edge of m = 1..3 variables, else 0.
Object addPushLoopHandler(int loopVariables);
// A loop's last new value fused with its back-edge SHIFTJ m n 0; LOCAL_JMP
// of m = 1..3 variables (else 0): LocalPlusConstant and LocalMinusConstant
// after REFER_LOCAL_PUSH_CONSTANT with NUMBER_ADD_PUSH / NUMBER_SUB_PUSH,
// LocalsPlus after REFER_LOCAL_PUSH; REFER_LOCAL; NUMBER_ADD_PUSH.
enum class StepLoop { LocalPlusConstant = 0, LocalMinusConstant = 1, LocalsPlus = 2 };
Object stepLoopHandler(StepLoop kind, int loopVariables);
// The last two new values of a loop, each one step, with the back-edge
// SHIFTJ 2 n 0; LOCAL_JMP: PlusConstant and MinusConstant are
// REFER_LOCAL_PUSH_CONSTANT with NUMBER_ADD_PUSH / NUMBER_SUB_PUSH,
// LocalsPlus REFER_LOCAL_PUSH; REFER_LOCAL; NUMBER_ADD_PUSH, LocalCdr
// REFER_LOCAL; CDR_PUSH, LocalPlusElement REFER_LOCAL_PUSH; REFER_LOCAL_PUSH;
// REFER_LOCAL; VECTOR_REF; NUMBER_ADD_PUSH, Local (the first only, else 0)
// REFER_LOCAL_PUSH.
enum class LoopStep { PlusConstant = 0, MinusConstant = 1, LocalsPlus = 2, LocalCdr = 3, LocalPlusElement = 4, Local = 5 };
Object twoStepLoopHandler(LoopStep first, LoopStep second);
// REFER_LOCAL_PUSH i; REFER_LOCAL v; VECTOR_LENGTH; BRANCH_NOT_NUMBER_EQUAL
// fused: the test of a loop over a vector.
Object localIsVectorLengthHandler();
// The instruction a threaded handler word stands for, or -1.
int instructionOfHandler(Object handlerWord);

// A fresh two-word stub [RETURN handler, Fixnum n].
Object* freshReturnStub(int n);

// The who of a closure's argument-count error (Closure::sourceInfoString).
Object closureSourceInfoString(Object closure);

// The top-level closure over the 486 builtins (made on first use).
Object topLevelClosure(VM* vm);
// A fresh closure over the builtins around prepared code.
Object makeBuiltinClosure(VM* vm, Object* body, int size, int maxStack, Object sourceInfo);

// For the debugging prints of code and frames, whose words are not all
// objects: whether a word may go to the printer (an immediate of a known
// encoding, or a pointer to the start of a collector block), and the text
// "#<word hex>" that shows any other word by its bits.
bool isPrintableWord(Object w);
Object rawWordText(Object w);

}  // namespace scheme

#endif  // SCHEME_CORE_RUNLOOPSUPPORT_H
