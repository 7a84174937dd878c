// Calls between native code and Scheme: code preparation, top-level runs,
// nested calls (callWith0/1/2/3, callGlobalWith1, vmApply) and scheduled
// calls (scheduleApply, scheduleCallWith0/1, scheduleEval[Compiled]).
//
// Call templates are built from already threaded words and their per-call
// operands (procedures, arguments) are stored afterwards, so an argument
// that happens to be an Instruction word stays data. Each call gets a fresh
// array, so nested use of the same template is harmless.
#include <gc/gc.h>

#include <cstring>

#include "core/CodeValidator.h"
#include "core/Raise.h"
#include "core/EntryFastPaths.h"
#include "core/RunLoopSupport.h"
#include "core/VMNeighbours.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"

namespace scheme {

namespace {

// Room every run and scheduled call keeps above sp: the frame a raiser
// pushes, plus its argument and a margin.
constexpr int RunSlack = 256;

Object* allocateCode(int n) { return static_cast<Object*>(GC_malloc(sizeof(Object) * (n > 0 ? n : 1))); }

// A closure over the builtins, its free variables in the reverse order of
// the builtin table.
Object newBuiltinClosure(Object* body, int size, int maxStack, Object sourceInfo)
{
    Object closure = makeClosureObject(BuiltinCount);
    Closure* c = closure.toClosure();
    for (int j = 0; j < BuiltinCount; j++) c->free[j] = vmBuiltinProcedure(BuiltinCount - 1 - j);
    c->body = body;
    c->size = size;
    c->required = 0;
    c->optional = false;
    c->maxStack = maxStack;
    c->sourceInfo = sourceInfo;
    return closure;
}

// Straight-line code cannot push more than this many words: nothing pushes
// more than two and a half words per code word outside a call, and calls
// check their callee's need themselves.
int stackBoundOfCode(int n) { return 3 * n + RunSlack; }

// The return address a scheduled call's frame gets. Inside a builtin, pc is
// the builtin's return stub, which later calls of the same builtin rewrite;
// the frame gets a private copy of it. ([RETURN n] never falls through, so
// a copy of those two words acts exactly as the original.)
Object* returnAddressForScheduledCall(VM* vm)
{
    Object* pc = vm->pc;
    if (pc && pc[0] == handlerOf(Op::RETURN)) {
        Object* copy = allocateCode(2);
        copy[0] = pc[0];
        copy[1] = pc[1];
        return copy;
    }
    return pc;
}

void pushFrameForScheduledCall(VM* vm, int extraWords)
{
    vm->ensureStack(4 + extraWords + RunSlack);
    Object* ret = returnAddressForScheduledCall(vm);
    Object* sp = vm->sp;
    sp[0] = Object(reinterpret_cast<word>(ret));
    sp[1] = vm->dc;
    sp[2] = vm->cl;
    sp[3] = vm->encodeFrame(vm->fp);
    vm->sp = sp + 4;
}

}  // namespace

namespace {

// The fused handler of each pair of opcodes (0 for none), and the forms
// (triples among them).
struct FusedTables {
    Object pairs[InstructionCount * InstructionCount];
    bool beginsTriple[InstructionCount * InstructionCount];
    const FusedForm* forms;
    int formCount;
};

const FusedTables& fusedTables()
{
    static FusedTables* tables = nullptr;
    if (!tables) {
        tables = static_cast<FusedTables*>(GC_malloc_atomic_uncollectable(sizeof(FusedTables)));
        for (Object& h : tables->pairs) h = Object();
        for (bool& b : tables->beginsTriple) b = false;
        int count = 0;
        const FusedForm* forms = fusedForms(&count);
        tables->forms = forms;
        tables->formCount = count;
        for (int i = 0; i < count; i++) {
            const int pair = static_cast<int>(forms[i].first) * InstructionCount + static_cast<int>(forms[i].second);
            if (forms[i].third != Op::NOP) {
                tables->beginsTriple[pair] = true;
            } else {
                tables->pairs[pair] = forms[i].handler;
            }
        }
    }
    return *tables;
}

bool isInstructionAt(const Object* source, int i, int n)
{
    return i < n && source[i].isInstruction() && source[i].instructionOpcode() < InstructionCount;
}

Op opAt(const Object* source, int i) { return static_cast<Op>(source[i].instructionOpcode()); }

// SHIFTJ m n 0 at i with m of 1 to 3: the back-edge of a loop of up to
// three variables that drops no display.
bool isLoopBackEdge(const Object* source, int i)
{
    const Object m = source[i + 1];
    return source[i + 3] == Object::makeFixnum(0) && m.isFixnum() && m.toFixnum() >= 1 && m.toFixnum() <= 3 &&
           source[i + 2].isFixnum();
}

// The m of a back-edge SHIFTJ m n 0; LOCAL_JMP at i (see isLoopBackEdge),
// 0 when there is none.
int loopBackEdgeAt(const Object* source, int i, int n)
{
    if (!isInstructionAt(source, i, n) || opAt(source, i) != Op::SHIFTJ || !isInstructionAt(source, i + 4, n) ||
        opAt(source, i + 4) != Op::LOCAL_JMP || !isLoopBackEdge(source, i)) {
        return 0;
    }
    return static_cast<int>(source[i + 1].toFixnum());
}

// The loop step (see LoopStep) whose first instruction is at i, and its
// instruction count in *size; false for none.
bool loopStepAt(const Object* source, int i, int n, LoopStep* step, int* size)
{
    if (!isInstructionAt(source, i, n)) return false;
    const Op op = opAt(source, i);
    if (op == Op::REFER_LOCAL_PUSH_CONSTANT && isInstructionAt(source, i + 3, n)) {
        const Op second = opAt(source, i + 3);
        if (second != Op::NUMBER_ADD_PUSH && second != Op::NUMBER_SUB_PUSH) return false;
        *step = second == Op::NUMBER_ADD_PUSH ? LoopStep::PlusConstant : LoopStep::MinusConstant;
        *size = 4;
        return true;
    }
    if (op == Op::REFER_LOCAL && isInstructionAt(source, i + 2, n) && opAt(source, i + 2) == Op::CDR_PUSH) {
        *step = LoopStep::LocalCdr;
        *size = 3;
        return true;
    }
    if (op != Op::REFER_LOCAL_PUSH) return false;
    if (isInstructionAt(source, i + 2, n) && opAt(source, i + 2) == Op::REFER_LOCAL_PUSH &&
        isInstructionAt(source, i + 4, n) && opAt(source, i + 4) == Op::REFER_LOCAL && isInstructionAt(source, i + 6, n) &&
        opAt(source, i + 6) == Op::VECTOR_REF && isInstructionAt(source, i + 7, n) &&
        opAt(source, i + 7) == Op::NUMBER_ADD_PUSH) {
        *step = LoopStep::LocalPlusElement;
        *size = 8;
        return true;
    }
    if (isInstructionAt(source, i + 2, n) && opAt(source, i + 2) == Op::REFER_LOCAL && isInstructionAt(source, i + 4, n) &&
        opAt(source, i + 4) == Op::NUMBER_ADD_PUSH) {
        *step = LoopStep::LocalsPlus;
        *size = 5;
        return true;
    }
    *step = LoopStep::Local;
    *size = 2;
    return true;
}

// The fused handler of two loop steps and a back-edge of two variables at
// i, else 0.
Object twoStepLoopAt(const Object* source, int i, int n)
{
    LoopStep first, second;
    int firstSize, secondSize;
    if (!loopStepAt(source, i, n, &first, &firstSize)) return Object();
    if (!loopStepAt(source, i + firstSize, n, &second, &secondSize) || second == LoopStep::Local) return Object();
    if (loopBackEdgeAt(source, i + firstSize + secondSize, n) != 2) return Object();
    return twoStepLoopHandler(first, second);
}

// Walks the instructions of the source from its first word (a CLOSURE's
// body follows its operands, so it is walked too) and puts the fused
// handler of each fusable pair or triple in the threaded copy (a triple
// before a pair). The walk ends at a word that is not an instruction.
void fuseInto(const Object* source, int n, Object* destination)
{
    const FusedTables& fused = fusedTables();
    int i = 0;
    while (isInstructionAt(source, i, n)) {
        const Op op = opAt(source, i);
        const int next = i + 1 + instructionOperandCount[static_cast<int>(op)];
        if (!isInstructionAt(source, next, n)) break;
        const Op second = opAt(source, next);
        const int pair = static_cast<int>(op) * InstructionCount + static_cast<int>(second);
        Object handler = fused.pairs[pair];
        const int third = next + 1 + instructionOperandCount[static_cast<int>(second)];
        if (fused.beginsTriple[pair] && isInstructionAt(source, third, n)) {
            for (int t = 0; t < fused.formCount; t++) {
                const FusedForm& f = fused.forms[t];
                if (f.third != Op::NOP && f.first == op && f.second == second && f.third == opAt(source, third)) {
                    handler = f.handler;
                    break;
                }
            }
        }
        if (op == Op::SHIFTJ && second == Op::LOCAL_JMP && isLoopBackEdge(source, i)) {
            handler = shiftjLoopHandler(static_cast<int>(source[i + 1].toFixnum()));
        }
        if (op == Op::NUMBER_ADD_PUSH && second == Op::SHIFTJ && isInstructionAt(source, third, n) &&
            opAt(source, third) == Op::LOCAL_JMP && isLoopBackEdge(source, next)) {
            handler = addPushLoopHandler(static_cast<int>(source[next + 1].toFixnum()));
        }
        // A loop's last new value and its back-edge, four or five instructions.
        if (op == Op::REFER_LOCAL_PUSH_CONSTANT && (second == Op::NUMBER_ADD_PUSH || second == Op::NUMBER_SUB_PUSH)) {
            const int m = loopBackEdgeAt(source, third, n);
            if (m > 0) {
                handler = stepLoopHandler(
                    second == Op::NUMBER_ADD_PUSH ? StepLoop::LocalPlusConstant : StepLoop::LocalMinusConstant, m);
            }
        }
        if (op == Op::REFER_LOCAL_PUSH && second == Op::REFER_LOCAL && isInstructionAt(source, third, n) &&
            opAt(source, third) == Op::NUMBER_ADD_PUSH) {
            const int m = loopBackEdgeAt(source, third + 1, n);
            if (m > 0) handler = stepLoopHandler(StepLoop::LocalsPlus, m);
        }
        if (op == Op::REFER_LOCAL_PUSH && second == Op::REFER_LOCAL && isInstructionAt(source, third, n) &&
            opAt(source, third) == Op::VECTOR_LENGTH && isInstructionAt(source, third + 1, n) &&
            opAt(source, third + 1) == Op::BRANCH_NOT_NUMBER_EQUAL) {
            handler = localIsVectorLengthHandler();
        }
        if (op == Op::REFER_LOCAL_PUSH_CONSTANT || op == Op::REFER_LOCAL_PUSH || op == Op::REFER_LOCAL) {
            const Object twoSteps = twoStepLoopAt(source, i, n);
            if (twoSteps != Object()) handler = twoSteps;
        }
        if (handler != Object()) destination[i] = handler;
        i = next;
    }
}

}  // namespace

// --- Threading ------------------------------------------------------------------

void threadInto(const Object* source, int n, Object* destination)
{
    const Object* table = VM::labelTable();
    for (int i = 0; i < n; i++) {
        const Object w = source[i];
        if (w.isCompilerInstruction()) {
            destination[i] = Object::makeInstruction(w.instructionOpcode());
        } else if (w.isInstruction()) {
            const word op = w.instructionOpcode();
            // An opcode outside the set gets the unknown-instruction handler
            // (it raises when reached) instead of an entry past the table.
            destination[i] = op < InstructionCount ? table[w.raw()] : table[0];
        } else {
            if (w.isPair()) {
                // Rewrite CompilerInstruction cars along the cdr chain; the
                // hare stops the walk on a circular list.
                Object p = w, hare = w;
                while (p.isPair()) {
                    Pair* pair = p.toPair();
                    if (pair->car.isCompilerInstruction()) {
                        pair->car = Object::makeInstruction(pair->car.instructionOpcode());
                    }
                    p = pair->cdr;
                    for (int step = 0; step < 2 && hare.isPair(); step++) hare = hare.cdr();
                    if (hare.isPair() && hare == p) break;
                }
            }
            destination[i] = w;
        }
    }
    fuseInto(source, n, destination);
}

int instructionOfHandler(Object handlerWord)
{
    const Object* table = VM::labelTable();
    for (int op = 0; op < InstructionCount; op++) {
        if (table[instructionWord(static_cast<Op>(op)).raw()] == handlerWord) return op;
    }
    int count = 0;
    const FusedForm* forms = fusedForms(&count);
    for (int i = 0; i < count; i++) {
        if (forms[i].handler == handlerWord) return static_cast<int>(forms[i].first);
    }
    for (int m = 1; m <= 3; m++) {
        if (shiftjLoopHandler(m) == handlerWord) return static_cast<int>(Op::SHIFTJ);
    }
    for (int m = 1; m <= 3; m++) {
        if (addPushLoopHandler(m) == handlerWord) return static_cast<int>(Op::NUMBER_ADD_PUSH);
    }
    for (int m = 1; m <= 3; m++) {
        if (stepLoopHandler(StepLoop::LocalPlusConstant, m) == handlerWord ||
            stepLoopHandler(StepLoop::LocalMinusConstant, m) == handlerWord) {
            return static_cast<int>(Op::REFER_LOCAL_PUSH_CONSTANT);
        }
        if (stepLoopHandler(StepLoop::LocalsPlus, m) == handlerWord) return static_cast<int>(Op::REFER_LOCAL_PUSH);
    }
    if (localIsVectorLengthHandler() == handlerWord) return static_cast<int>(Op::REFER_LOCAL_PUSH);
    for (int first = 0; first <= static_cast<int>(LoopStep::Local); first++) {
        for (int second = 0; second < static_cast<int>(LoopStep::Local); second++) {
            if (twoStepLoopHandler(static_cast<LoopStep>(first), static_cast<LoopStep>(second)) == handlerWord) {
                const LoopStep f = static_cast<LoopStep>(first);
                return static_cast<int>(f == LoopStep::PlusConstant || f == LoopStep::MinusConstant
                                            ? Op::REFER_LOCAL_PUSH_CONSTANT
                                            : f == LoopStep::LocalCdr ? Op::REFER_LOCAL : Op::REFER_LOCAL_PUSH);
            }
        }
    }
    EntryForm* entries = entryForms(&count);
    for (int i = 0; i < count; i++) {
        if (entries[i].handler == handlerWord && entries[i].displaced != Object()) {
            return instructionOfHandler(entries[i].displaced);
        }
    }
    return -1;
}

Object* threadCode(const Object* source, int n)
{
    Object* code = allocateCode(n);
    threadInto(source, n, code);
    return code;
}

namespace {
// The pools of the permanent code threaded so far, chained through their
// first word; static storage, so a root.
Object* permanentCodePools;
}  // namespace

Object* threadPermanentCode(const Object* source, int n)
{
    // The objects the code refers to go into a pool first (the source still
    // holds them meanwhile), so the code itself can be pointer-free: the
    // collector then never scans it. What the run loop later writes into
    // code operands, GlobalCells, the namespace holds anyway.
    int pointers = 0;
    for (int i = 0; i < n; i++) {
        if (source[i].isPointer()) pointers++;
    }
    Object* pool = allocateObjectArray(static_cast<size_t>(pointers) + 1);
    pool[0] = Object::fromPointer(permanentCodePools);
    for (int i = 0, j = 1; i < n; i++) {
        if (source[i].isPointer()) pool[j++] = source[i];
    }
    permanentCodePools = pool;
    auto* code = static_cast<Object*>(allocateAtomic(sizeof(Object) * (n > 0 ? n : 1)));
    threadInto(source, n, code);
    return code;
}

Object* freshReturnStub(int n)
{
    Object* stub = allocateCode(2);
    stub[0] = handlerOf(Op::RETURN);
    stub[1] = Object::makeFixnum(n);
    return stub;
}

Object topLevelClosure(VM* vm)
{
    static Object top = Object();
    if (top == Object()) {
        top = newBuiltinClosure(nullptr, 0, 0, vm->outerSourceInfo);
    }
    return top;
}

Object makeBuiltinClosure(VM*, Object* body, int size, int maxStack, Object sourceInfo)
{
    return newBuiltinClosure(body, size, maxStack, sourceInfo);
}

// --- Top-level runs ----------------------------------------------------------------

Object VM::runCode(const Object* code, int n, bool permanent)
{
    Object top = topLevelClosure(this);
    Object* threaded = permanent ? threadPermanentCode(code, n) : threadCode(code, n);
    top.toClosure()->body = threaded;
    ac = dc = cl = top;
    fp = nullptr;
    ensureStack(stackBoundOfCode(n));
    return dispatchLoop(this, threaded, 0, false);
}

Object VM::runCodeVector(Object vector, bool permanent)
{
    Vector* v = vector.toVector();
    return runCode(v->data(), v->length(), permanent);
}

// Runs prepared words in the top-level closure, keeping the caller's
// registers (sp/fp as offsets: the stack may move meanwhile).
static Object runPrepared(VM* vm, Object* code, int n)
{
    RegisterSnapshot saved(vm);
    Object top = topLevelClosure(vm);
    vm->ac = vm->dc = vm->cl = top;
    vm->fp = nullptr;
    vm->ensureStack(stackBoundOfCode(n));
    Object result = VM::dispatchLoop(vm, code, 0, false);
    saved.restore(vm);
    return result;
}

// [FRAME off, (CONSTANT a, PUSH)*, CONSTANT proc, CALL n, HALT]
static Object callWithArguments(VM* vm, Object proc, int n, const Object* args)
{
    const int length = 3 * n + 7;
    Object* code = allocateCode(length);
    int i = 0;
    code[i++] = handlerOf(Op::FRAME);
    code[i++] = Object::makeFixnum(length - 2);  // to the final HALT
    for (int k = 0; k < n; k++) {
        code[i++] = handlerOf(Op::CONSTANT);
        code[i++] = args[k];
        code[i++] = handlerOf(Op::PUSH);
    }
    code[i++] = handlerOf(Op::CONSTANT);
    code[i++] = proc;
    code[i++] = handlerOf(Op::CALL);
    code[i++] = Object::makeFixnum(n);
    code[i++] = handlerOf(Op::HALT);
    return runPrepared(vm, code, length);
}

Object VM::callWith0(Object proc) { return callWithArguments(this, proc, 0, nullptr); }

Object VM::callWith1(Object proc, Object arg) { return callWithArguments(this, proc, 1, &arg); }

Object VM::callWith2Guarded(Object proc, Object x, Object y)
{
    KELP_ESCAPE_SITE(this, site);
    const Object args[2] = {x, y};
    return callWithArguments(this, proc, 2, args);
}

Object VM::callWith3(Object proc, Object x, Object y, Object z)
{
    const Object args[3] = {x, y, z};
    return callWithArguments(this, proc, 3, args);
}

Object VM::callGlobalWith1(Object symbol, Object arg)
{
    // REFER_GLOBAL resolves its operand in this fresh copy only, so every
    // call sees the symbol's current value.
    Object* code = allocateCode(10);
    code[0] = handlerOf(Op::FRAME);
    code[1] = Object::makeFixnum(8);
    code[2] = handlerOf(Op::CONSTANT);
    code[3] = arg;
    code[4] = handlerOf(Op::PUSH);
    code[5] = handlerOf(Op::REFER_GLOBAL);
    code[6] = symbol;
    code[7] = handlerOf(Op::CALL);
    code[8] = Object::makeFixnum(1);
    code[9] = handlerOf(Op::HALT);
    return runPrepared(this, code, 10);
}

Object VM::compileExpression(Object expr)
{
    static Object compile = Object();
    if (compile == Object()) compile = vmIntern("compile");
    return callGlobalWith1(compile, expr);
}

Object VM::compileWithoutHalt(Object expr)
{
    static Object compile = Object();
    if (compile == Object()) compile = vmIntern("compile-w/o-halt");
    return callGlobalWith1(compile, expr);
}

Object VM::vmApply(Object codeList, Object argList)
{
    if (!codeList.isList()) {
        return raiseWrongArgumentType(this, "vm-apply", "instruction list", codeList, EmptyList);
    }
    int n = 0;
    for (Object p = codeList; p.isPair(); p = p.cdr()) n++;
    // [FRAME n+5, CONSTANT argList, PUSH, code..., APPLY, HALT]
    const int length = n + 7;
    Object* source = allocateCode(length);
    int i = 0;
    source[i++] = instructionWord(Op::FRAME);
    source[i++] = Object::makeFixnum(n + 5);
    source[i++] = instructionWord(Op::CONSTANT);
    source[i++] = UnspecifiedValue;  // the argument list, stored after threading
    source[i++] = instructionWord(Op::PUSH);
    for (Object p = codeList; p.isPair(); p = p.cdr()) source[i++] = p.car();
    source[i++] = instructionWord(Op::APPLY);
    source[i++] = instructionWord(Op::HALT);
    if (!checkCode(this, "vm-apply", source + 5, n)) return UnspecifiedValue;
    Object* code = threadCode(source, length);
    code[3] = argList;

    static Object own = Object();
    if (own == Object()) own = newBuiltinClosure(nullptr, 0, 1, outerSourceInfo);
    own.toClosure()->body = code;

    RegisterSnapshot saved(this);
    dc = cl = own;
    ensureStack(stackBoundOfCode(length));
    Object result = dispatchLoop(this, code, 0, false);
    saved.restore(this);
    return result;
}

// --- Scheduled calls ---------------------------------------------------------------

// (apply proc a1 ... ak list) as a tail call: the builtin's argument words
// become proc's arguments (a1 ... ak move down over proc, the list's
// elements follow), and proc returns through the frame below them, the
// one the builtin's return stub would have returned through. So a loop
// through apply runs in constant space, and nothing is allocated.
void VM::scheduleApply(int builtinArgc)
{
    Object* argv = sp - builtinArgc;
    const Object proc = argv[0];
    const Object argList = argv[builtinArgc - 1];
    int n = 0;
    for (Object p = argList; p.isPair(); p = p.cdr()) n++;
    for (int i = 1; i < builtinArgc - 1; i++) argv[i - 1] = argv[i];
    sp = argv + builtinArgc - 2;
    ensureStack(n + RunSlack);
    for (Object p = argList; p.isPair(); p = p.cdr()) *sp++ = p.car();
    // The CALL runs as soon as the builtin has returned, before any other
    // code could rewrite the shared stub; the callee never returns into it.
    static Object* stub = nullptr;
    if (!stub) {
        stub = allocateCode(3);
        stub[0] = handlerOf(Op::CALL);
        stub[2] = handlerOf(Op::HALT);
    }
    stub[1] = Object::makeFixnum(builtinArgc - 2 + n);
    pc = stub;
    ac = proc;
}

Object VM::scheduleCallWith0(Object proc)
{
    pushFrameForScheduledCall(this, 0);
    Object* code = allocateCode(7);
    code[0] = handlerOf(Op::CONSTANT);
    code[1] = proc;
    code[2] = handlerOf(Op::CALL);
    code[3] = Object::makeFixnum(0);
    code[4] = handlerOf(Op::RETURN);
    code[5] = Object::makeFixnum(0);
    code[6] = handlerOf(Op::HALT);
    pc = code;
    return ac;
}

Object VM::scheduleCallWith1(Object proc, Object arg)
{
    pushFrameForScheduledCall(this, 1);
    Object* code = allocateCode(10);
    code[0] = handlerOf(Op::CONSTANT);
    code[1] = arg;
    code[2] = handlerOf(Op::PUSH);
    code[3] = handlerOf(Op::CONSTANT);
    code[4] = proc;
    code[5] = handlerOf(Op::CALL);
    code[6] = Object::makeFixnum(1);
    code[7] = handlerOf(Op::RETURN);
    code[8] = Object::makeFixnum(0);
    code[9] = handlerOf(Op::HALT);
    pc = code;
    return ac;
}

Object VM::scheduleEvalCompiled(Object codeVector)
{
    Vector* v = codeVector.toVector();
    const int n = v->length();
    Object* source = allocateCode(n + 2);
    std::memcpy(source, v->data(), sizeof(Object) * n);
    source[n] = instructionWord(Op::RETURN);
    source[n + 1] = Object::makeFixnum(0);
    if (!checkCode(this, "eval-compiled", source, n)) return ac;
    Object* code = threadCode(source, n + 2);
    // Top-level code carries no maximum stack of its own: give the closure
    // the bound of its straight-line code, so its call grows the stack.
    Object closure = makeBuiltinClosure(this, code, n + 2, stackBoundOfCode(n + 2), FalseValue);
    return scheduleCallWith0(closure);
}

Object VM::scheduleEval(Object expr)
{
    Object code = compileWithoutHalt(expr);
    if (!code.isVector()) {
        return raiseAssertionViolation(this, "eval", "compiler returned no code vector", cons(code, EmptyList));
    }
    return scheduleEvalCompiled(code);
}

}  // namespace scheme
