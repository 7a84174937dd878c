// The run loop: one routine holding a handler per instruction, moving from
// handler to handler by direct threading (labels-as-values). No decoding
// and no bounds check per instruction: a handler reads its operands at pc,
// and dispatch is a load and an indirect jump.
//
// The registers live in locals while code runs. Before anything that can
// allocate-and-inspect registers, call out (builtins, raisers, stack
// growth) or escape, SAVE() writes them to the VM; LOAD() reads them back,
// since the callee may have scheduled a call (moved pc/sp) or grown the
// stack (moved sp/fp/stackBase). The collector scans the stack only up to
// the VM's sp, so every allocation is preceded by KEEP_SP() (or SAVE()):
// words pushed since the last write-back would otherwise go unseen.
//
// Errors inside an instruction go through a raiser, which schedules a call
// of `raise` by pushing a frame and redirecting the VM's pc; the handler
// then dispatches as usual and the next instruction is that call.
//
// setjmp lives in dispatchLoop, a small wrapper, not here: a function that
// calls setjmp loses its register allocation.
#include <gc/gc.h>

#include <cstdio>
#include <cstring>

#include "core/Raise.h"
#include "core/EntryFastPaths.h"
#include "core/RunLoopSupport.h"
#include "core/StackMemory.h"
#include "core/VMNeighbours.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "io/Port.h"

namespace scheme {

namespace {

enum class Mode { Start, Resume, Table };

// Words every call keeps free beyond a closure's maximum stack, for the
// frame a raiser pushes and an empty rest list.
constexpr int CallSlack = 16;
// Sizes beyond this are refused by MAKE_VECTOR (1 GiB of elements).
constexpr int64_t MaxVectorLength = int64_t(1) << 27;

Object list2(Object a, Object b) { return cons(a, cons(b, EmptyList)); }
Object list1(Object a) { return cons(a, EmptyList); }

bool isProcedure(Object o)
{
    return o.isClosure() || o.isSubr() || o.isRegexp() || o.isRegMatch() || o.isCallable();
}

// The byte offset of the word whose index is the fixnum w.
inline intptr_t wordOffset(Object w) { return static_cast<intptr_t>(w.raw()) * 2 - 2; }

// The copies of SHIFT, SHIFTJ and SHIFT_CALL: the top m words moved down by
// n, lowest first (the ranges may overlap).
inline void shiftDown(Object* sp, int m, int n)
{
    Object* to = sp - m - n;
    const Object* from = sp - m;
    switch (m) {
    case 3: to[0] = from[0]; to[1] = from[1]; to[2] = from[2]; return;
    case 2: to[0] = from[0]; to[1] = from[1]; return;
    case 1: to[0] = from[0]; return;
    case 0: return;
    default:
        for (int i = 0; i < m; i++) to[i] = from[i];
    }
}

// The answer of an inlined builtin (see Subr) for these arguments, or
// Object() when the builtin itself must run (anything it would refuse).
inline Object inlineBuiltinCall(InlineBuiltin kind, int argc, const Object* argv)
{
    switch (kind) {
    case InlineBuiltin::CharEqual:
        if (argc == 2 && argv[0].isChar() && argv[1].isChar()) return makeBoolean(argv[0] == argv[1]);
        break;
    case InlineBuiltin::EofObjectP:
        if (argc == 1) return makeBoolean(argv[0] == EofObject);
        break;
    case InlineBuiltin::StringRef:
        if (argc == 2 && argv[0].isString() && argv[1].isFixnum()) {
            const CodePointString& text = argv[0].toString()->data();
            const int64_t i = argv[1].toFixnum();
            if (i >= 0 && static_cast<uint64_t>(i) < text.size()) return Object::makeChar(text[static_cast<size_t>(i)]);
        }
        break;
    case InlineBuiltin::StringLength:
        if (argc == 1 && argv[0].isString()) return Object::makeFixnum(static_cast<int64_t>(argv[0].toString()->length()));
        break;
    case InlineBuiltin::CharToInteger:
        if (argc == 1 && argv[0].isChar()) return Object::makeFixnum(argv[0].toChar());
        break;
    case InlineBuiltin::None:
        break;
    }
    return Object();
}

// The low bit is set in fixnum words only.
inline bool bothFixnums(Object a, Object b) { return (a.raw() & b.raw() & 1) != 0; }

// Sum and difference of two fixnums on their tagged words: a fixnum word is
// n * 4 + 1, a 32-bit value, and the result leaves the fixnum range exactly
// when it leaves the 32-bit range.
inline bool addFixnums(Object a, Object b, Object* result)
{
    int32_t r;
    if (__builtin_add_overflow(static_cast<int32_t>(a.raw()), static_cast<int32_t>(b.raw() - 1), &r)) return false;
    *result = Object(static_cast<word>(static_cast<int64_t>(r)));
    return true;
}

inline bool subtractFixnums(Object a, Object b, Object* result)
{
    int32_t r;
    if (__builtin_sub_overflow(static_cast<int32_t>(a.raw()), static_cast<int32_t>(b.raw() - 1), &r)) return false;
    *result = Object(static_cast<word>(static_cast<int64_t>(r)));
    return true;
}

// a plus the element k of the vector v, all fixnums and k in range.
inline bool addElement(Object a, Object v, Object k, Object* result)
{
    if (!v.isVector() || !k.isFixnum() ||
        static_cast<uint64_t>(k.toFixnum()) >= static_cast<uint64_t>(v.toVector()->length())) {
        return false;
    }
    const Object e = v.toVector()->data()[k.toFixnum()];
    return bothFixnums(a, e) && addFixnums(a, e, result);
}

enum class Cmp { Lt, Le, Gt, Ge, Eq };

template <class T>
inline int ordered(Cmp c, T a, T b)
{
    switch (c) {
    case Cmp::Lt: return a < b;
    case Cmp::Le: return a <= b;
    case Cmp::Gt: return a > b;
    case Cmp::Ge: return a >= b;
    case Cmp::Eq: return a == b;
    }
    return 0;
}

// 1 true, 0 false, -1 an operand of the wrong kind.
__attribute__((noinline)) int compareSlow(Cmp c, Object x, Object y)
{
    if (vmIsFlonum(x) && vmIsFlonum(y)) return ordered(c, vmFlonumValue(x), vmFlonumValue(y));
    if (c == Cmp::Eq) {
        // The branch form of = takes every number, complex ones included.
        if (!vmIsNumber(x) || !vmIsNumber(y)) return -1;
        return vmNumberEqual(x, y);
    }
    if (!vmIsReal(x) || !vmIsReal(y)) return -1;
    switch (c) {
    case Cmp::Lt: return vmNumberLt(x, y);
    case Cmp::Le: return vmNumberLe(x, y);
    case Cmp::Gt: return vmNumberGt(x, y);
    case Cmp::Ge: return vmNumberGe(x, y);
    case Cmp::Eq: break;
    }
    return 0;
}

// Same tag bits, so the tagged words order as the values do.
inline int compareFixnums(Cmp c, Object x, Object y)
{
    return ordered(c, static_cast<intptr_t>(x.raw()), static_cast<intptr_t>(y.raw()));
}

const char* cmpWho(Cmp c)
{
    switch (c) {
    case Cmp::Lt: return "<";
    case Cmp::Le: return "<=";
    case Cmp::Gt: return ">";
    case Cmp::Ge: return ">=";
    case Cmp::Eq: return "==";
    }
    return "";
}

// The value form of = names itself as the builtin does; the branch form
// keeps "==".
const char* valueWho(Cmp c) { return c == Cmp::Eq ? "=" : cmpWho(c); }

// Value forms: FalseValue result of the generic operation means "not a
// number"; the caller raises.
__attribute__((noinline)) Object addSlow(Object x, Object y) { return vmNumberAdd(x, y); }
__attribute__((noinline)) Object subSlow(Object x, Object y) { return vmNumberSub(x, y); }

__attribute__((noinline)) Object mulSlow(Object x, Object y)
{
    if (vmIsFlonum(x)) {
        if (vmIsFlonum(y)) return vmMakeFlonum(vmFlonumValue(x) * vmFlonumValue(y));
        if (vmIsReal(y)) return vmMakeFlonum(vmFlonumValue(x) * vmNumberToDouble(y));
    }
    return vmNumberMul(x, y);
}

// READ and READ_CHAR: arms the port-error site around the port call. The
// port is kept in a static rather than in a local, which a long jump may
// clobber (and pendingIoError is rewritten by the error itself).
Object portBeingRead = FalseValue;

__attribute__((noinline)) Object readArmed(VM* vm, bool oneChar)
{
    const char* who = oneChar ? "read-char" : "read";
    KELP_IO_ERROR_SITE(site) {
        return raisePendingIoError(vm, portBeingRead, who);
    }
    if (oneChar) return vmReadChar(portBeingRead);
    bool syntaxError = false;
    Object errorText = FalseValue;
    Object datum = vmReadDatum(portBeingRead, &syntaxError, &errorText);
    site.disarm();
    if (syntaxError) return raiseLexicalViolation(vm, vmMakeString("read"), errorText, EmptyList);
    return datum;
}

__attribute__((noinline)) Object readThroughPort(VM* vm, Object portArgument, bool oneChar)
{
    const Object port = portArgument == EmptyList ? vm->inPort : portArgument;
    if (oneChar) {
        const Object c = vmQuickReadChar(port);
        if (c != Object()) return c;
    }
    if (!vmIsTextualInputPort(port)) {
        return raiseAssertionViolation(vm, oneChar ? "read-char" : "read", "textual input port required",
                                       list1(portArgument));
    }
    if (vmIsClosedPort(port)) return raiseIoPortClosed(vm, port, vmMakeString(oneChar ? "read-char" : "read"));
    const Object outer = portBeingRead;  // a custom port may read in turn
    portBeingRead = port;
    Object result = readArmed(vm, oneChar);
    portBeingRead = outer;
    return result;
}

__attribute__((noinline)) void reportBadReturn(Object cl)
{
    Object s = vmFormat("proc = ~a\n", list1(cl));
    if (s == FalseValue) {
        std::fputs("proc = #<object>\n", stderr);
    } else {
        vmWriteToStderr(s);
    }
    std::fflush(stderr);
}

// ASSIGN_LOCAL and ASSIGN_FREE on a word that is not a box: a builtin's
// name, or code that was not made by the compiler.
__attribute__((noinline)) Object raiseAssignmentWithoutBox(VM* vm, Object slot)
{
    if (slot.isSubr()) {
        return raiseAssertionViolation(vm, "set!", "builtin cannot be assigned", list1(builtinProcedureName(slot)));
    }
    return raiseAssertionViolation(vm, "VM", "box required", list1(slot));
}

int listLengthOrMinus(Object list)
{
    if (!list.isPointer()) return 0;
    int n = 0;
    Object p = list;
    while (p.isPair()) {
        n++;
        p = p.cdr();
    }
    return p == EmptyList ? n : -1;
}

}  // namespace

static Object runLoop(VM* vm, Object* code, Mode mode, RunLevel* level);

namespace {
const FusedForm* fusedFormTable;
int fusedFormCount;
EntryForm* entryFormTable;
int entryFormCount;
const Object* shiftjLoopHandlerTable;
Object addPushLoopHandlerValues[4];
const Object (*stepLoopHandlerTable)[4];
Object vectorLengthTestHandler;
const Object (*twoStepHandlerTable)[5];
}  // namespace

Object twoStepLoopHandler(LoopStep first, LoopStep second)
{
    VM::labelTable();
    if (second == LoopStep::Local) return Object();
    return twoStepHandlerTable[static_cast<int>(first)][static_cast<int>(second)];
}

Object localIsVectorLengthHandler()
{
    VM::labelTable();
    return vectorLengthTestHandler;
}

Object addPushLoopHandler(int loopVariables)
{
    VM::labelTable();
    return loopVariables >= 1 && loopVariables <= 3 ? addPushLoopHandlerValues[loopVariables] : Object();
}

Object stepLoopHandler(StepLoop kind, int loopVariables)
{
    VM::labelTable();
    return loopVariables >= 1 && loopVariables <= 3 ? stepLoopHandlerTable[static_cast<int>(kind)][loopVariables]
                                                    : Object();
}

Object shiftjLoopHandler(int loopVariables)
{
    VM::labelTable();
    return loopVariables >= 1 && loopVariables <= 3 ? shiftjLoopHandlerTable[loopVariables] : Object();
}

EntryForm* entryForms(int* count)
{
    VM::labelTable();
    *count = entryFormCount;
    return entryFormTable;
}

const FusedForm* fusedForms(int* count)
{
    VM::labelTable();  // builds both tables
    *count = fusedFormCount;
    return fusedFormTable;
}

const Object* VM::labelTable()
{
    static const Object* table = reinterpret_cast<const Object*>(runLoop(nullptr, nullptr, Mode::Table, nullptr).raw());
    return table;
}

Object VM::dispatchLoop(VM* vm, Object* code, word, bool labelTableFlag)
{
    if (labelTableFlag) return Object(reinterpret_cast<word>(labelTable()));
    if (static_cast<const char*>(__builtin_frame_address(0)) < nativeStackFloor()) {
        // Native code calling Scheme calling native code ...: the native
        // stack would run out before the VM's.
        vm->throwNativeStackOverflow();
    }
    RunLevel level;
    level.previous = vm->runTop;
    level.depth = level.previous ? level.previous->depth + 1 : 0;
    level.serial = ++vm->runSerial;
    level.escapeTopAtEntry = vm->escapeTop;
    level.ioTopAtEntry = currentIoErrorSite();
    level.loadPortsAtEntry = vm->loadPorts;
    vm->runTop = &level;
    Mode mode = Mode::Start;
    if (setjmp(level.buffer) != 0) {
        // A continuation of this run was invoked in a deeper one: the native
        // frames in between are gone, and so are the sites they armed.
        vm->runTop = &level;
        vm->escapeTop = level.escapeTopAtEntry;
        resetIoErrorSites(level.ioTopAtEntry);
        vm->closeLoadPortsAbove(level.loadPortsAtEntry);
        mode = Mode::Resume;
    }
    Object result = runLoop(vm, code, mode, &level);
    vm->runTop = level.previous;
    return result;
}

// The SLP vectorizer packs register pairs into vector registers across the
// dispatch points, after which GCC merges every dispatch into one shared
// indirect jump; without it each handler ends in its own jump.
__attribute__((optimize("no-tree-slp-vectorize"))) static Object runLoop(VM* vm, Object* code, Mode mode,
                                                                          RunLevel* level)
{
    static void* const handlers[InstructionCount] = {
#define OP(name, operands) &&L_##name,
#include "core/InstructionList.h"
#undef OP
    };
// A handler's address as a code word.
#define HANDLER_WORD(label) Object(reinterpret_cast<word>(&&label))
    static Object table[LabelTableSize];
    static Object applyStub[3];
    static const FusedForm fused[] = {
        {Op::SHIFTJ, Op::LOCAL_JMP, HANDLER_WORD(F_SHIFTJ_LOCAL_JMP)},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F_REFER_LOCAL_PUSH_REFER_LOCAL)},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL_PUSH, HANDLER_WORD(F_REFER_LOCAL_PUSH_REFER_LOCAL_PUSH)},
        {Op::REFER_LOCAL, Op::CAR_PUSH, HANDLER_WORD(F_REFER_LOCAL_CAR_PUSH)},
        {Op::REFER_LOCAL, Op::CDR_PUSH, HANDLER_WORD(F_REFER_LOCAL_CDR_PUSH)},
        {Op::REFER_LOCAL, Op::VECTOR_REF, HANDLER_WORD(F_REFER_LOCAL_VECTOR_REF)},
        {Op::REFER_LOCAL, Op::RETURN, HANDLER_WORD(F_REFER_LOCAL_RETURN)},
        {Op::REFER_LOCAL_PUSH_CONSTANT, Op::NUMBER_ADD_PUSH,
         HANDLER_WORD(F_REFER_LOCAL_PUSH_CONSTANT_NUMBER_ADD_PUSH)},
        {Op::REFER_LOCAL_PUSH_CONSTANT, Op::NUMBER_SUB_PUSH,
         HANDLER_WORD(F_REFER_LOCAL_PUSH_CONSTANT_NUMBER_SUB_PUSH)},
        {Op::VECTOR_REF, Op::PUSH, HANDLER_WORD(F_VECTOR_REF_PUSH)},
        {Op::NUMBER_ADD, Op::RETURN, HANDLER_WORD(F_NUMBER_ADD_RETURN)},
        {Op::NUMBER_EQUAL, Op::NOT_TEST, HANDLER_WORD(F_NUMBER_EQUAL_NOT_TEST)},
        {Op::REFER_FREE, Op::INDIRECT, HANDLER_WORD(F_REFER_FREE_INDIRECT)},
        {Op::REFER_LOCAL, Op::INDIRECT, HANDLER_WORD(F_REFER_LOCAL_INDIRECT)},
        {Op::REFER_LOCAL, Op::NUMBER_ADD, HANDLER_WORD(F_REFER_LOCAL_NUMBER_ADD)},
        {Op::REFER_LOCAL, Op::NUMBER_SUB, HANDLER_WORD(F_REFER_LOCAL_NUMBER_SUB)},
        {Op::SHIFT, Op::LOCAL_CALL, HANDLER_WORD(F_SHIFT_LOCAL_CALL)},
        {Op::VECTOR_LENGTH, Op::BRANCH_NOT_NUMBER_EQUAL, HANDLER_WORD(F_VECTOR_LENGTH_BRANCH_NOT_NUMBER_EQUAL)},
        {Op::PUSH, Op::REFER_LOCAL_BRANCH_NOT_LT, HANDLER_WORD(F_PUSH_REFER_LOCAL_BRANCH_NOT_LT)},
        {Op::REFER_GLOBAL, Op::SHIFT_CALL, HANDLER_WORD(F_REFER_GLOBAL_SHIFT_CALL)},
        {Op::REFER_LOCAL_PUSH, Op::REFER_FREE_PUSH, HANDLER_WORD(F_REFER_LOCAL_PUSH_REFER_FREE_PUSH)},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL_BRANCH_NOT_LT,
         HANDLER_WORD(F_REFER_LOCAL_PUSH_REFER_LOCAL_BRANCH_NOT_LT)},
        // Three instructions.
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_BRANCH_NOT_LT),
         Op::BRANCH_NOT_LT},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_BRANCH_NOT_LE),
         Op::BRANCH_NOT_LE},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_BRANCH_NOT_GT),
         Op::BRANCH_NOT_GT},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_BRANCH_NOT_GE),
         Op::BRANCH_NOT_GE},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_BRANCH_NOT_NUMBER_EQUAL),
         Op::BRANCH_NOT_NUMBER_EQUAL},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_NUMBER_ADD_PUSH),
         Op::NUMBER_ADD_PUSH},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_CAR_PUSH), Op::CAR_PUSH},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_CDR_PUSH), Op::CDR_PUSH},
        {Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_LOCALS_VECTOR_REF),
         Op::VECTOR_REF},
        {Op::REFER_LOCAL_PUSH_CONSTANT, Op::NUMBER_ADD, HANDLER_WORD(F3_LOCAL_PLUS_CONSTANT_RETURN),
         Op::RETURN},
        {Op::REFER_LOCAL_PUSH_CONSTANT, Op::NUMBER_SUB, HANDLER_WORD(F3_LOCAL_MINUS_CONSTANT_RETURN),
         Op::RETURN},
        {Op::REFER_LOCAL, Op::NULL_P, HANDLER_WORD(F3_LOCAL_NOT_NULL_TEST), Op::NOT_TEST},
        {Op::REFER_LOCAL, Op::PAIR_P, HANDLER_WORD(F3_LOCAL_PAIR_TEST), Op::TEST},
        {Op::PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_PUSH_LOCAL_VECTOR_REF), Op::VECTOR_REF},
        {Op::REFER_LOCAL_PUSH, Op::REFER_FREE, HANDLER_WORD(F3_LOCAL_FREE_BRANCH_NOT_LT),
         Op::BRANCH_NOT_LT},
        {Op::REFER_LOCAL_PUSH, Op::REFER_FREE, HANDLER_WORD(F3_LOCAL_FREE_BRANCH_NOT_LE),
         Op::BRANCH_NOT_LE},
        {Op::REFER_LOCAL_PUSH, Op::REFER_FREE, HANDLER_WORD(F3_LOCAL_FREE_BRANCH_NOT_GT),
         Op::BRANCH_NOT_GT},
        {Op::REFER_LOCAL_PUSH, Op::REFER_FREE, HANDLER_WORD(F3_LOCAL_FREE_BRANCH_NOT_GE),
         Op::BRANCH_NOT_GE},
        {Op::REFER_LOCAL_PUSH, Op::REFER_FREE, HANDLER_WORD(F3_LOCAL_FREE_BRANCH_NOT_NUMBER_EQUAL),
         Op::BRANCH_NOT_NUMBER_EQUAL},
        {Op::PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_PUSH_LOCAL_BRANCH_NOT_LT), Op::BRANCH_NOT_LT},
        {Op::PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_PUSH_LOCAL_BRANCH_NOT_LE), Op::BRANCH_NOT_LE},
        {Op::PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_PUSH_LOCAL_BRANCH_NOT_GT), Op::BRANCH_NOT_GT},
        {Op::PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_PUSH_LOCAL_BRANCH_NOT_GE), Op::BRANCH_NOT_GE},
        {Op::PUSH, Op::REFER_LOCAL, HANDLER_WORD(F3_PUSH_LOCAL_BRANCH_NOT_NUMBER_EQUAL),
         Op::BRANCH_NOT_NUMBER_EQUAL},
    };
    static EntryForm entries[] = {
        {"substring", 3, false, HANDLER_WORD(E_SUBSTRING), Object()},
        {"string->list", 2, true, HANDLER_WORD(E_STRING_TO_LIST), Object()},
        {"list->string", 1, false, HANDLER_WORD(E_LIST_TO_STRING), Object()},
        {"string-compare", 2, false, HANDLER_WORD(E_STRING_COMPARE), Object()},
        {"unicode/decode-integers", 1, false, HANDLER_WORD(E_DECODE_INTEGERS), Object()},
        {"string-upcase", 1, false, HANDLER_WORD(E_STRING_UPCASE), Object()},
        {"string-downcase", 1, false, HANDLER_WORD(E_STRING_DOWNCASE), Object()},
        {"string-foldcase", 1, false, HANDLER_WORD(E_STRING_FOLDCASE), Object()},
        {"char-upcase", 1, false, HANDLER_WORD(E_CHAR_UPCASE), Object()},
        {"char-downcase", 1, false, HANDLER_WORD(E_CHAR_DOWNCASE), Object()},
        {"char-foldcase", 1, false, HANDLER_WORD(E_CHAR_FOLDCASE), Object()},
        {"char-alphabetic?", 1, false, HANDLER_WORD(E_CHAR_ALPHABETIC_P), Object()},
    };
    static const Object shiftjLoopHandlers[4] = {
        Object(), HANDLER_WORD(F_SHIFTJ_1_LOCAL_JMP),
        HANDLER_WORD(F_SHIFTJ_2_LOCAL_JMP), HANDLER_WORD(F_SHIFTJ_3_LOCAL_JMP)};
    static bool built = false;
    if (!built) {
        addPushLoopHandlerValues[1] = HANDLER_WORD(F_NUMBER_ADD_PUSH_LOOP_1);
        addPushLoopHandlerValues[2] = HANDLER_WORD(F_NUMBER_ADD_PUSH_LOOP_2);
        addPushLoopHandlerValues[3] = HANDLER_WORD(F_NUMBER_ADD_PUSH_LOOP_3);
        static const Object stepLoops[3][4] = {
            {Object(), HANDLER_WORD(F_LOCAL_PLUS_CONSTANT_LOOP_1),
             HANDLER_WORD(F_LOCAL_PLUS_CONSTANT_LOOP_2),
             HANDLER_WORD(F_LOCAL_PLUS_CONSTANT_LOOP_3)},
            {Object(), HANDLER_WORD(F_LOCAL_MINUS_CONSTANT_LOOP_1),
             HANDLER_WORD(F_LOCAL_MINUS_CONSTANT_LOOP_2),
             HANDLER_WORD(F_LOCAL_MINUS_CONSTANT_LOOP_3)},
            {Object(), HANDLER_WORD(F_LOCALS_PLUS_LOOP_1),
             HANDLER_WORD(F_LOCALS_PLUS_LOOP_2), HANDLER_WORD(F_LOCALS_PLUS_LOOP_3)},
        };
        stepLoopHandlerTable = stepLoops;
        static const Object twoSteps[6][5] = {
            {HANDLER_WORD(F_TWO_STEP_0_0), HANDLER_WORD(F_TWO_STEP_0_1), HANDLER_WORD(F_TWO_STEP_0_2), HANDLER_WORD(F_TWO_STEP_0_3), HANDLER_WORD(F_TWO_STEP_0_4)},
            {HANDLER_WORD(F_TWO_STEP_1_0), HANDLER_WORD(F_TWO_STEP_1_1), HANDLER_WORD(F_TWO_STEP_1_2), HANDLER_WORD(F_TWO_STEP_1_3), HANDLER_WORD(F_TWO_STEP_1_4)},
            {HANDLER_WORD(F_TWO_STEP_2_0), HANDLER_WORD(F_TWO_STEP_2_1), HANDLER_WORD(F_TWO_STEP_2_2), HANDLER_WORD(F_TWO_STEP_2_3), HANDLER_WORD(F_TWO_STEP_2_4)},
            {HANDLER_WORD(F_TWO_STEP_3_0), HANDLER_WORD(F_TWO_STEP_3_1), HANDLER_WORD(F_TWO_STEP_3_2), HANDLER_WORD(F_TWO_STEP_3_3), HANDLER_WORD(F_TWO_STEP_3_4)},
            {HANDLER_WORD(F_TWO_STEP_4_0), HANDLER_WORD(F_TWO_STEP_4_1), HANDLER_WORD(F_TWO_STEP_4_2), HANDLER_WORD(F_TWO_STEP_4_3), HANDLER_WORD(F_TWO_STEP_4_4)},
            {HANDLER_WORD(F_TWO_STEP_5_0), HANDLER_WORD(F_TWO_STEP_5_1), HANDLER_WORD(F_TWO_STEP_5_2), HANDLER_WORD(F_TWO_STEP_5_3), HANDLER_WORD(F_TWO_STEP_5_4)},
        };
        twoStepHandlerTable = twoSteps;
        vectorLengthTestHandler = HANDLER_WORD(F4_LOCAL_IS_VECTOR_LENGTH);
        shiftjLoopHandlerTable = shiftjLoopHandlers;
        entryFormTable = entries;
        entryFormCount = static_cast<int>(sizeof entries / sizeof entries[0]);
        fusedFormTable = fused;
        fusedFormCount = static_cast<int>(sizeof fused / sizeof fused[0]);
        for (Object& entry : table) entry = HANDLER_WORD(L_unknown);
        for (int op = 0; op < InstructionCount; op++) {
            table[(op << 5) | 0x0e] = Object(reinterpret_cast<word>(handlers[op]));
        }
        applyStub[0] = table[instructionWord(Op::CALL).raw()];
        applyStub[1] = Object::makeFixnum(0);
        applyStub[2] = table[instructionWord(Op::HALT).raw()];
        built = true;
    }
    if (mode == Mode::Table) return Object(reinterpret_cast<word>(table));

    const Object returnHandler = table[instructionWord(Op::RETURN).raw()];
    vm->returnStub[0] = returnHandler;
    vm->returnStub[1] = Object::makeFixnum(0);

    Object ac, dc, cl;
    Object *fp, *sp, *pc, *base, *stackEnd;
    int argc = 0;
    int returnCount = 0;
    Object x;

#define SAVE() (vm->ac = ac, vm->dc = dc, vm->cl = cl, vm->fp = fp, vm->sp = sp, vm->pc = pc)
#define LOAD()                                                                          \
    (ac = vm->ac, dc = vm->dc, cl = vm->cl, fp = vm->fp, sp = vm->sp, pc = vm->pc,      \
     base = vm->stackBase, stackEnd = vm->stackEnd)
#define NEXT goto* reinterpret_cast<void*>((pc++)->raw())
#define OPERAND (*pc++)
#define PUSH(v) (*sp++ = (v))
#define POP() (*--sp)
#define RAISE(call) \
    do {            \
        SAVE();     \
        call;       \
        LOAD();     \
    } while (0)
#define SET_ONE_VALUE() (vm->valuesCount = 1)
#define ENCODE_FP(f) ((f) ? Object::makeFixnum((f) - base) : Object::makeFixnum(-1))
#define DECODE_FP(w) ((w).toFixnum() < 0 ? nullptr : base + (w).toFixnum())
#define JUMP_BY(operandAddress) (pc = (operandAddress) + (operandAddress)->toFixnum())
#define KEEP_SP() (vm->sp = sp)
// The local or free variable at a fixnum index operand: a fixnum word is
// index * 4 + 1, so index * 8 is the word * 2 - 2, which the addressing
// mode computes without untagging.
#define LOCAL(indexWord) (*reinterpret_cast<Object*>(reinterpret_cast<char*>(fp) + wordOffset(indexWord)))
#define FREE(indexWord)                                                                     \
    (*reinterpret_cast<Object*>(reinterpret_cast<char*>(dc.toClosure()->free) + wordOffset(indexWord)))
// x against ac; the slow path may allocate (exact comparisons).
#define COMPARE(kind) \
    (x.isFixnum() && ac.isFixnum() ? compareFixnums(kind, x, ac) : (KEEP_SP(), compareSlow(kind, x, ac)))
// In the outermost run no native frame points into the stack, so the block
// may move without a copy.
#define GROW(need)                                      \
    do {                                                \
        SAVE();                                         \
        vm->expandStack(need, level->depth == 0);       \
        LOAD();                                         \
    } while (0)
// A failed call behaves as a procedure that raised: the raise's frame
// returns through a stub that pops the arguments (and, for a non-tail call,
// the frame), as the callee's own return would have.
#define RAISE_IN_CALL(call)              \
    do {                                 \
        KEEP_SP();                       \
        pc = freshReturnStub(argc);      \
        RAISE(call);                     \
    } while (0)

    LOAD();
    if (mode == Mode::Resume) {
        x = vm->pendingRestore;
        vm->pendingRestore = FalseValue;
        goto restore_stack;
    }
    pc = code;
    NEXT;

    // --- Entry, exit and control ----------------------------------------------
L_HALT:
    SAVE();
    return ac;

L_NOP:
    NEXT;

L_STOP:
    SAVE();
    std::fputs("STOP for debug\n", stderr);
    vm->exitWithStatus(-1);

L_COMPILE_ERROR: {
    Object who = OPERAND;
    Object message = OPERAND;
    Object irritants = OPERAND;
    RAISE(raiseAssertionViolation(vm, who, message, irritants));
    NEXT;
}

L_UNFIXED_JUMP:
    pc++;
    RAISE(raiseAssertionViolation(vm, "UNFIXED_JUMP", "bug of VM", EmptyList));
    NEXT;

L_unknown:
    RAISE(raiseAssertionViolation(vm, "VM", "unknown instruction, bug of VM", EmptyList));
    NEXT;

L_LOCAL_JMP:
    JUMP_BY(pc);
    NEXT;

    // --- Frames --------------------------------------------------------------------
L_PUSH_FRAME:
    PUSH(ac);
    // fall through
L_FRAME: {
    Object* operand = pc++;
    PUSH(Object(reinterpret_cast<word>(operand + operand->toFixnum())));
    PUSH(dc);
    PUSH(cl);
    PUSH(ENCODE_FP(fp));
    NEXT;
}

L_RETURN:
    returnCount = static_cast<int>(OPERAND.toFixnum());
return_common:
    sp -= returnCount;
    fp = DECODE_FP(sp[-1]);
    cl = sp[-2];
    dc = sp[-3];
    pc = reinterpret_cast<Object*>(sp[-4].raw());
    sp -= 4;
    if (!cl.isClosure() && !isProcedure(cl)) {
        KEEP_SP();
        reportBadReturn(cl);
    }
    NEXT;

L_PUSH_ENTER:
    PUSH(ac);
    // fall through
L_ENTER:
    fp = sp - OPERAND.toFixnum();
    NEXT;

L_LET_FRAME: {
    const int need = static_cast<int>(OPERAND.toFixnum());
    if (sp + need + CallSlack >= stackEnd) GROW(need + CallSlack);
    PUSH(dc);
    PUSH(ENCODE_FP(fp));
    NEXT;
}

L_LEAVE:
    sp -= OPERAND.toFixnum();
    x = POP();
    fp = DECODE_FP(x);
    dc = POP();
    NEXT;

L_REDUCE:
    sp = fp + OPERAND.toFixnum();
    NEXT;

L_SHIFT: {
    const int m = static_cast<int>(OPERAND.toFixnum());
    const int n = static_cast<int>(OPERAND.toFixnum());
    shiftDown(sp, m, n);
    sp -= n;
    NEXT;
}

L_SHIFTJ: {
    const int m = static_cast<int>(OPERAND.toFixnum());
    const int n = static_cast<int>(OPERAND.toFixnum());
    int k = static_cast<int>(OPERAND.toFixnum());
    shiftDown(sp, m, n);
    sp -= n;
    fp = sp - m;
    while (k-- > 0) dc = dc.toClosure()->previousDisplay();
    NEXT;
}

    // --- Closures --------------------------------------------------------------------
L_CLOSURE: {
    KEEP_SP();
    Object* sizeOperand = pc;
    const int size = static_cast<int>(sizeOperand[0].toFixnum());
    const int nfree = static_cast<int>(sizeOperand[3].toFixnum());
    ac = makeClosureObject(nfree);
    Closure* c = ac.toClosure();
    c->body = sizeOperand + 6;
    c->size = size;
    c->required = static_cast<int32_t>(sizeOperand[1].toFixnum());
    c->optional = sizeOperand[2] != FalseValue;
    c->maxStack = static_cast<int32_t>(sizeOperand[4].toFixnum());
    c->sourceInfo = sizeOperand[5];
    for (int i = 0; i < nfree; i++) c->free[i] = sp[-(i + 1)];
    sp -= nfree;
    SET_ONE_VALUE();
    pc = sizeOperand + size;
    NEXT;
}

L_DISPLAY: {
    KEEP_SP();
    const int n = static_cast<int>(OPERAND.toFixnum());
    Object display = makeClosureObject(n);
    Closure* c = display.toClosure();
    c->sourceInfo = dc;  // its previous display
    for (int i = 0; i < n; i++) c->free[i] = sp[-(i + 1)];
    sp -= n;
    dc = display;
    NEXT;
}

    // --- Calls ------------------------------------------------------------------------
L_CALL:
    argc = static_cast<int>(OPERAND.toFixnum());
call_common:
    if (ac.isClosure()) {
        Closure* c = ac.toClosure();
        if (sp + c->maxStack + CallSlack >= stackEnd) GROW(c->maxStack + CallSlack);
        if (c->optional) {
            const int d = argc - c->required;
            if (d == -1) {
                PUSH(EmptyList);
            } else if (d < -1) {
                RAISE_IN_CALL(raiseWrongArgumentCount(vm, closureSourceInfoString(ac), c->required, argc, EmptyList));
                NEXT;
            } else {
                KEEP_SP();
                Object rest = makeListFromStack(sp, d + 1);
                sp[-(d + 1)] = rest;
                sp -= d;
            }
        } else if (argc != c->required) {
            KEEP_SP();
            Object args = makeListFromStack(sp, argc);
            RAISE_IN_CALL(raiseWrongArgumentCount(vm, closureSourceInfoString(ac), c->required, argc, args));
            NEXT;
        }
        dc = cl = ac;
        fp = sp - c->required;
        pc = c->body;
        NEXT;
    }
    if (ac.isSubr()) {
        Subr* s = ac.toSubr();
        if (s->inlined != InlineBuiltin::None) {
            const Object r = inlineBuiltinCall(s->inlined, argc, sp - argc);
            if (r != Object()) {
                // As the builtin's return through its stub: the arguments
                // and the frame go.
                ac = r;
                returnCount = argc;
                goto return_common;
            }
        }
        const BuiltinFunction fn = s->function;
        cl = ac;
        s->returnStub[0] = returnHandler;
        s->returnStub[1] = Object::makeFixnum(argc);
        pc = s->returnStub;
        SAVE();
        if (fn == applyEx || fn == evalEx) {
            // They schedule a call and leave its procedure in ac.
            fn(vm, argc, sp - argc);
            LOAD();
        } else {
            Object result = fn(vm, argc, sp - argc);
            LOAD();
            ac = result;
        }
        // A nested run may have called this Subr with another count.
        s->returnStub[1] = Object::makeFixnum(argc);
        // A safe point: between instructions, no port operation under way.
        // Port destructors never run Scheme code, so the registers stay.
        if (__builtin_expect(portFinalizersPending || vm->retiredStackCount != 0, 0)) {
            SAVE();
            if (portFinalizersPending) runPendingPortFinalizers();
            // Back in the outermost run nothing points into old stacks.
            if (level->depth == 0) vm->releaseRetiredStacks();
        }
        if (pc == s->returnStub) {
            // Nothing was scheduled: the stub's RETURN, without dispatching to it.
            returnCount = argc;
            goto return_common;
        }
        NEXT;
    }
    if (ac.isCallable()) {
        Object* stub = vmCallableStub(ac);
        cl = ac;
        stub[0] = returnHandler;
        stub[1] = Object::makeFixnum(argc);
        pc = stub;
        SAVE();
        Object result = vmCallCallable(vm, ac, argc, sp - argc);
        LOAD();
        ac = result;
        stub[1] = Object::makeFixnum(argc);
        NEXT;
    }
    if (ac.isRegexp() || ac.isRegMatch()) {
        // Both take at most two arguments after the object and check the
        // count before anything else, so a longer call needs no copy.
        Object args[4];
        args[0] = ac;
        for (int i = 0; i < argc && i < 3; i++) args[i + 1] = sp[i - argc];
        const bool isMatch = ac.isRegMatch();
        KEEP_SP();
        Object* stub = freshReturnStub(argc);
        pc = stub;
        SAVE();
        Object result = isMatch ? vmApplyRegMatch(vm, argc + 1, args) : vmApplyRegexp(vm, argc + 1, args);
        LOAD();
        ac = result;
        if (isMatch && pc == stub) {
            returnCount = argc;
            goto return_common;
        }
        NEXT;
    }
    RAISE_IN_CALL(raiseAssertionViolation(vm, "apply", "invalid application", list1(ac)));
    NEXT;

L_REFER_LOCAL_CALL:
    ac = LOCAL(OPERAND);
    argc = static_cast<int>(OPERAND.toFixnum());
    goto call_common;

L_REFER_FREE_CALL:
    ac = FREE(OPERAND);
    argc = static_cast<int>(OPERAND.toFixnum());
    goto call_common;

L_REFER_GLOBAL_CALL: {
    Object* operand = pc;
    pc += 2;
    argc = static_cast<int>(operand[1].toFixnum());
    if (operand->isGlobalCell()) {
        ac = operand->toGlobalCell()->value;
        goto call_common;
    }
    Object cell = vm->lookupGlobalCell(*operand);
    if (cell == vm->lookupMissMarker) {
        RAISE_IN_CALL(raiseUndefinedViolation(vm, "eval", "unbound variable", list1(vmUngensymSymbol(*operand))));
        NEXT;
    }
    *operand = cell;
    ac = cell.toGlobalCell()->value;
    goto call_common;
}

L_SHIFT_CALL: {
    const int m = static_cast<int>(OPERAND.toFixnum());
    const int n = static_cast<int>(OPERAND.toFixnum());
    argc = static_cast<int>(OPERAND.toFixnum());
    shiftDown(sp, m, n);
    sp -= n;
    goto call_common;
}

L_LOCAL_CALL: {
    argc = static_cast<int>(OPERAND.toFixnum());
    // The compiler emits it for a known closure; other code gets the full call.
    if (__builtin_expect(!ac.isClosure(), 0)) goto call_common;
    Closure* c = ac.toClosure();
    if (sp + c->maxStack + CallSlack >= stackEnd) GROW(c->maxStack + CallSlack);
    dc = cl = ac;
    fp = sp - argc;
    pc = c->body;
    NEXT;
}

L_APPLY: {
    Object args = POP();
    if (args == EmptyList) {
        applyStub[1] = Object::makeFixnum(0);
        pc = applyStub;
        NEXT;
    }
    const int n = args.isPair() ? listLengthOrMinus(args) : -1;
    if (n < 0) {
        RAISE(raiseAssertionViolation(vm, "apply", "bug?", list1(ac)));
        NEXT;
    }
    if (sp + n + CallSlack >= stackEnd) GROW(n + CallSlack);
    for (Object p = args; p.isPair(); p = p.cdr()) PUSH(p.car());
    applyStub[1] = Object::makeFixnum(n);
    pc = applyStub;
    NEXT;
}

    // --- Continuations and multiple values ---------------------------------------------
L_MAKE_CONTINUATION: {
    KEEP_SP();
    // n words to drop on return; -1 - n for an escape-only continuation.
    Object n = OPERAND;
    const bool escape = n.toFixnum() < 0;
    if (escape) n = Object::makeFixnum(-1 - n.toFixnum());
    // Its seven code words follow the closure's fields in the same block,
    // then an escape's four words of return code.
    ac = makeClosureObject(0, escape ? 11 : 7);
    Closure* c = ac.toClosure();
    Object* body = c->free;
    Object saved;
    if (escape) {
        const int height = static_cast<int>(sp - base), dropped = static_cast<int>(n.toFixnum());
        claimEscapeFrame(base, height, dropped, body + 7);
        saved = makeEscapeStack(base, height, dropped);
    } else {
        saved = makeSavedStack(base, static_cast<int>(sp - base));
    }
    saved.toSavedStack()->runDepth = level->depth;
    saved.toSavedStack()->runSerial = level->serial;
    body[0] = table[instructionWord(Op::REFER_LOCAL).raw()];
    body[1] = Object::makeFixnum(0);
    body[2] = table[instructionWord(Op::CONTINUATION_VALUES).raw()];
    body[3] = table[instructionWord(Op::RESTORE_CONTINUATION).raw()];
    body[4] = saved;
    body[5] = returnHandler;
    body[6] = n;
    c->body = body;
    c->size = 7;
    c->required = 1;
    c->optional = true;
    c->maxStack = 1;
    c->sourceInfo = FalseValue;
    SET_ONE_VALUE();
    NEXT;
}

L_CONTINUATION_VALUES: {
    const int count = listLengthOrMinus(ac);
    if (count > vm->valuesCapacity + 1) {
        RAISE(raiseAssertionViolation(vm, "values", "too many values", list1(Object::makeFixnum(count))));
        NEXT;
    }
    if (count < 0) {
        vm->valuesCount = 1;  // never made: the list is a rest list
        NEXT;
    }
    vm->valuesCount = count;
    if (count >= 1) {
        Object p = ac;
        ac = p.car();
        int i = 0;
        for (p = p.cdr(); p.isPair(); p = p.cdr()) vm->valuesBuffer[i++] = p.car();
    }
    NEXT;
}

L_RESTORE_CONTINUATION: {
    x = OPERAND;
    SavedStack* s = x.toSavedStack();
    if (s->frameAt >= 0 && !isEscapeLive(s, base, sp)) {
        RAISE(raiseAssertionViolation(vm, "call/cc", "escape continuation invoked after its extent ended",
                                      EmptyList));
        NEXT;
    }
    const bool sameRun = s->runDepth == level->depth && (s->runSerial == level->serial || level->depth == 0);
    if (!sameRun) {
        RunLevel* target = level->previous;
        while (target && !(target->depth == s->runDepth && (target->serial == s->runSerial || target->depth == 0))) {
            target = target->previous;
        }
        if (!target) {
            RAISE(raiseAssertionViolation(vm, "call/cc",
                                          "continuation invoked after the native call that captured it returned",
                                          EmptyList));
            NEXT;
        }
        SAVE();
        vm->pendingRestore = x;
        std::longjmp(target->buffer, 1);
    }
}
restore_stack: {
    SavedStack* s = x.toSavedStack();
    if (s->frameAt >= 0) {
        // The frames up to the escape's are the live ones: nothing to copy.
        sp = base + s->count;
        NEXT;
    }
    if (base + s->count + CallSlack >= stackEnd) GROW(s->count + CallSlack);
    std::memcpy(base, s->words, sizeof(Object) * s->count);
    sp = base + s->count;
    NEXT;
}

L_VALUES: {
    const int n = static_cast<int>(OPERAND.toFixnum());
    if (n > vm->valuesCapacity + 1) {
        RAISE(raiseAssertionViolation(vm, "values", "too many values", list1(Object::makeFixnum(n))));
        NEXT;
    }
    vm->valuesCount = n;
    if (n == 0) {
        ac = UnspecifiedValue;
    } else if (n >= 2) {
        Object* first = sp - (n - 1);
        for (int j = 0; j < n - 2; j++) vm->valuesBuffer[j] = first[j + 1];
        vm->valuesBuffer[n - 2] = ac;
        ac = first[0];
        sp = first;
    }
    NEXT;
}

L_RECEIVE: {
    const int required = static_cast<int>(OPERAND.toFixnum());
    const bool rest = OPERAND.toFixnum() != 0;
    const int v = vm->valuesCount;
    if (v < required) {
        RAISE(raiseAssertionViolation(vm, "receive", "received fewer values than expected",
                                      list2(Object::makeFixnum(v), Object::makeFixnum(required))));
        NEXT;
    }
    if (!rest && v > required) {
        RAISE(raiseAssertionViolation(vm, "receive", "received more values than expected",
                                      list2(Object::makeFixnum(v), Object::makeFixnum(required))));
        NEXT;
    }
    if (sp + required + 1 + CallSlack >= stackEnd) GROW(required + 1 + CallSlack);
    if (required >= 1) PUSH(ac);
    for (int i = 0; i < required - 1; i++) PUSH(vm->valuesBuffer[i]);
    if (rest) {
        KEEP_SP();
        Object list = EmptyList;
        for (int k = v; k > required; k--) list = cons(k == 1 ? ac : vm->valuesBuffer[k - 2], list);
        PUSH(list);
    }
    SET_ONE_VALUE();
    NEXT;
}

    // --- Variables and constants --------------------------------------------------------
L_CONSTANT:
    ac = OPERAND;
    SET_ONE_VALUE();
    NEXT;

L_CONSTANT_PUSH:
    ac = OPERAND;
    PUSH(ac);
    SET_ONE_VALUE();
    NEXT;

L_PUSH_CONSTANT:
    PUSH(ac);
    ac = OPERAND;
    SET_ONE_VALUE();
    NEXT;

L_PUSH:
    PUSH(ac);
    NEXT;

L_UNDEF:
    ac = UnspecifiedValue;
    SET_ONE_VALUE();
    NEXT;

L_REFER_LOCAL:
    ac = LOCAL(OPERAND);
    SET_ONE_VALUE();
    NEXT;

L_REFER_LOCAL_PUSH:
    PUSH(LOCAL(OPERAND));
    NEXT;

L_REFER_LOCAL_PUSH_CONSTANT:
    PUSH(LOCAL(OPERAND));
    ac = OPERAND;
    SET_ONE_VALUE();
    NEXT;

L_REFER_FREE:
    ac = FREE(OPERAND);
    SET_ONE_VALUE();
    NEXT;

L_REFER_FREE_PUSH:
    PUSH(FREE(OPERAND));
    NEXT;

#define REFER_GLOBAL_BODY(andPush)                                                                  \
    {                                                                                               \
        Object* operand = pc++;                                                                     \
        if (operand->isGlobalCell()) {                                                              \
            ac = operand->toGlobalCell()->value;                                                    \
        } else {                                                                                    \
            Object cell = vm->lookupGlobalCell(*operand);                                           \
            if (cell == vm->lookupMissMarker) {                                                     \
                /* pushed before the raise's frame, as the instruction would */                     \
                if (andPush) PUSH(UnspecifiedValue);                                                \
                RAISE(raiseUndefinedViolation(vm, "eval", "unbound variable",                      \
                                              list1(vmUngensymSymbol(*operand))));                  \
                NEXT;                                                                               \
            }                                                                                       \
            *operand = cell;                                                                        \
            ac = cell.toGlobalCell()->value;                                                        \
        }                                                                                           \
        if (andPush) PUSH(ac);                                                                      \
        SET_ONE_VALUE();                                                                            \
        NEXT;                                                                                       \
    }

L_REFER_GLOBAL:
    REFER_GLOBAL_BODY(false)
L_REFER_GLOBAL_PUSH:
    REFER_GLOBAL_BODY(true)
#undef REFER_GLOBAL_BODY

L_BOX: {
    KEEP_SP();
    Object* slot = sp - (OPERAND.toFixnum() + 1);
    *slot = makeBox(*slot);
    NEXT;
}

L_INDIRECT:
    if (__builtin_expect(!ac.isBox(), 0)) {
        RAISE(raiseAssertionViolation(vm, "VM", "box required", list1(ac)));
        NEXT;
    }
    ac = ac.toBox()->value;
    SET_ONE_VALUE();
    NEXT;

L_ASSIGN_LOCAL:
    x = LOCAL(OPERAND);
    if (__builtin_expect(!x.isBox(), 0)) {
        RAISE(raiseAssignmentWithoutBox(vm, x));
        NEXT;
    }
    x.toBox()->value = ac;
    NEXT;

L_ASSIGN_FREE:
    // A builtin's name is a free variable of the top-level closure that
    // holds the Subr itself: builtins cannot be assigned.
    x = FREE(OPERAND);
    if (__builtin_expect(!x.isBox(), 0)) {
        RAISE(raiseAssignmentWithoutBox(vm, x));
        NEXT;
    }
    x.toBox()->value = ac;
    NEXT;

L_ASSIGN_GLOBAL: {
    Object* operand = pc++;
    if (operand->isGlobalCell()) {
        operand->toGlobalCell()->value = ac;
    } else if (vm->reservesBuiltinNames && isBuiltinName(*operand)) {
        // Inside a closure the compiler makes an assigned builtin name a
        // global, which no reference of the builtin would ever read.
        RAISE(raiseAssertionViolation(vm, "set!", "builtin cannot be assigned", list1(*operand)));
        NEXT;
    } else {
        SAVE();
        vm->defineGlobal(*operand, ac);  // defines an undefined global
        *operand = vm->lookupGlobalCell(*operand);
    }
    ac = UnspecifiedValue;
    SET_ONE_VALUE();
    NEXT;
}

L_DEFINE_GLOBAL: {
    Object symbol = OPERAND;
    if (symbol.isGlobalCell()) {
        symbol.toGlobalCell()->value = ac;
        NEXT;
    }
    if (vm->lookupGlobalCell(symbol) != vm->lookupMissMarker ||
        (vm->reservesBuiltinNames && isBuiltinName(symbol))) {
        RAISE(raiseError(vm, "define", "defined twice", list1(symbol)));
        NEXT;
    }
    SAVE();
    vm->defineGlobal(symbol, ac);
    NEXT;
}

    // --- Pairs and lists --------------------------------------------------------------------
#define PAIR_STEP(accessor, who)                                                    \
    if (!ac.isPair()) {                                                             \
        RAISE(raiseAssertionViolation(vm, who, "pair required", list1(ac)));        \
        NEXT;                                                                       \
    }                                                                               \
    ac = ac.accessor()

L_CAR:
    PAIR_STEP(car, "car");
    SET_ONE_VALUE();
    NEXT;
L_CDR:
    PAIR_STEP(cdr, "cdr");
    SET_ONE_VALUE();
    NEXT;
L_CAAR:
    PAIR_STEP(car, "caar");
    PAIR_STEP(car, "caar");
    SET_ONE_VALUE();
    NEXT;
L_CADR:
    PAIR_STEP(cdr, "cadr");
    PAIR_STEP(car, "cadr");
    SET_ONE_VALUE();
    NEXT;
L_CDAR:
    PAIR_STEP(car, "cdar");
    PAIR_STEP(cdr, "cdar");
    SET_ONE_VALUE();
    NEXT;
L_CDDR:
    PAIR_STEP(cdr, "cddr");
    PAIR_STEP(cdr, "cddr");
    SET_ONE_VALUE();
    NEXT;
// The fused _PUSH instructions push on their error paths too, before the
// raise's frame: a raise that returns finds the stack as the instruction
// would have left it.
L_CAR_PUSH:
    if (!ac.isPair()) {
        PUSH(UnspecifiedValue);
        RAISE(raiseAssertionViolation(vm, "car", "pair required", list1(ac)));
        NEXT;
    }
    PUSH(ac.car());
    SET_ONE_VALUE();
    NEXT;
L_CDR_PUSH:
    if (!ac.isPair()) {
        PUSH(UnspecifiedValue);
        RAISE(raiseAssertionViolation(vm, "cdr", "pair required", list1(ac)));
        NEXT;
    }
    PUSH(ac.cdr());
    SET_ONE_VALUE();
    NEXT;
#undef PAIR_STEP

L_CONS:
    x = POP();
    KEEP_SP();
    ac = cons(x, ac);
    SET_ONE_VALUE();
    NEXT;

L_SET_CAR:
    x = POP();
    if (!x.isPair()) {
        RAISE(raiseAssertionViolation(vm, "set-car!", "pair required", list1(x)));
        NEXT;
    }
    x.toPair()->car = ac;
    ac = UnspecifiedValue;
    SET_ONE_VALUE();
    NEXT;

L_SET_CDR:
    x = POP();
    if (!x.isPair()) {
        RAISE(raiseAssertionViolation(vm, "set-cdr!", "pair required", list1(x)));
        NEXT;
    }
    x.toPair()->cdr = ac;
    ac = UnspecifiedValue;
    SET_ONE_VALUE();
    NEXT;

L_APPEND2:
    x = POP();
    if (x != EmptyList) {
        if (!x.isList()) {
            RAISE(raiseWrongArgumentType(vm, "append", "list", x, EmptyList));
            NEXT;
        }
        KEEP_SP();
        ac = appendTwoLists(x, ac);
    }
    SET_ONE_VALUE();
    NEXT;

L_LIST: {
    KEEP_SP();
    const int n = static_cast<int>(OPERAND.toFixnum());
    ac = makeListFromStack(sp, n);
    sp -= n;
    SET_ONE_VALUE();
    NEXT;
}

    // --- Predicates and equivalences -----------------------------------------------------------
L_NOT:
    ac = makeBoolean(ac == FalseValue);
    SET_ONE_VALUE();
    NEXT;
L_NULL_P:
    ac = makeBoolean(ac == EmptyList);
    SET_ONE_VALUE();
    NEXT;
L_PAIR_P:
    ac = makeBoolean(ac.isPair());
    SET_ONE_VALUE();
    NEXT;
L_SYMBOL_P:
    ac = makeBoolean(ac.isSymbol());
    SET_ONE_VALUE();
    NEXT;
L_VECTOR_P:
    ac = makeBoolean(ac.isVector());
    SET_ONE_VALUE();
    NEXT;
L_EQ:
    x = POP();
    ac = makeBoolean(x == ac);
    SET_ONE_VALUE();
    NEXT;
L_EQV:
    x = POP();
    ac = makeBoolean(x == ac || (KEEP_SP(), vmEqv(x, ac)));
    SET_ONE_VALUE();
    NEXT;
L_EQUAL:
    x = POP();
    ac = makeBoolean(x == ac || (KEEP_SP(), vmEqual(x, ac)));
    SET_ONE_VALUE();
    NEXT;

    // --- Vectors ----------------------------------------------------------------------------------
L_VECTOR: {
    KEEP_SP();
    const int n = static_cast<int>(OPERAND.toFixnum());
    Object v = makeVector(n, UnspecifiedValue);
    if (n > 0) {
        Object* e = v.toVector()->data();
        e[n - 1] = ac;
        for (int i = n - 2; i >= 0; i--) e[i] = POP();
    }
    ac = v;
    SET_ONE_VALUE();
    NEXT;
}

L_MAKE_VECTOR: {
    x = POP();
    if (!x.isFixnum() || x.toFixnum() < 0) {
        RAISE(raiseWrongArgumentType(vm, "make-vector", "non-negative fixnum", x, EmptyList));
        NEXT;
    }
    if (x.toFixnum() > MaxVectorLength) {
        RAISE(raiseImplementationRestriction(vm, "make-vector", "vector too big", list1(x)));
        NEXT;
    }
    KEEP_SP();
    ac = makeVector(static_cast<int>(x.toFixnum()), ac);
    SET_ONE_VALUE();
    NEXT;
}

L_VECTOR_LENGTH:
    if (!ac.isVector()) {
        RAISE(raiseAssertionViolation(vm, "vector-length", "vector required", list1(ac)));
        NEXT;
    }
    ac = Object::makeFixnum(ac.toVector()->length());
    SET_ONE_VALUE();
    NEXT;

L_VECTOR_REF:
    x = POP();
    if (!x.isVector()) {
        RAISE(raiseAssertionViolation(vm, "vector-ref", "vector required", list1(x)));
        NEXT;
    }
    if (!ac.isFixnum() || static_cast<uint64_t>(ac.toFixnum()) >= static_cast<uint64_t>(x.toVector()->length())) {
        RAISE(raiseAssertionViolation(vm, "vector-ref", "index out of range", list1(ac)));
        NEXT;
    }
    ac = x.toVector()->data()[ac.toFixnum()];
    SET_ONE_VALUE();
    NEXT;

L_VECTOR_SET: {
    Object k = POP();
    x = POP();
    if (!x.isVector()) {
        RAISE(raiseAssertionViolation(vm, "vector-set!", "vector required", list1(x)));
        NEXT;
    }
    if (!k.isFixnum() || static_cast<uint64_t>(k.toFixnum()) >= static_cast<uint64_t>(x.toVector()->length())) {
        RAISE(raiseAssertionViolation(vm, "vector-set!", "index out of range", list1(k)));
        NEXT;
    }
    x.toVector()->data()[k.toFixnum()] = ac;
    ac = UnspecifiedValue;
    SET_ONE_VALUE();
    NEXT;
}

    // --- Input --------------------------------------------------------------------------------------
L_READ: {
    SAVE();
    Object result = readThroughPort(vm, ac, false);
    LOAD();
    ac = result;
    SET_ONE_VALUE();
    NEXT;
}

L_READ_CHAR: {
    SAVE();
    Object result = readThroughPort(vm, ac, true);
    LOAD();
    ac = result;
    SET_ONE_VALUE();
    NEXT;
}

    // --- Numbers --------------------------------------------------------------------------------------
// errorPush: the _PUSH forms push before raising (see CAR_PUSH).
#define ADD_OR_SUB(fixnumOp, flonumOp, slow, who, errorPush)                                \
    if (!(bothFixnums(x, ac) && fixnumOp(x, ac, &ac))) {                                     \
        if (vmIsFlonum(x) && vmIsFlonum(ac)) {                                               \
            KEEP_SP();                                                                       \
            ac = vmMakeFlonum(vmFlonumValue(x) flonumOp vmFlonumValue(ac));                  \
        } else {                                                                             \
            KEEP_SP();                                                                       \
            Object r = slow(x, ac);                                                          \
            if (r == FalseValue) {                                                           \
                if (errorPush) PUSH(UnspecifiedValue);                                       \
                RAISE(raiseWrongArgumentType(vm, who, "number", list2(x, ac), EmptyList));   \
                NEXT;                                                                        \
            }                                                                                \
            ac = r;                                                                          \
        }                                                                                    \
    }                                                                                        \
    SET_ONE_VALUE()

L_NUMBER_ADD:
    x = POP();
    ADD_OR_SUB(addFixnums, +, addSlow, "+", false);
    NEXT;
L_NUMBER_SUB:
    x = POP();
    ADD_OR_SUB(subtractFixnums, -, subSlow, "-", false);
    NEXT;
L_NUMBER_ADD_PUSH:
    x = POP();
    ADD_OR_SUB(addFixnums, +, addSlow, "+", true);
    PUSH(ac);
    NEXT;
L_NUMBER_SUB_PUSH:
    x = POP();
    ADD_OR_SUB(subtractFixnums, -, subSlow, "-", true);
    PUSH(ac);
    NEXT;
#undef ADD_OR_SUB

L_NUMBER_MUL: {
    x = POP();
    Object r;
    if (x.isFixnum() && ac.isFixnum()) {
        const int64_t p = x.toFixnum() * ac.toFixnum();  // 30-bit operands: no overflow
        if (Object::fitsFixnum(p)) {
            r = Object::makeFixnum(p);
        } else {
            KEEP_SP();
            r = mulSlow(x, ac);
        }
    } else {
        KEEP_SP();
        r = mulSlow(x, ac);
    }
    if (r == FalseValue) {
        RAISE(raiseAssertionViolation(vm, "*", "wrong type arguments", list2(x, ac)));
        NEXT;
    }
    ac = r;
    SET_ONE_VALUE();
    NEXT;
}

L_NUMBER_DIV: {
    x = POP();
    KEEP_SP();
    bool divisionByZero = false;
    Object r = vmNumberDiv(x, ac, &divisionByZero);
    if (divisionByZero) {
        RAISE(raiseAssertionViolation(vm, "/", "division by zero", list2(x, Object::makeFixnum(0))));
        NEXT;
    }
    if (r == FalseValue) {
        RAISE(raiseWrongArgumentType(vm, "/", "number", list2(x, ac), EmptyList));
        NEXT;
    }
    ac = r;
    SET_ONE_VALUE();
    NEXT;
}

#define COMPARE_VALUE(kind)                                                                         \
    {                                                                                               \
        x = POP();                                                                                  \
        const int r = COMPARE(kind);                                                                \
        if (r < 0) {                                                                                \
            RAISE(raiseWrongArgumentType(vm, valueWho(kind), "number", list2(x, ac), EmptyList));   \
            NEXT;                                                                                   \
        }                                                                                           \
        ac = makeBoolean(r);                                                                        \
        SET_ONE_VALUE();                                                                            \
        NEXT;                                                                                       \
    }

L_NUMBER_LT:
    COMPARE_VALUE(Cmp::Lt)
L_NUMBER_LE:
    COMPARE_VALUE(Cmp::Le)
L_NUMBER_GT:
    COMPARE_VALUE(Cmp::Gt)
L_NUMBER_GE:
    COMPARE_VALUE(Cmp::Ge)

L_NUMBER_EQUAL:
    COMPARE_VALUE(Cmp::Eq)
#undef COMPARE_VALUE

    // --- Branches ----------------------------------------------------------------------------------
    // x and ac are the operands; the offset operand is at pc.
#define BRANCH_COMPARE(kind)                                                                        \
    {                                                                                               \
        Object* offset = pc;                                                                        \
        const int r = COMPARE(kind);                                                                \
        if (__builtin_expect(r < 0, 0)) {                                                           \
            pc = offset + 1;                                                                        \
            RAISE(raiseWrongArgumentType(vm, cmpWho(kind), "number", list2(x, ac), EmptyList));     \
            NEXT;                                                                                   \
        }                                                                                           \
        ac = makeBoolean(r);                                                                        \
        if (r) {                                                                                    \
            pc = offset + 1;                                                                        \
        } else {                                                                                    \
            JUMP_BY(offset);                                                                        \
        }                                                                                           \
        NEXT;                                                                                       \
    }

L_BRANCH_NOT_LT:
    x = POP();
    BRANCH_COMPARE(Cmp::Lt)
L_BRANCH_NOT_LE:
    x = POP();
    BRANCH_COMPARE(Cmp::Le)
L_BRANCH_NOT_GT:
    x = POP();
    BRANCH_COMPARE(Cmp::Gt)
L_BRANCH_NOT_GE:
    x = POP();
    BRANCH_COMPARE(Cmp::Ge)
L_BRANCH_NOT_NUMBER_EQUAL:
    x = POP();
    BRANCH_COMPARE(Cmp::Eq)

L_REFER_LOCAL_BRANCH_NOT_LT:
    ac = LOCAL(OPERAND);
    x = POP();
    BRANCH_COMPARE(Cmp::Lt)

L_REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE:
    x = LOCAL(OPERAND);
    ac = OPERAND;
    BRANCH_COMPARE(Cmp::Le)
L_REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_GE:
    x = LOCAL(OPERAND);
    ac = OPERAND;
    BRANCH_COMPARE(Cmp::Ge)
L_REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL:
    x = LOCAL(OPERAND);
    ac = OPERAND;
    BRANCH_COMPARE(Cmp::Eq)
#undef BRANCH_COMPARE

#define BRANCH_IF(condition)      \
    {                             \
        Object* offset = pc;      \
        if (condition) {          \
            pc = offset + 1;      \
        } else {                  \
            JUMP_BY(offset);      \
        }                         \
        NEXT;                     \
    }

L_TEST:
    BRANCH_IF(ac != FalseValue)

L_NOT_TEST:
    ac = makeBoolean(ac == FalseValue);
    BRANCH_IF(ac != FalseValue)

L_BRANCH_NOT_NULL:
    ac = makeBoolean(ac == EmptyList);
    BRANCH_IF(ac == TrueValue)

L_REFER_LOCAL_BRANCH_NOT_NULL:
    ac = makeBoolean(LOCAL(OPERAND) == EmptyList);
    BRANCH_IF(ac == TrueValue)

L_BRANCH_NOT_EQ:
    x = POP();
    ac = makeBoolean(x == ac);
    BRANCH_IF(ac == TrueValue)

L_BRANCH_NOT_EQV:
    x = POP();
    ac = makeBoolean(x == ac || (KEEP_SP(), vmEqv(x, ac)));
    BRANCH_IF(ac == TrueValue)

L_BRANCH_NOT_EQUAL:
    x = POP();
    ac = makeBoolean(x == ac || (KEEP_SP(), vmEqual(x, ac)));
    BRANCH_IF(ac == TrueValue)
#undef BRANCH_IF

    // --- Fused forms ----------------------------------------------------------------------------
    // Threading puts these in place of the first instruction of a pair (see
    // FusedForm): the first's operands follow at pc, then the second's
    // handler word and operands, which stay in place for jumps to the second
    // and for disasm. Each does the common case of both at once; any other
    // case runs the first instruction on its own (pc still at its operands),
    // which then dispatches to the second as usual.
F_SHIFTJ_LOCAL_JMP: {
    const int m = static_cast<int>(pc[0].toFixnum());
    const int n = static_cast<int>(pc[1].toFixnum());
    int k = static_cast<int>(pc[2].toFixnum());
    shiftDown(sp, m, n);
    sp -= n;
    fp = sp - m;
    while (k-- > 0) dc = dc.toClosure()->previousDisplay();
    JUMP_BY(pc + 4);
    NEXT;
}

    // The loop back-edges of one, two and three loop variables without a
    // display to drop: threading picks them by SHIFTJ's operands.
// The top m words moved down by the fixnum n, as the loop's new frame. A
// loop's frame stays where it is round after round: addressed by fp, the
// stores and the next round's loads wait on no load of the operand.
#define MOVE_TO_LOOP_FRAME(m, n)                                                              \
    {                                                                                         \
        Object* to = reinterpret_cast<Object*>(reinterpret_cast<char*>(sp) - wordOffset(n)) - (m); \
        if (__builtin_expect(to == fp, 1)) {                                                  \
            for (int i = 0; i < (m); i++) fp[i] = sp[i - (m)];                                \
            sp = fp + (m);                                                                    \
        } else {                                                                              \
            for (int i = 0; i < (m); i++) to[i] = sp[i - (m)];                                \
            sp = to + (m);                                                                    \
            fp = to;                                                                          \
        }                                                                                     \
    }
#define SHIFTJ_LOCAL_JMP_OF(m)        \
    {                                 \
        MOVE_TO_LOOP_FRAME(m, pc[1]); \
        JUMP_BY(pc + 4);              \
        NEXT;                         \
    }
F_SHIFTJ_1_LOCAL_JMP:
    SHIFTJ_LOCAL_JMP_OF(1)
F_SHIFTJ_2_LOCAL_JMP:
    SHIFTJ_LOCAL_JMP_OF(2)
F_SHIFTJ_3_LOCAL_JMP:
    SHIFTJ_LOCAL_JMP_OF(3)
#undef SHIFTJ_LOCAL_JMP_OF

// The common case of a fused vector-ref: the fixnum k indexes the vector v,
// else the first instruction runs on its own (`first`). `pops` words go
// from the stack and pc moves by `advance`.
#define VECTOR_AT(v, k, first, pops, advance)                                                          \
    {                                                                                              \
        const Object v_ = (v);                                                                     \
        const Object k_ = (k);                                                                     \
        if (!v_.isVector() || !k_.isFixnum() ||                                                    \
            static_cast<uint64_t>(k_.toFixnum()) >= static_cast<uint64_t>(v_.toVector()->length())) { \
            goto first;                                                                            \
        }                                                                                          \
        sp -= (pops);                                                                              \
        ac = v_.toVector()->data()[k_.toFixnum()];                                                 \
        SET_ONE_VALUE();                                                                           \
        pc += (advance);                                                                           \
        NEXT;                                                                                      \
    }

    // REFER_LOCAL_PUSH i; REFER_LOCAL j; and a third instruction: pc is at
    // i, then REFER_LOCAL's word and j, then the third's word and operands.
// The common case of a fused compare-and-branch: a and b fixnums, else the
// first instruction on its own (`first`). The branch's offset is at pc +
// `offset`; a true test goes on after it. setsOne: whether the instructions
// fused store the value count.
#define FIXNUM_BRANCH(kind, a, b, first, offset, setsOne)  \
    {                                                    \
        const Object a_ = (a);                           \
        const Object b_ = (b);                           \
        if (!bothFixnums(a_, b_)) goto first;            \
        const int r = compareFixnums(kind, a_, b_);      \
        ac = makeBoolean(r);                             \
        if (setsOne) SET_ONE_VALUE();                    \
        if (r) {                                         \
            pc += (offset) + 1;                          \
        } else {                                         \
            JUMP_BY(pc + (offset));                      \
        }                                                \
        NEXT;                                            \
    }
#define LOCALS_BRANCH(kind) FIXNUM_BRANCH(kind, LOCAL(pc[0]), LOCAL(pc[2]), L_REFER_LOCAL_PUSH, 4, true)
F3_LOCALS_BRANCH_NOT_LT:
    LOCALS_BRANCH(Cmp::Lt)
F3_LOCALS_BRANCH_NOT_LE:
    LOCALS_BRANCH(Cmp::Le)
F3_LOCALS_BRANCH_NOT_GT:
    LOCALS_BRANCH(Cmp::Gt)
F3_LOCALS_BRANCH_NOT_GE:
    LOCALS_BRANCH(Cmp::Ge)
F3_LOCALS_BRANCH_NOT_NUMBER_EQUAL:
    LOCALS_BRANCH(Cmp::Eq)
#undef LOCALS_BRANCH

F3_LOCALS_NUMBER_ADD_PUSH: {
    Object r;
    x = LOCAL(pc[0]);
    const Object y = LOCAL(pc[2]);
    if (!(bothFixnums(x, y) && addFixnums(x, y, &r))) goto L_REFER_LOCAL_PUSH;
    ac = r;
    PUSH(r);
    SET_ONE_VALUE();
    pc += 4;
    NEXT;
}

F3_LOCALS_CAR_PUSH:
    x = LOCAL(pc[2]);
    if (!x.isPair()) goto L_REFER_LOCAL_PUSH;
    PUSH(LOCAL(pc[0]));
    PUSH(x.car());
    ac = x;
    SET_ONE_VALUE();
    pc += 4;
    NEXT;

F3_LOCALS_CDR_PUSH:
    x = LOCAL(pc[2]);
    if (!x.isPair()) goto L_REFER_LOCAL_PUSH;
    PUSH(LOCAL(pc[0]));
    PUSH(x.cdr());
    ac = x;
    SET_ONE_VALUE();
    pc += 4;
    NEXT;

F3_LOCALS_VECTOR_REF:
    VECTOR_AT(LOCAL(pc[0]), LOCAL(pc[2]), L_REFER_LOCAL_PUSH, 0, 4)

F_REFER_LOCAL_PUSH_REFER_LOCAL:
    PUSH(LOCAL(pc[0]));
    ac = LOCAL(pc[2]);
    SET_ONE_VALUE();
    pc += 3;
    NEXT;

F_REFER_LOCAL_PUSH_REFER_LOCAL_PUSH:
    PUSH(LOCAL(pc[0]));
    PUSH(LOCAL(pc[2]));
    pc += 3;
    NEXT;

F_REFER_LOCAL_CAR_PUSH:
    x = LOCAL(pc[0]);
    if (!x.isPair()) goto L_REFER_LOCAL;
    ac = x;
    PUSH(x.car());
    SET_ONE_VALUE();
    pc += 2;
    NEXT;

F_REFER_LOCAL_CDR_PUSH:
    x = LOCAL(pc[0]);
    if (!x.isPair()) goto L_REFER_LOCAL;
    ac = x;
    PUSH(x.cdr());
    SET_ONE_VALUE();
    pc += 2;
    NEXT;

F_REFER_LOCAL_VECTOR_REF:
    VECTOR_AT(sp[-1], LOCAL(pc[0]), L_REFER_LOCAL, 1, 2)

F_REFER_LOCAL_RETURN:
    ac = LOCAL(pc[0]);
    SET_ONE_VALUE();
    returnCount = static_cast<int>(pc[2].toFixnum());
    goto return_common;

F_REFER_LOCAL_PUSH_CONSTANT_NUMBER_ADD_PUSH: {
    Object r;
    x = LOCAL(pc[0]);
    if (!(bothFixnums(x, pc[1]) && addFixnums(x, pc[1], &r))) goto L_REFER_LOCAL_PUSH_CONSTANT;
    ac = r;
    PUSH(r);
    SET_ONE_VALUE();
    pc += 3;
    NEXT;
}

F_REFER_LOCAL_PUSH_CONSTANT_NUMBER_SUB_PUSH: {
    Object r;
    x = LOCAL(pc[0]);
    if (!(bothFixnums(x, pc[1]) && subtractFixnums(x, pc[1], &r))) goto L_REFER_LOCAL_PUSH_CONSTANT;
    ac = r;
    PUSH(r);
    SET_ONE_VALUE();
    pc += 3;
    NEXT;
}

F_VECTOR_REF_PUSH:
    x = sp[-1];
    if (!x.isVector() || !ac.isFixnum() ||
        static_cast<uint64_t>(ac.toFixnum()) >= static_cast<uint64_t>(x.toVector()->length())) {
        goto L_VECTOR_REF;
    }
    ac = x.toVector()->data()[ac.toFixnum()];
    sp[-1] = ac;
    SET_ONE_VALUE();
    pc += 1;
    NEXT;

F_NUMBER_ADD_RETURN: {
    Object r;
    x = sp[-1];
    if (!(bothFixnums(x, ac) && addFixnums(x, ac, &r))) goto L_NUMBER_ADD;
    sp--;
    ac = r;
    SET_ONE_VALUE();
    returnCount = static_cast<int>(pc[1].toFixnum());
    goto return_common;
}

    // REFER_LOCAL_PUSH_CONSTANT a k; NUMBER_ADD or NUMBER_SUB; RETURN n: a
    // fixnum local plus or minus a fixnum as the value returned.
#define LOCAL_CONSTANT_RETURN(op)                                                  \
    {                                                                              \
        Object r;                                                                  \
        const Object a = LOCAL(pc[0]);                                             \
        if (!(bothFixnums(a, pc[1]) && op(a, pc[1], &r))) goto L_REFER_LOCAL_PUSH_CONSTANT; \
        ac = r;                                                                    \
        SET_ONE_VALUE();                                                           \
        returnCount = static_cast<int>(pc[4].toFixnum());                          \
        goto return_common;                                                        \
    }
F3_LOCAL_PLUS_CONSTANT_RETURN:
    LOCAL_CONSTANT_RETURN(addFixnums)
F3_LOCAL_MINUS_CONSTANT_RETURN:
    LOCAL_CONSTANT_RETURN(subtractFixnums)
#undef LOCAL_CONSTANT_RETURN

F_NUMBER_EQUAL_NOT_TEST:
    // (not (= x ac)) as a test: on to the next word when they differ.
    x = sp[-1];
    if (!bothFixnums(x, ac)) goto L_NUMBER_EQUAL;
    sp--;
    ac = makeBoolean(x != ac);
    SET_ONE_VALUE();
    if (ac != FalseValue) {
        pc += 2;
    } else {
        JUMP_BY(pc + 1);
    }
    NEXT;

F_REFER_FREE_INDIRECT:
    x = FREE(pc[0]);
    if (!x.isBox()) goto L_REFER_FREE;
    ac = x.toBox()->value;
    SET_ONE_VALUE();
    pc += 2;
    NEXT;

F_REFER_LOCAL_INDIRECT:
    x = LOCAL(pc[0]);
    if (!x.isBox()) goto L_REFER_LOCAL;
    ac = x.toBox()->value;
    SET_ONE_VALUE();
    pc += 2;
    NEXT;

F_REFER_LOCAL_NUMBER_ADD: {
    Object r;
    const Object y = LOCAL(pc[0]);
    x = sp[-1];
    if (!(bothFixnums(x, y) && addFixnums(x, y, &r))) goto L_REFER_LOCAL;
    sp--;
    ac = r;
    SET_ONE_VALUE();
    pc += 2;
    NEXT;
}

F_REFER_LOCAL_NUMBER_SUB: {
    Object r;
    const Object y = LOCAL(pc[0]);
    x = sp[-1];
    if (!(bothFixnums(x, y) && subtractFixnums(x, y, &r))) goto L_REFER_LOCAL;
    sp--;
    ac = r;
    SET_ONE_VALUE();
    pc += 2;
    NEXT;
}

F_SHIFT_LOCAL_CALL: {
    // SHIFT m n, then LOCAL_CALL argc of the closure in ac.
    if (__builtin_expect(!ac.isClosure(), 0)) goto L_SHIFT;
    const int m = static_cast<int>(pc[0].toFixnum());
    const int n = static_cast<int>(pc[1].toFixnum());
    argc = static_cast<int>(pc[3].toFixnum());
    shiftDown(sp, m, n);
    sp -= n;
    Closure* c = ac.toClosure();
    pc += 4;
    if (sp + c->maxStack + CallSlack >= stackEnd) GROW(c->maxStack + CallSlack);
    dc = cl = ac;
    fp = sp - argc;
    pc = c->body;
    NEXT;
}

F_VECTOR_LENGTH_BRANCH_NOT_NUMBER_EQUAL:
    // (= x (vector-length ac)) as a test.
    x = sp[-1];
    if (!ac.isVector() || !x.isFixnum()) goto L_VECTOR_LENGTH;
    sp--;
    ac = makeBoolean(x.toFixnum() == static_cast<int64_t>(ac.toVector()->length()));
    SET_ONE_VALUE();
    if (ac != FalseValue) {
        pc += 2;
    } else {
        JUMP_BY(pc + 1);
    }
    NEXT;

    // NUMBER_ADD_PUSH, then the back-edge SHIFTJ m n 0; LOCAL_JMP of a loop
    // of m = 1..3 variables (threading picks the handler by m): the loop's
    // last new value and its jump.
#define ADD_PUSH_LOOP_OF(m)                                                                         \
    {                                                                                               \
        Object r;                                                                                   \
        x = sp[-1];                                                                                 \
        if (!(bothFixnums(x, ac) && addFixnums(x, ac, &r))) goto L_NUMBER_ADD_PUSH;                 \
        ac = r;                                                                                     \
        sp[-1] = r;                                                                                 \
        SET_ONE_VALUE();                                                                            \
        MOVE_TO_LOOP_FRAME(m, pc[2]);                                                               \
        JUMP_BY(pc + 5);                                                                            \
        NEXT;                                                                                       \
    }
F_NUMBER_ADD_PUSH_LOOP_1:
    ADD_PUSH_LOOP_OF(1)
F_NUMBER_ADD_PUSH_LOOP_2:
    ADD_PUSH_LOOP_OF(2)
F_NUMBER_ADD_PUSH_LOOP_3:
    ADD_PUSH_LOOP_OF(3)
#undef ADD_PUSH_LOOP_OF
#undef MOVE_TO_LOOP_FRAME

    // A loop's last new value, a fixnum local plus or minus a fixnum
    // (REFER_LOCAL_PUSH_CONSTANT a k; NUMBER_ADD_PUSH or NUMBER_SUB_PUSH) or
    // the sum of two fixnum locals (REFER_LOCAL_PUSH a; REFER_LOCAL b;
    // NUMBER_ADD_PUSH), written straight to its place by the back-edge
    // SHIFTJ m n 0; LOCAL_JMP that follows. `edge` is the address of SHIFTJ's
    // m operand; any other case runs the first instruction on its own.
#define STEP_LOOP_OF(m, first, y, op, edge)                                                          \
    {                                                                                               \
        Object r;                                                                                   \
        x = LOCAL(pc[0]);                                                                           \
        const Object y_ = (y);                                                                      \
        if (!(bothFixnums(x, y_) && op(x, y_, &r))) goto first;                                     \
        ac = r;                                                                                     \
        SET_ONE_VALUE();                                                                            \
        Object* to = reinterpret_cast<Object*>(reinterpret_cast<char*>(sp) - wordOffset((edge)[1])) + 1 - (m); \
        if (__builtin_expect(to == fp, 1)) {                                                        \
            for (int i = 0; i < (m) - 1; i++) fp[i] = sp[i + 1 - (m)];                              \
            fp[(m) - 1] = r;                                                                        \
            sp = fp + (m);                                                                          \
        } else {                                                                                    \
            for (int i = 0; i < (m) - 1; i++) to[i] = sp[i + 1 - (m)];                              \
            to[(m) - 1] = r;                                                                        \
            sp = to + (m);                                                                          \
            fp = to;                                                                                \
        }                                                                                           \
        JUMP_BY((edge) + 4);                                                                        \
        NEXT;                                                                                       \
    }
F_LOCAL_PLUS_CONSTANT_LOOP_1:
    STEP_LOOP_OF(1, L_REFER_LOCAL_PUSH_CONSTANT, pc[1], addFixnums, pc + 4)
F_LOCAL_PLUS_CONSTANT_LOOP_2:
    STEP_LOOP_OF(2, L_REFER_LOCAL_PUSH_CONSTANT, pc[1], addFixnums, pc + 4)
F_LOCAL_PLUS_CONSTANT_LOOP_3:
    STEP_LOOP_OF(3, L_REFER_LOCAL_PUSH_CONSTANT, pc[1], addFixnums, pc + 4)
F_LOCAL_MINUS_CONSTANT_LOOP_1:
    STEP_LOOP_OF(1, L_REFER_LOCAL_PUSH_CONSTANT, pc[1], subtractFixnums, pc + 4)
F_LOCAL_MINUS_CONSTANT_LOOP_2:
    STEP_LOOP_OF(2, L_REFER_LOCAL_PUSH_CONSTANT, pc[1], subtractFixnums, pc + 4)
F_LOCAL_MINUS_CONSTANT_LOOP_3:
    STEP_LOOP_OF(3, L_REFER_LOCAL_PUSH_CONSTANT, pc[1], subtractFixnums, pc + 4)
F_LOCALS_PLUS_LOOP_1:
    STEP_LOOP_OF(1, L_REFER_LOCAL_PUSH, LOCAL(pc[2]), addFixnums, pc + 5)
F_LOCALS_PLUS_LOOP_2:
    STEP_LOOP_OF(2, L_REFER_LOCAL_PUSH, LOCAL(pc[2]), addFixnums, pc + 5)
F_LOCALS_PLUS_LOOP_3:
    STEP_LOOP_OF(3, L_REFER_LOCAL_PUSH, LOCAL(pc[2]), addFixnums, pc + 5)
#undef STEP_LOOP_OF

    // The last two new values of a loop and its back-edge SHIFTJ 2 n 0;
    // LOCAL_JMP, each value one of the steps above (a local plus or minus a
    // constant, the sum of two locals), the cdr of a local (REFER_LOCAL a;
    // CDR_PUSH), a local plus a vector's element (REFER_LOCAL_PUSH a;
    // REFER_LOCAL_PUSH v; REFER_LOCAL k; VECTOR_REF; NUMBER_ADD_PUSH) or, the
    // first only, a local as it is (REFER_LOCAL_PUSH a): both computed and put in their places at once,
    // or else the first instruction runs on its own. A step's words run from
    // its first operand to the next step's first operand.
#define STEP_PLUS_CONSTANT_WORDS 4
#define STEP_MINUS_CONSTANT_WORDS 4
#define STEP_LOCALS_PLUS_WORDS 5
#define STEP_LOCAL_CDR_WORDS 3
#define STEP_LOCAL_PLUS_ELEMENT_WORDS 8
#define STEP_LOCAL_WORDS 2
#define STEP_PLUS_CONSTANT_FIRST L_REFER_LOCAL_PUSH_CONSTANT
#define STEP_MINUS_CONSTANT_FIRST L_REFER_LOCAL_PUSH_CONSTANT
#define STEP_LOCALS_PLUS_FIRST L_REFER_LOCAL_PUSH
#define STEP_LOCAL_CDR_FIRST L_REFER_LOCAL
#define STEP_LOCAL_PLUS_ELEMENT_FIRST L_REFER_LOCAL_PUSH
#define STEP_LOCAL_FIRST L_REFER_LOCAL_PUSH
#define STEP_PLUS_CONSTANT_VALUE(q, out) (bothFixnums(LOCAL((q)[0]), (q)[1]) && addFixnums(LOCAL((q)[0]), (q)[1], &(out)))
#define STEP_MINUS_CONSTANT_VALUE(q, out) \
    (bothFixnums(LOCAL((q)[0]), (q)[1]) && subtractFixnums(LOCAL((q)[0]), (q)[1], &(out)))
#define STEP_LOCALS_PLUS_VALUE(q, out) \
    (bothFixnums(LOCAL((q)[0]), LOCAL((q)[2])) && addFixnums(LOCAL((q)[0]), LOCAL((q)[2]), &(out)))
#define STEP_LOCAL_CDR_VALUE(q, out) (LOCAL((q)[0]).isPair() && ((out) = LOCAL((q)[0]).cdr(), true))
#define STEP_LOCAL_VALUE(q, out) ((out) = LOCAL((q)[0]), true)
// ac after the second step: its value, but the pair for a cdr.
#define STEP_PLUS_CONSTANT_AC(q, v) (v)
#define STEP_MINUS_CONSTANT_AC(q, v) (v)
#define STEP_LOCALS_PLUS_AC(q, v) (v)
#define STEP_LOCAL_CDR_AC(q, v) LOCAL((q)[0])
#define STEP_LOCAL_PLUS_ELEMENT_VALUE(q, out) addElement(LOCAL((q)[0]), LOCAL((q)[2]), LOCAL((q)[4]), &(out))
#define STEP_LOCAL_PLUS_ELEMENT_AC(q, v) (v)
#define TWO_STEP_LOOP(first, second)                                                          \
    {                                                                                         \
        Object v1, v2;                                                                        \
        if (!first##_VALUE(pc, v1)) goto first##_FIRST;                                       \
        const Object* q = pc + first##_WORDS;                                                 \
        if (!second##_VALUE(q, v2)) goto first##_FIRST;                                       \
        ac = second##_AC(q, v2);                                                              \
        SET_ONE_VALUE();                                                                      \
        Object* edge = pc + first##_WORDS + second##_WORDS;                                   \
        Object* to = reinterpret_cast<Object*>(reinterpret_cast<char*>(sp) - wordOffset(edge[1])); \
        /* A loop's frame stays where it is: addressed by fp, the stores */                   \
        /* and the next round's loads wait on no load of the operand.   */                   \
        if (__builtin_expect(to == fp, 1)) {                                                  \
            fp[0] = v1;                                                                       \
            fp[1] = v2;                                                                       \
            sp = fp + 2;                                                                      \
        } else {                                                                              \
            to[0] = v1;                                                                       \
            to[1] = v2;                                                                       \
            sp = to + 2;                                                                      \
            fp = to;                                                                          \
        }                                                                                     \
        JUMP_BY(edge + 4);                                                                    \
        NEXT;                                                                                 \
    }
F_TWO_STEP_0_0:
    TWO_STEP_LOOP(STEP_PLUS_CONSTANT, STEP_PLUS_CONSTANT)
F_TWO_STEP_0_1:
    TWO_STEP_LOOP(STEP_PLUS_CONSTANT, STEP_MINUS_CONSTANT)
F_TWO_STEP_0_2:
    TWO_STEP_LOOP(STEP_PLUS_CONSTANT, STEP_LOCALS_PLUS)
F_TWO_STEP_0_3:
    TWO_STEP_LOOP(STEP_PLUS_CONSTANT, STEP_LOCAL_CDR)
F_TWO_STEP_0_4:
    TWO_STEP_LOOP(STEP_PLUS_CONSTANT, STEP_LOCAL_PLUS_ELEMENT)
F_TWO_STEP_1_0:
    TWO_STEP_LOOP(STEP_MINUS_CONSTANT, STEP_PLUS_CONSTANT)
F_TWO_STEP_1_1:
    TWO_STEP_LOOP(STEP_MINUS_CONSTANT, STEP_MINUS_CONSTANT)
F_TWO_STEP_1_2:
    TWO_STEP_LOOP(STEP_MINUS_CONSTANT, STEP_LOCALS_PLUS)
F_TWO_STEP_1_3:
    TWO_STEP_LOOP(STEP_MINUS_CONSTANT, STEP_LOCAL_CDR)
F_TWO_STEP_1_4:
    TWO_STEP_LOOP(STEP_MINUS_CONSTANT, STEP_LOCAL_PLUS_ELEMENT)
F_TWO_STEP_2_0:
    TWO_STEP_LOOP(STEP_LOCALS_PLUS, STEP_PLUS_CONSTANT)
F_TWO_STEP_2_1:
    TWO_STEP_LOOP(STEP_LOCALS_PLUS, STEP_MINUS_CONSTANT)
F_TWO_STEP_2_2:
    TWO_STEP_LOOP(STEP_LOCALS_PLUS, STEP_LOCALS_PLUS)
F_TWO_STEP_2_3:
    TWO_STEP_LOOP(STEP_LOCALS_PLUS, STEP_LOCAL_CDR)
F_TWO_STEP_2_4:
    TWO_STEP_LOOP(STEP_LOCALS_PLUS, STEP_LOCAL_PLUS_ELEMENT)
F_TWO_STEP_3_0:
    TWO_STEP_LOOP(STEP_LOCAL_CDR, STEP_PLUS_CONSTANT)
F_TWO_STEP_3_1:
    TWO_STEP_LOOP(STEP_LOCAL_CDR, STEP_MINUS_CONSTANT)
F_TWO_STEP_3_2:
    TWO_STEP_LOOP(STEP_LOCAL_CDR, STEP_LOCALS_PLUS)
F_TWO_STEP_3_3:
    TWO_STEP_LOOP(STEP_LOCAL_CDR, STEP_LOCAL_CDR)
F_TWO_STEP_3_4:
    TWO_STEP_LOOP(STEP_LOCAL_CDR, STEP_LOCAL_PLUS_ELEMENT)
F_TWO_STEP_4_0:
    TWO_STEP_LOOP(STEP_LOCAL_PLUS_ELEMENT, STEP_PLUS_CONSTANT)
F_TWO_STEP_4_1:
    TWO_STEP_LOOP(STEP_LOCAL_PLUS_ELEMENT, STEP_MINUS_CONSTANT)
F_TWO_STEP_4_2:
    TWO_STEP_LOOP(STEP_LOCAL_PLUS_ELEMENT, STEP_LOCALS_PLUS)
F_TWO_STEP_4_3:
    TWO_STEP_LOOP(STEP_LOCAL_PLUS_ELEMENT, STEP_LOCAL_CDR)
F_TWO_STEP_4_4:
    TWO_STEP_LOOP(STEP_LOCAL_PLUS_ELEMENT, STEP_LOCAL_PLUS_ELEMENT)
F_TWO_STEP_5_0:
    TWO_STEP_LOOP(STEP_LOCAL, STEP_PLUS_CONSTANT)
F_TWO_STEP_5_1:
    TWO_STEP_LOOP(STEP_LOCAL, STEP_MINUS_CONSTANT)
F_TWO_STEP_5_2:
    TWO_STEP_LOOP(STEP_LOCAL, STEP_LOCALS_PLUS)
F_TWO_STEP_5_3:
    TWO_STEP_LOOP(STEP_LOCAL, STEP_LOCAL_CDR)
F_TWO_STEP_5_4:
    TWO_STEP_LOOP(STEP_LOCAL, STEP_LOCAL_PLUS_ELEMENT)
#undef TWO_STEP_LOOP
#undef STEP_PLUS_CONSTANT_WORDS
#undef STEP_MINUS_CONSTANT_WORDS
#undef STEP_LOCALS_PLUS_WORDS
#undef STEP_LOCAL_WORDS
#undef STEP_PLUS_CONSTANT_FIRST
#undef STEP_MINUS_CONSTANT_FIRST
#undef STEP_LOCALS_PLUS_FIRST
#undef STEP_LOCAL_FIRST
#undef STEP_PLUS_CONSTANT_VALUE
#undef STEP_MINUS_CONSTANT_VALUE
#undef STEP_LOCALS_PLUS_VALUE
#undef STEP_LOCAL_VALUE
#undef STEP_LOCAL_PLUS_ELEMENT_AC
#undef STEP_LOCAL_PLUS_ELEMENT_VALUE
#undef STEP_LOCAL_PLUS_ELEMENT_FIRST
#undef STEP_LOCAL_PLUS_ELEMENT_WORDS
#undef STEP_LOCAL_CDR_AC
#undef STEP_LOCALS_PLUS_AC
#undef STEP_MINUS_CONSTANT_AC
#undef STEP_PLUS_CONSTANT_AC
#undef STEP_LOCAL_CDR_VALUE
#undef STEP_LOCAL_CDR_FIRST
#undef STEP_LOCAL_CDR_WORDS

    // PUSH; REFER_LOCAL_BRANCH_NOT_LT a: ac against a fixnum local, the
    // stack as it was. pc is at the second's word, then a and the offset.
F_PUSH_REFER_LOCAL_BRANCH_NOT_LT:
    FIXNUM_BRANCH(Cmp::Lt, ac, LOCAL(pc[1]), L_PUSH, 2, false)

    // REFER_LOCAL_PUSH a; REFER_LOCAL_BRANCH_NOT_LT b: two fixnum locals, the
    // stack as it was. pc is at a, then the second's word, b and the offset.
F_REFER_LOCAL_PUSH_REFER_LOCAL_BRANCH_NOT_LT:
    FIXNUM_BRANCH(Cmp::Lt, LOCAL(pc[0]), LOCAL(pc[2]), L_REFER_LOCAL_PUSH, 3, false)

    // PUSH; REFER_LOCAL a; and a compare-and-branch: pc is at REFER_LOCAL's
    // word, then a, the branch's word and its offset.
#define PUSH_LOCAL_BRANCH(kind) FIXNUM_BRANCH(kind, ac, LOCAL(pc[1]), L_PUSH, 3, true)
F3_PUSH_LOCAL_BRANCH_NOT_LT:
    PUSH_LOCAL_BRANCH(Cmp::Lt)
F3_PUSH_LOCAL_BRANCH_NOT_LE:
    PUSH_LOCAL_BRANCH(Cmp::Le)
F3_PUSH_LOCAL_BRANCH_NOT_GT:
    PUSH_LOCAL_BRANCH(Cmp::Gt)
F3_PUSH_LOCAL_BRANCH_NOT_GE:
    PUSH_LOCAL_BRANCH(Cmp::Ge)
F3_PUSH_LOCAL_BRANCH_NOT_NUMBER_EQUAL:
    PUSH_LOCAL_BRANCH(Cmp::Eq)
#undef PUSH_LOCAL_BRANCH

    // REFER_LOCAL_PUSH a; REFER_FREE f; and a compare-and-branch: a loop's
    // test against a bound it has captured.
#define LOCAL_FREE_BRANCH(kind) FIXNUM_BRANCH(kind, LOCAL(pc[0]), FREE(pc[2]), L_REFER_LOCAL_PUSH, 4, true)
F3_LOCAL_FREE_BRANCH_NOT_LT:
    LOCAL_FREE_BRANCH(Cmp::Lt)
F3_LOCAL_FREE_BRANCH_NOT_LE:
    LOCAL_FREE_BRANCH(Cmp::Le)
F3_LOCAL_FREE_BRANCH_NOT_GT:
    LOCAL_FREE_BRANCH(Cmp::Gt)
F3_LOCAL_FREE_BRANCH_NOT_GE:
    LOCAL_FREE_BRANCH(Cmp::Ge)
F3_LOCAL_FREE_BRANCH_NOT_NUMBER_EQUAL:
    LOCAL_FREE_BRANCH(Cmp::Eq)
#undef LOCAL_FREE_BRANCH
#undef FIXNUM_BRANCH

    // PUSH; REFER_LOCAL k; VECTOR_REF: the vector in ac at a fixnum local.
    // pc is at REFER_LOCAL's word, then k and VECTOR_REF's word.
F3_PUSH_LOCAL_VECTOR_REF:
    VECTOR_AT(ac, LOCAL(pc[1]), L_PUSH, 0, 3)

F_REFER_LOCAL_PUSH_REFER_FREE_PUSH:
    PUSH(LOCAL(pc[0]));
    PUSH(FREE(pc[2]));
    pc += 3;
    NEXT;
#undef VECTOR_AT

    // REFER_LOCAL a; NULL_P; NOT_TEST and REFER_LOCAL a; PAIR_P; TEST: a test
    // of a local. pc is at a, then the two words and the test's offset.
#define LOCAL_TEST(condition)         \
    {                                 \
        const bool r = (condition);   \
        ac = makeBoolean(r);          \
        SET_ONE_VALUE();              \
        if (r) {                      \
            pc += 4;                  \
        } else {                      \
            JUMP_BY(pc + 3);          \
        }                             \
        NEXT;                         \
    }
F3_LOCAL_NOT_NULL_TEST:
    LOCAL_TEST(LOCAL(pc[0]) != EmptyList)
F3_LOCAL_PAIR_TEST:
    LOCAL_TEST(LOCAL(pc[0]).isPair())
#undef LOCAL_TEST

    // REFER_GLOBAL g; SHIFT_CALL m n argc: a tail call of a global closure
    // of a fixed argument count that is argc, with the stack room it needs;
    // anything else runs the two instructions on their own.
F_REFER_GLOBAL_SHIFT_CALL: {
    if (!pc[0].isGlobalCell()) goto L_REFER_GLOBAL;
    const Object f = pc[0].toGlobalCell()->value;
    if (!f.isClosure()) goto L_REFER_GLOBAL;
    Closure* c = f.toClosure();
    const int m = static_cast<int>(pc[2].toFixnum());
    const int n = static_cast<int>(pc[3].toFixnum());
    if (c->optional || c->required != pc[4].toFixnum() || sp - n + c->maxStack + CallSlack >= stackEnd) {
        goto L_REFER_GLOBAL;
    }
    SET_ONE_VALUE();
    shiftDown(sp, m, n);
    sp -= n;
    ac = dc = cl = f;
    fp = sp - c->required;
    pc = c->body;
    NEXT;
}

    // REFER_LOCAL_PUSH i; REFER_LOCAL v; VECTOR_LENGTH; BRANCH_NOT_NUMBER_EQUAL:
    // (= i (vector-length v)) as a test. pc is at i, then REFER_LOCAL's word
    // and v, the words of the other two and the branch's offset.
F4_LOCAL_IS_VECTOR_LENGTH: {
    const Object i = LOCAL(pc[0]);
    const Object v = LOCAL(pc[2]);
    if (!v.isVector() || !i.isFixnum()) goto L_REFER_LOCAL_PUSH;
    const bool r = i.toFixnum() == static_cast<int64_t>(v.toVector()->length());
    ac = makeBoolean(r);
    SET_ONE_VALUE();
    if (r) {
        pc += 6;
    } else {
        JUMP_BY(pc + 5);
    }
    NEXT;
}

    // --- Entry fast paths -----------------------------------------------------------------------
    // The first word of a procedure's code (see EntryFastPaths.h): the
    // arguments are the frame's locals; a declined native form goes on
    // with the displaced handler, pc still at that instruction's operands.
#define ENTRY_FAST_PATH(index, nativeCall, frameWords)                  \
    {                                                                    \
        SAVE();                                                          \
        const Object r = nativeCall;                                     \
        if (r != Object()) {                                             \
            ac = r;                                                      \
            SET_ONE_VALUE();                                             \
            returnCount = frameWords;                                    \
            goto return_common;                                          \
        }                                                                \
        goto* reinterpret_cast<void*>(entries[index].displaced.raw());   \
    }
E_SUBSTRING:
    ENTRY_FAST_PATH(0, fastSubstring(fp[0], fp[1], fp[2]), 3)
E_STRING_TO_LIST:
    ENTRY_FAST_PATH(1, fastStringToList(fp[0], fp[1]), 2)
E_LIST_TO_STRING:
    ENTRY_FAST_PATH(2, fastListToString(fp[0]), 1)
E_STRING_COMPARE:
    ENTRY_FAST_PATH(3, fastStringCompare(fp[0], fp[1]), 2)
E_DECODE_INTEGERS:
    ENTRY_FAST_PATH(4, fastDecodeIntegers(fp[0]), 1)
E_STRING_UPCASE:
    ENTRY_FAST_PATH(5, fastStringUpcase(fp[0]), 1)
E_STRING_DOWNCASE:
    ENTRY_FAST_PATH(6, fastStringDowncase(fp[0]), 1)
E_STRING_FOLDCASE:
    ENTRY_FAST_PATH(7, fastStringDowncase(fp[0]), 1)
E_CHAR_UPCASE:
    ENTRY_FAST_PATH(8, fastCharUpcase(fp[0]), 1)
E_CHAR_DOWNCASE:
    ENTRY_FAST_PATH(9, fastCharDowncase(fp[0]), 1)
E_CHAR_FOLDCASE:
    ENTRY_FAST_PATH(10, fastCharDowncase(fp[0]), 1)
E_CHAR_ALPHABETIC_P:
    ENTRY_FAST_PATH(11, fastCharAlphabeticP(fp[0]), 1)
#undef ENTRY_FAST_PATH

#undef SAVE
#undef LOAD
#undef NEXT
#undef OPERAND
#undef PUSH
#undef POP
#undef RAISE
#undef SET_ONE_VALUE
#undef ENCODE_FP
#undef DECODE_FP
#undef JUMP_BY
#undef GROW
#undef KEEP_SP
#undef COMPARE
#undef RAISE_IN_CALL
#undef HANDLER_WORD
}

}  // namespace scheme
