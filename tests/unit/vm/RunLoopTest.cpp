// The run loop on hand-assembled code: instruction families, calls, tail
// calls, stack growth, continuations, multiple values, globals and errors.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "core/VMNeighbours.h"
#include "numeric/Number.h"
#include "builtins/data/Condition.h"
#include "builtins/data/Record.h"
#include "vm/Assembler.h"
#include "vm/TextMatcher.h"

namespace scheme {
namespace {

using test::assemble;
using test::Code;
using test::Constants;

// Runs small programs written in assembler text and compares what the run loop leaves in ac, on
// the stack and in the VM's other registers. The text passes through assemble, which fills `$name`
// operands from the Constants, and then through runCode. Longer tests install closures as globals
// in one run and call them in later runs on the same VM, so the order of the runs matters. Errors
// show up in a ConditionRecording created before the failing run, through a global `raise` that
// returns, or as exit status and output of a child process.
VM* newVM(int stackSize = 10000)
{
    return new (GC_malloc(sizeof(VM))) VM(stackSize, FalseValue, FalseValue, FalseValue, false);
}

// The assembled words live only until this function returns, yet closures created by them are
// called from later runs. The tests therefore depend on runCode working on its own prepared copy.
Object run(VM* vm, const std::string& text, const Constants& constants = {})
{
    Code code = assemble(text, constants);
    return vm->runCode(code.data(), static_cast<int>(code.size()));
}

std::string written(Object o) { return vmPrintToText(o, true); }

// Fetches the procedure object straight from the builtin table, so a program can receive it as a
// `$name` constant and call it without a global binding.
Object builtin(const char* name) { return builtinProcedures[builtinPosition(name)]; }

// --- Instruction families, one program per case --------------------------------------

struct ProgramCase {
    const char* name;
    // Has to end in HALT on the path it takes; what ac holds at that point is the result.
    const char* program;
    const char* expected;  // written form of the final ac
};

// Binary instructions take the first operand from the stack and the second from ac. LIST n takes
// all n elements from the stack and ignores ac (hence the 9 and 0 fillers), whereas VECTOR n takes
// the last element from ac. CDR_PUSH pushes the cdr but leaves ac alone: with (1 2 3) in ac it
// pushes (2 3), CAR then yields 1, and CONS gives ((2 3) . 1). A BRANCH_NOT_ instruction that
// jumps leaves #f in ac, as "branch-not-null" shows.
const ProgramCase programCases[] = {
    {"constant", "CONSTANT 42\nHALT", "42"},
    {"nop-undef", "NOP\nUNDEF\nHALT", "#<unspecified>"},
    {"cons", "CONSTANT_PUSH 1\nCONSTANT 2\nCONS\nHALT", "(1 . 2)"},
    {"list", "CONSTANT_PUSH 1\nCONSTANT_PUSH 2\nCONSTANT 9\nLIST 2\nHALT", "(1 2)"},
    {"vector", "CONSTANT_PUSH 'a\nCONSTANT_PUSH 'b\nCONSTANT 'c\nVECTOR 3\nHALT", "#(a b c)"},
    {"vector0", "VECTOR 0\nHALT", "#()"},
    {"car-cdr",
     "CONSTANT_PUSH 1\nCONSTANT_PUSH 2\nCONSTANT_PUSH 3\nCONSTANT ()\nLIST 3\n"
     "CDR_PUSH\nCAR\nCONS\nHALT",
     "((2 3) . 1)"},
    {"cadr", "CONSTANT_PUSH 1\nCONSTANT_PUSH 2\nCONSTANT 0\nLIST 2\nCADR\nHALT", "2"},
    {"cddr", "CONSTANT_PUSH 1\nCONSTANT_PUSH 2\nCONSTANT 0\nLIST 2\nCDDR\nHALT", "()"},
    {"caar-cdar",
     "CONSTANT_PUSH 1\nCONSTANT 2\nCONS\nPUSH\nLIST 1\nCAAR\nPUSH\n"
     "CONSTANT_PUSH 1\nCONSTANT 2\nCONS\nPUSH\nLIST 1\nCDAR\nCONS\nHALT",
     "(1 . 2)"},
    {"append2", "CONSTANT_PUSH 1\nCONSTANT_PUSH 2\nCONSTANT 0\nLIST 2\nPUSH\nCONSTANT_PUSH 4\nCONSTANT 0\n"
                "LIST 1\nAPPEND2\nHALT",
     "(1 2 4)"},
    {"append2-empty", "CONSTANT_PUSH ()\nCONSTANT 5\nAPPEND2\nHALT", "5"},
    {"set-car", "CONSTANT_PUSH 1\nCONSTANT 2\nCONS\nPUSH\nPUSH\nCONSTANT 9\nSET_CAR\nLIST 1\nCAR\nHALT",
     "(9 . 2)"},
    {"set-cdr", "CONSTANT_PUSH 1\nCONSTANT 2\nCONS\nPUSH\nPUSH\nCONSTANT 9\nSET_CDR\nLIST 1\nCAR\nHALT",
     "(1 . 9)"},
    {"predicates",
     "CONSTANT ()\nNULL_P\nPUSH\nCONSTANT 'a\nSYMBOL_P\nPUSH\nCONSTANT 1\nPAIR_P\nPUSH\nVECTOR 0\nVECTOR_P\n"
     "PUSH\nCONSTANT #f\nNOT\nPUSH\nLIST 5\nHALT",
     "(#t #t #f #t #t)"},
    {"eq-eqv-equal",
     "CONSTANT_PUSH 'a\nCONSTANT 'a\nEQ\nPUSH\nCONSTANT_PUSH 3\nCONSTANT 3\nEQV\nPUSH\n"
     "CONSTANT_PUSH \"ab\"\nCONSTANT \"ab\"\nEQUAL\nPUSH\nCONSTANT_PUSH \"ab\"\nCONSTANT \"ab\"\nEQ\nPUSH\nLIST 4\nHALT",
     "(#t #t #t #f)"},
    {"vector-ops",
     "FRAME @d\nCLOSURE @e 0 #f 0 20 #f\nCONSTANT_PUSH 3\nCONSTANT 'x\nMAKE_VECTOR\nPUSH\n"
     "REFER_LOCAL_PUSH 0\nCONSTANT_PUSH 1\nCONSTANT 'y\nVECTOR_SET\n"
     "REFER_LOCAL_PUSH 0\nCONSTANT 1\nVECTOR_REF\nPUSH\nREFER_LOCAL 0\nVECTOR_LENGTH\nPUSH\nREFER_LOCAL_PUSH 0\n"
     "LIST 3\nRETURN 1\ne:\nCALL 0\nd:\nHALT",
     "(y 3 #(x y x))"},
    {"fixnum-overflow-boundary", "CONSTANT_PUSH 536870910\nCONSTANT 1\nNUMBER_ADD\nHALT", "536870911"},
    {"comparisons",
     "CONSTANT_PUSH 1\nCONSTANT 2\nNUMBER_LT\nPUSH\nCONSTANT_PUSH 2\nCONSTANT 2\nNUMBER_LE\nPUSH\n"
     "CONSTANT_PUSH 1\nCONSTANT 2\nNUMBER_GT\nPUSH\nCONSTANT_PUSH 2\nCONSTANT 3\nNUMBER_GE\nPUSH\n"
     "CONSTANT_PUSH 4\nCONSTANT 4\nNUMBER_EQUAL\nPUSH\nLIST 5\nHALT",
     "(#t #t #f #f #t)"},
    {"test-branch", "CONSTANT #f\nTEST @no\nCONSTANT 'yes\nHALT\nno:\nCONSTANT 'no\nHALT", "no"},
    {"not-test", "CONSTANT #f\nNOT_TEST @jumped\nCONSTANT 'fell\nHALT\njumped:\nHALT", "fell"},
    {"branch-not-null", "CONSTANT 1\nBRANCH_NOT_NULL @other\nCONSTANT 'null\nHALT\nother:\nHALT", "#f"},
    {"branch-not-eq", "CONSTANT_PUSH 'a\nCONSTANT 'a\nBRANCH_NOT_EQ @no\nCONSTANT 'same\nHALT\nno:\nHALT", "same"},
    {"branch-not-eqv", "CONSTANT_PUSH 1\nCONSTANT 2\nBRANCH_NOT_EQV @no\nHALT\nno:\nCONSTANT 'differ\nHALT",
     "differ"},
    {"branch-not-equal",
     "CONSTANT_PUSH \"x\"\nCONSTANT \"x\"\nBRANCH_NOT_EQUAL @no\nCONSTANT 'equal\nHALT\nno:\nHALT", "equal"},
    {"branch-not-lt", "CONSTANT_PUSH 3\nCONSTANT 2\nBRANCH_NOT_LT @no\nHALT\nno:\nCONSTANT 'not-less\nHALT",
     "not-less"},
    {"branch-not-gt", "CONSTANT_PUSH 3\nCONSTANT 2\nBRANCH_NOT_GT @no\nCONSTANT 'greater\nHALT\nno:\nHALT",
     "greater"},
    {"branch-not-le-ge",
     "CONSTANT_PUSH 2\nCONSTANT 2\nBRANCH_NOT_LE @no\nCONSTANT_PUSH 2\nCONSTANT 3\nBRANCH_NOT_GE @yes\nHALT\n"
     "yes:\nCONSTANT 'ok\nHALT\nno:\nHALT",
     "ok"},
    {"branch-not-number-equal",
     "CONSTANT_PUSH 2\nCONSTANT 2\nBRANCH_NOT_NUMBER_EQUAL @no\nCONSTANT 'eq\nHALT\nno:\nHALT", "eq"},
    {"local-jmp", "LOCAL_JMP @there\nCONSTANT 'skipped\nHALT\nthere:\nCONSTANT 'there\nHALT", "there"},
    {"make-instruction-data", "CONSTANT 11\nHALT", "11"},
};

TEST(RunLoop, InstructionFamilies)
{
    VM* vm = newVM();
    for (const ProgramCase& c : programCases) {
        // The checks below do not stop the loop on a mismatch, so the trace is what tells which
        // program failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(run(vm, c.program)), c.expected);
    }
}

TEST(RunLoop, LocalsAndArithmetic)
{
    VM* vm = newVM();
    // fp is null at top level: use a closure body so locals are real.
    const char* program = R"(
        FRAME @done
        CONSTANT_PUSH 7
        CONSTANT_PUSH 5
        CLOSURE @end 2 #f 0 8 #f
          REFER_LOCAL_PUSH 0
          REFER_LOCAL 1
          NUMBER_ADD_PUSH           ; 12
          CONSTANT 2
          NUMBER_SUB_PUSH           ; 10
          CONSTANT 3
          NUMBER_MUL                ; 30
          RETURN 2
        end:
        CALL 2
        done:
        HALT)";
    // The arguments 7 and 5 are locals 0 and 1: 7 + 5 = 12 is pushed, 12 - 2 = 10 is pushed, and
    // 10 * 3 = 30 is returned in ac.
    EXPECT_EQ(written(run(vm, program)), "30");
    // RETURN 2 has to drop both arguments as well as the frame opened by FRAME; a wrong count
    // would leave sp off the base.
    EXPECT_EQ(vm->sp, vm->stackBase);

    // Checks that a captured variable is shared and not copied. BOX 0 replaces the argument 5 by a
    // box, the inner closure captures that box as its one free variable, and ASSIGN_FREE stores 9
    // into it. The inner closure is pushed and so becomes local 1, which is why the outer body
    // returns with RETURN 2 although it takes one argument.
    const char* boxes = R"(
        FRAME @done
        CONSTANT_PUSH 5
        CLOSURE @end 1 #f 0 8 #f
          BOX 0                      ; the argument becomes a box
          REFER_LOCAL 0
          PUSH                       ; a closure over the box
          CLOSURE @inner 0 #f 1 4 #f
            CONSTANT 9
            ASSIGN_FREE 0
            REFER_FREE 0
            INDIRECT
            RETURN 0
          inner:
          PUSH
          FRAME @after
          REFER_LOCAL 1
          CALL 0
          after:
          REFER_LOCAL 0
          INDIRECT                   ; the outer frame sees the assignment
          RETURN 2
        end:
        CALL 1
        done:
        HALT)";
    // The value would still be 5 if the closure had captured the contents in place of the box.
    EXPECT_EQ(written(run(vm, boxes)), "9");
}

TEST(RunLoop, LetFramesDisplaysAndShiftj)
{
    VM* vm = newVM();
    // (let loop ((i 0) (acc ())) (if (= i 3) acc (loop (+ i 1) (cons i acc))))
    // inside a let with a free variable held by a display.
    const char* program = R"(
        FRAME @done
        CLOSURE @end 0 #f 0 20 #f
          LET_FRAME 10
          CONSTANT_PUSH 'free
          DISPLAY 1
          CONSTANT_PUSH 0
          CONSTANT_PUSH ()
          ENTER 2
        loop:
          REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 0 3 @again
          REFER_LOCAL_PUSH 1
          REFER_FREE 0
          CONS
          LEAVE 2
          RETURN 0
        again:
          REFER_LOCAL_PUSH_CONSTANT 0 1
          NUMBER_ADD_PUSH
          REFER_LOCAL_PUSH 0
          REFER_LOCAL 1
          CONS
          PUSH
          SHIFTJ 2 2 0
          LOCAL_JMP @loop
        end:
        CALL 0
        done:
        HALT)";
    // DISPLAY 1 takes the pushed symbol as free variable 0, and ENTER 2 turns the next two pushed
    // words into locals i and acc. A round pushes i + 1 and (cons i acc), and SHIFTJ moves these
    // two words over the old locals before the jump: 0 and (), 1 and (0), 2 and (1 0), 3 and (2 1
    // 0). At i = 3 acc is consed onto the free variable.
    EXPECT_EQ(written(run(vm, program)), "((2 1 0) . free)");
    // LEAVE 2 has to undo the let frame before RETURN 0 looks for the call frame; the base is
    // reached again only if both remove exactly what was pushed.
    EXPECT_EQ(vm->sp, vm->stackBase);
}

TEST(RunLoop, NumericInstructionsUseTheGenericArithmetic)
{
    VM* vm = newVM();
    // The flonums are passed in as constants; 0.0 / 0.0 yields the NaN.
    Constants k = {{"x", makeFlonum(1.5)}, {"nan", makeFlonum(0.0 / 0.0)}, {"one", makeFlonum(1.0)}};
    // Fixnums run from -536870912 to 536870911. The first three programs step just outside that
    // range, for example 536870911 + 1 = 536870912, and must give the exact integer instead of
    // wrapping. In the NaN program both comparisons give #f, and the equality branch is taken with
    // #f in ac even though both operands are the same object; the PUSH after the label adds that
    // third #f to the list.
    const ProgramCase cases[] = {
        {"sum leaves the fixnums", "CONSTANT_PUSH 536870911\nCONSTANT 1\nNUMBER_ADD\nHALT", "536870912"},
        {"difference leaves the fixnums", "CONSTANT_PUSH -536870912\nCONSTANT 1\nNUMBER_SUB\nHALT", "-536870913"},
        {"product leaves the fixnums", "CONSTANT_PUSH 536870911\nCONSTANT 4\nNUMBER_MUL\nHALT", "2147483644"},
        {"flonum times fixnum", "CONSTANT_PUSH $x\nCONSTANT 2\nNUMBER_MUL\nHALT", "3.0"},
        {"fixnum times flonum", "CONSTANT_PUSH 2\nCONSTANT $x\nNUMBER_MUL\nHALT", "3.0"},
        {"exact quotient", "CONSTANT_PUSH 1\nCONSTANT 3\nNUMBER_DIV\nHALT", "1/3"},
        {"nan orders nothing",
         "CONSTANT_PUSH $one\nCONSTANT $nan\nNUMBER_LT\nPUSH\nCONSTANT_PUSH $one\nCONSTANT $nan\nNUMBER_GT\nPUSH\n"
         "CONSTANT_PUSH $nan\nCONSTANT $nan\nBRANCH_NOT_NUMBER_EQUAL @no\nCONSTANT 'equal\nHALT\nno:\nPUSH\nLIST 3\nHALT",
         "(#f #f #f)"},
        {"mixed comparison", "CONSTANT_PUSH 1\nCONSTANT $x\nNUMBER_LT\nHALT", "#t"},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(run(vm, c.program, k)), c.expected);
    }
}

TEST(RunLoop, CyclicIrritantsPrintBounded)
{
    ConditionRecording recording;
    VM* vm = newVM();
    Object ring = makeList2(Object::makeFixnum(1), Object::makeFixnum(2));
    // Points the second pair back at the first, so a printer that simply followed the cdrs would
    // go on with 1 2 1 2 forever.
    ring.cdr().toPair()->cdr = ring;
    raiseWrongArgumentType(vm, "length", "list", ring, makeList1(ring));
    ASSERT_EQ(recording.conditions.size(), 1u);
    // The 40 characters compared are the 24 of the text up to and including the opening
    // parenthesis, plus four rounds of "1 2 ". Where the printer cuts the list off is left open.
    EXPECT_EQ(recording.conditions[0].message.substr(0, 40), "list required, but got (1 2 1 2 1 2 1 2 ");
}

// --- Calls ------------------------------------------------------------------------------

const char* fibProgram = R"(
    CLOSURE @fibEnd 1 #f 0 12 #f
      REFER_LOCAL_PUSH_CONSTANT 0 2
      BRANCH_NOT_LT @recurse
      REFER_LOCAL 0
      RETURN 1
    recurse:
      FRAME @first
      REFER_LOCAL_PUSH_CONSTANT 0 1
      NUMBER_SUB_PUSH
      REFER_GLOBAL_CALL 'fib 1
    first:
      PUSH
      FRAME @second
      REFER_LOCAL_PUSH_CONSTANT 0 2
      NUMBER_SUB_PUSH
      REFER_GLOBAL_CALL 'fib 1
    second:
      NUMBER_ADD
      RETURN 1
    fibEnd:
    DEFINE_GLOBAL 'fib
    FRAME @done
    CONSTANT_PUSH 25
    REFER_GLOBAL_CALL 'fib 1
    done:
    HALT)";

TEST(RunLoop, Fib25)
{
    VM* vm = newVM();
    // fib(n) is n below 2 and fib(n - 1) + fib(n - 2) otherwise, which gives 75025 for 25. The
    // first result is pushed before the second FRAME, so it lies beneath the second call and must
    // survive it until NUMBER_ADD pops it as left operand.
    EXPECT_EQ(run(vm, fibProgram), Object::makeFixnum(75025));
    EXPECT_EQ(vm->sp, vm->stackBase);
}

TEST(RunLoop, TailLoopRunsInConstantStack)
{
    VM* vm = newVM();
    // (define (loop i acc) (if (= i 0) acc (loop (- i 1) (+ acc 1))))
    const char* program = R"(
        CLOSURE @end 2 #f 0 8 #f
          REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 0 0 @again
          REFER_LOCAL 1
          RETURN 2
        again:
          REFER_LOCAL_PUSH_CONSTANT 0 1
          NUMBER_SUB_PUSH
          REFER_LOCAL_PUSH_CONSTANT 1 1
          NUMBER_ADD_PUSH
          REFER_GLOBAL 'tail-loop
          SHIFT_CALL 2 2 2
        end:
        DEFINE_GLOBAL 'tail-loop
        FRAME @done
        CONSTANT_PUSH 1000000
        CONSTANT_PUSH 0
        REFER_GLOBAL_CALL 'tail-loop 2
        done:
        HALT)";
    // Remembered because growth is the symptom looked for: a loop that kept even one word per
    // round would need a million words, far more than the initial 10000.
    const int sizeBefore = vm->stackSize;
    // SHIFT_CALL 2 2 2 moves the two new arguments over the two old ones and calls with two,
    // reusing the caller's frame. The loop counts i down from 1000000 to 0 while acc counts up, so
    // acc ends at 1000000.
    EXPECT_EQ(run(vm, program), Object::makeFixnum(1000000));
    EXPECT_EQ(vm->stackSize, sizeBefore);
    EXPECT_EQ(vm->sp, vm->stackBase);
}

// (deep n) is 0 for 0 and 1 + (deep (- n 1)) otherwise. The addition happens after the inner call
// returns, so a frame and an argument stay on the stack per level, and the result equals n.
// PUSH_CONSTANT 1 first pushes the inner result from ac and then loads 1.
const char* deepProgram = R"(
    CLOSURE @end 1 #f 0 10 #f
      REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 0 0 @recurse
      CONSTANT 0
      RETURN 1
    recurse:
      FRAME @back
      REFER_LOCAL_PUSH_CONSTANT 0 1
      NUMBER_SUB_PUSH
      REFER_GLOBAL_CALL 'deep 1
    back:
      PUSH_CONSTANT 1
      NUMBER_ADD
      RETURN 1
    end:
    DEFINE_GLOBAL 'deep
    FRAME @done
    CONSTANT_PUSH $n
    REFER_GLOBAL_CALL 'deep 1
    done:
    HALT)";

TEST(RunLoop, DeepRecursionGrowsTheStack)
{
    VM* vm = newVM();
    const int sizeBefore = vm->stackSize;
    EXPECT_EQ(run(vm, deepProgram, {{"n", Object::makeFixnum(1000000)}}), Object::makeFixnum(1000000));
    // More than 100 times the initial 10000 words, thus over a million: one pending level holds at
    // least its argument, and there are a million levels.
    EXPECT_GT(vm->stackSize, sizeBefore * 100);
    EXPECT_EQ(vm->sp, vm->stackBase);
    // Growth has to update base, end and size together; a stale one would make later limit checks
    // compare against the wrong region.
    EXPECT_EQ(vm->stackEnd - vm->stackBase, vm->stackSize);
}

TEST(RunLoop, RestListsAndArgumentCounts)
{
    VM* vm = newVM();
    // (lambda (a . rest) (cons a rest)) with 1 and 3 arguments.
    const char* restProgram = R"(
        FRAME @done
        CONSTANT_PUSH 1
        CONSTANT_PUSH 2
        CONSTANT_PUSH 3
        CLOSURE @end 2 #t 0 4 #f
          REFER_LOCAL_PUSH 0
          REFER_LOCAL 1
          CONS
          RETURN 2
        end:
        CALL $argc
        done:
        HALT)";
    // With `#t` in the closure's rest position, the declared count 2 includes the rest parameter.
    // Three arguments therefore become a = 1 and rest = (2 3), and consing them gives (1 2 3).
    EXPECT_EQ(written(run(vm, restProgram, {{"argc", Object::makeFixnum(3)}})), "(1 2 3)");
    // Three words were pushed but RETURN 2 drops two, so the call must already have folded the
    // surplus arguments into one rest slot.
    EXPECT_EQ(vm->sp, vm->stackBase);

    struct CountCase {
        const char* program;
        // How the callee appears in the condition: a closure without source information is shown
        // as #<closure>, one with it by its name, parameters, file and line.
        const char* who;
        const char* message;
        const char* irritants;
    };
    // The required number is the closure's declared count, which also holds for a rest closure:
    // the second program declares 2 with a rest list, gets 0 arguments and is reported as required
    // 2, got 0. The irritants are the arguments that were passed, in call order.
    const CountCase cases[] = {
        {"FRAME @d\nCONSTANT_PUSH 1\nCONSTANT_PUSH 2\nCONSTANT_PUSH 3\nCLOSURE @e 2 #f 0 4 #f\nRETURN 2\ne:\n"
         "CALL 3\nd:\nHALT",
         "#<closure>", "wrong number of arguments (required 2, got 3)", "(1 2 3)"},
        {"FRAME @d\nCLOSURE @e 2 #t 0 4 #f\nRETURN 2\ne:\nCALL 0\nd:\nHALT", "#<closure>",
         "wrong number of arguments (required 2, got 0)", "()"},
        {"FRAME @d\nCONSTANT_PUSH 1\nCLOSURE @e 0 #f 0 4 $info\nRETURN 0\ne:\nCALL 1\nd:\nHALT",
         "(f x) :a.scm:3", "wrong number of arguments (required 0, got 1)", "(1)"},
    };
    // Source information has the shape ((file line) name parameter ...), which is printed as "(f
    // x) :a.scm:3".
    Object info = makeList3(makeList2(makeStringFromCString("a.scm"), Object::makeFixnum(3)),
                            internLiteral("f"), internLiteral("x"));
    for (const CountCase& c : cases) {
        ConditionRecording recording;
        // The failed call may leave registers and stack in any state, so a new VM keeps that from
        // reaching the next case.
        VM* fresh = newVM();
        run(fresh, c.program, {{"info", info}});
        // Only the first condition is compared; the run may go on after the failed call and raise
        // further ones.
        ASSERT_GE(recording.conditions.size(), 1u) << c.program;
        EXPECT_EQ(recording.conditions[0].type, "&assertion");
        EXPECT_EQ(recording.conditions[0].who, c.who);
        EXPECT_EQ(recording.conditions[0].message, c.message);
        EXPECT_EQ(recording.conditions[0].irritants, c.irritants);
    }
}

TEST(RunLoop, InvalidApplication)
{
    // Covers an immediate and a heap object, neither of which is a procedure. The `$pair` constant
    // is supplied for both runs and is simply not referenced by the first.
    for (const char* callee : {"5", "$pair"}) {
        ConditionRecording recording;
        VM* vm = newVM();
        run(vm, std::string("FRAME @d\nCONSTANT ") + callee + "\nCALL 0\nd:\nHALT",
            {{"pair", cons(Object::makeFixnum(1), Object::makeFixnum(2))}});
        ASSERT_EQ(recording.conditions.size(), 1u);
        EXPECT_EQ(recording.conditions[0].who, "apply");
        EXPECT_EQ(recording.conditions[0].message, "invalid application");
    }
}

// --- Errors raised by instructions -----------------------------------------------------------

struct ErrorCase {
    const char* program;
    const char* type;
    // Names the Scheme procedure the instruction stands for, such as "set-car!" for SET_CAR, and
    // not the instruction itself. BRANCH_NOT_NUMBER_EQUAL reports "==" where NUMBER_EQUAL reports
    // "=".
    const char* who;
    const char* message;
    // The irritant list in written form; "()" where the offending value is already part of the
    // message.
    const char* irritants;
};

TEST(RunLoop, InstructionErrors)
{
    // Some reports are less obvious. CADR on a one-element list blames the empty tail it reached,
    // so the irritant is () inside the list. A negative index and a symbol used as index share one
    // message. The vector size 536870911 is a valid fixnum but is refused as too big, with its own
    // condition type. Addition puts both operands into the message, while multiplication lists
    // them as irritants. A global written 'x@renamed is reported by the part after the @.
    const ErrorCase cases[] = {
        {"CONSTANT ()\nCAR\nHALT", "&assertion", "car", "pair required", "(())"},
        {"CONSTANT_PUSH 1\nCONSTANT ()\nLIST 1\nCADR\nHALT", "&assertion", "cadr", "pair required", "(())"},
        {"CONSTANT 5\nCDR_PUSH\nHALT", "&assertion", "cdr", "pair required", "(5)"},
        {"CONSTANT_PUSH 5\nCONSTANT 1\nSET_CAR\nHALT", "&assertion", "set-car!", "pair required", "(5)"},
        {"CONSTANT_PUSH 5\nCONSTANT 0\nVECTOR_REF\nHALT", "&assertion", "vector-ref", "vector required", "(5)"},
        {"VECTOR 0\nPUSH\nCONSTANT -1\nVECTOR_REF\nHALT", "&assertion", "vector-ref", "index out of range", "(-1)"},
        {"CONSTANT 7\nVECTOR 1\nPUSH\nCONSTANT 'a\nVECTOR_REF\nHALT", "&assertion", "vector-ref",
         "index out of range", "(a)"},
        {"VECTOR 0\nPUSH\nCONSTANT_PUSH 0\nCONSTANT 1\nVECTOR_SET\nHALT", "&assertion", "vector-set!",
         "index out of range", "(0)"},
        {"CONSTANT 5\nVECTOR_LENGTH\nHALT", "&assertion", "vector-length", "vector required", "(5)"},
        {"CONSTANT_PUSH -1\nCONSTANT 0\nMAKE_VECTOR\nHALT", "&assertion", "make-vector",
         "non-negative fixnum required, but got -1", "()"},
        {"CONSTANT_PUSH 536870911\nCONSTANT 0\nMAKE_VECTOR\nHALT", "&implementation-restriction", "make-vector",
         "vector too big", "(536870911)"},
        {"CONSTANT_PUSH 1\nCONSTANT 'a\nNUMBER_ADD\nHALT", "&assertion", "+", "number required, but got (1 a)",
         "()"},
        {"CONSTANT_PUSH 1\nCONSTANT 'a\nNUMBER_SUB_PUSH\nHALT", "&assertion", "-", "number required, but got (1 a)",
         "()"},
        {"CONSTANT_PUSH 'a\nCONSTANT 2\nNUMBER_MUL\nHALT", "&assertion", "*", "wrong type arguments", "(a 2)"},
        {"CONSTANT_PUSH 1\nCONSTANT 0\nNUMBER_DIV\nHALT", "&assertion", "/", "division by zero", "(1 0)"},
        {"CONSTANT_PUSH 1\nCONSTANT 'a\nNUMBER_LT\nHALT", "&assertion", "<", "number required, but got (1 a)",
         "()"},
        {"CONSTANT_PUSH 4\nCONSTANT 'a\nNUMBER_EQUAL\nHALT", "&assertion", "=", "number required, but got (4 a)",
         "()"},
        {"CONSTANT_PUSH 1\nCONSTANT 'a\nBRANCH_NOT_NUMBER_EQUAL @x\nx:\nHALT", "&assertion", "==",
         "number required, but got (1 a)", "()"},
        {"CONSTANT_PUSH 1\nCONSTANT 'a\nBRANCH_NOT_GE @x\nx:\nHALT", "&assertion", ">=",
         "number required, but got (1 a)", "()"},
        {"CONSTANT_PUSH 1\nCONSTANT 5\nAPPEND2\nHALT", "&assertion", "append", "list required, but got 1", "()"},
        {"REFER_GLOBAL 'no-such-global\nHALT", "&undefined", "eval", "unbound variable", "(no-such-global)"},
        {"REFER_GLOBAL 'x@renamed\nHALT", "&undefined", "eval", "unbound variable", "(renamed)"},
        {"CONSTANT 1\nDEFINE_GLOBAL 'twice\nDEFINE_GLOBAL 'twice\nHALT", "&error", "define", "defined twice",
         "(twice)"},
        {"COMPILE_ERROR 'who \"what\" ()\nHALT", "&assertion", "who", "what", "()"},
        {"UNFIXED_JUMP 0\nHALT", "&assertion", "UNFIXED_JUMP", "bug of VM", "()"},
        {"CONSTANT 5\nREAD\nHALT", "&assertion", "read", "textual input port required", "(5)"},
        {"CONSTANT 5\nREAD_CHAR\nHALT", "&assertion", "read-char", "textual input port required", "(5)"},
        {"CONSTANT 5\nPUSH\nCONSTANT 5\nAPPLY\nHALT", "&assertion", "apply", "bug?", "(5)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.program);
        ConditionRecording recording;
        // Separate VMs keep what one failed program leaves in registers, stack and globals away
        // from the next one.
        VM* vm = newVM();
        run(vm, c.program);
        // More than one condition is allowed, because the instructions after the failing one may
        // still run on its unusable result.
        ASSERT_GE(recording.conditions.size(), 1u);
        EXPECT_EQ(recording.conditions[0].type, c.type);
        EXPECT_EQ(recording.conditions[0].who, c.who);
        EXPECT_EQ(recording.conditions[0].message, c.message);
        EXPECT_EQ(recording.conditions[0].irritants, c.irritants);
    }
}

// A raise that returns (a program's own raise, or a handler of
// raise-continuable) gives its value to the failed instruction, which then
// leaves the stack as it would have: the fused _PUSH forms have pushed, a
// failed call has popped its arguments and its frame.
TEST(RunLoop, ErrorPathsKeepTheStackWhenRaiseReturns)
{
    // The CONS after a failed _PUSH form needs a word on the stack. Had the push been skipped,
    // CONS would pop from beneath an otherwise empty stack. After CAR_PUSH the pushed word is the
    // unspecified value, giving (#<unspecified> . x). After a failed call, execution resumes at
    // the label of its FRAME with the value of `raise` in ac, so the program with PUSH and CONS
    // there gives (returned . x).
    const ProgramCase cases[] = {
        {"CAR_PUSH", "CONSTANT 5\nCAR_PUSH\nCONSTANT 'x\nCONS\nHALT", "(#<unspecified> . x)"},
        {"CDR_PUSH", "CONSTANT 5\nCDR_PUSH\nCONSTANT 'x\nCONS\nHALT", "(#<unspecified> . x)"},
        {"NUMBER_ADD_PUSH", "CONSTANT_PUSH 1\nCONSTANT 'a\nNUMBER_ADD_PUSH\nCONSTANT 'x\nCONS\nHALT",
         "(#<unspecified> . x)"},
        {"NUMBER_SUB_PUSH", "CONSTANT_PUSH 1\nCONSTANT 'a\nNUMBER_SUB_PUSH\nCONSTANT 'x\nCONS\nHALT",
         "(#<unspecified> . x)"},
        {"REFER_GLOBAL_PUSH", "REFER_GLOBAL_PUSH 'unbound-here\nCONSTANT 'x\nCONS\nHALT", "(#<unspecified> . x)"},
        {"CALL of a non-procedure", "FRAME @d\nCONSTANT_PUSH 1\nCONSTANT 5\nCALL 1\nd:\nPUSH\nCONSTANT 'x\nCONS\nHALT",
         "(returned . x)"},
        {"unbound REFER_GLOBAL_CALL", "FRAME @d\nCONSTANT_PUSH 1\nREFER_GLOBAL_CALL 'unbound-here 1\nd:\nHALT",
         "returned"},
        {"wrong argument count",
         "FRAME @d\nCONSTANT_PUSH 1\nCONSTANT_PUSH 2\nCLOSURE @e 1 #f 0 4 #f\nREFER_LOCAL 0\nRETURN 1\ne:\nCALL 2\n"
         "d:\nHALT",
         "returned"},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        VM* vm = newVM();
        // Installs a `raise` that ignores its condition and returns the symbol `returned`. It has
        // to run before the case on the same VM, as otherwise the error would not find a handler
        // that comes back.
        run(vm, "CLOSURE @end 1 #f 0 4 #f\nCONSTANT 'returned\nRETURN 1\nend:\nDEFINE_GLOBAL 'raise\nHALT");
        EXPECT_EQ(written(run(vm, c.program)), c.expected);
        // Checks the other half of the rule: one word too many or too few after the error path
        // would show up here even if the value were right.
        EXPECT_EQ(vm->sp, vm->stackBase);
    }
}

TEST(RunLoop, UnknownOpcodeRaisesWhenReached)
{
    ConditionRecording recording;
    VM* vm = newVM();
    // Assembled as a valid program first, since the text form names its instructions; word 0 is
    // then overwritten directly.
    Code code = assemble("NOP\nHALT");
    code[0] = Object::makeInstruction(200);  // beyond the instruction set
    vm->runCode(code.data(), static_cast<int>(code.size()));
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].who, "VM");
    EXPECT_EQ(recording.conditions[0].message, "unknown instruction, bug of VM");
}

// --- Globals ----------------------------------------------------------------------------------

TEST(RunLoop, ResolvedGlobalSeesRedefinition)
{
    VM* vm = newVM();
    vm->defineGlobal(internLiteral("g"), Object::makeFixnum(1));
    // One prepared copy run twice: the second run reads the resolved cell.
    const char* getter = R"(
        CLOSURE @end 0 #f 0 4 #f
          REFER_GLOBAL 'g
          RETURN 0
        end:
        DEFINE_GLOBAL 'get-g
        HALT)";
    // This run only installs the closure. Its body is prepared once and kept, while the calling
    // program below is assembled anew for each call.
    run(vm, getter);
    const char* callGetter = "FRAME @d\nREFER_GLOBAL_CALL 'get-g 0\nd:\nHALT";
    // The first call resolves the reference to `g` inside the kept body; the following calls go
    // through what was resolved here.
    EXPECT_EQ(run(vm, callGetter), Object::makeFixnum(1));
    // Redefinition has to store into the cell that the getter already uses. A new cell for `g`
    // would leave the next call answering 1.
    vm->defineGlobal(internLiteral("g"), Object::makeFixnum(2));
    EXPECT_EQ(run(vm, callGetter), Object::makeFixnum(2));
    Object setArgs[2] = {internLiteral("g"), Object::makeFixnum(3)};
    // The builtin that sets a symbol's value must reach the same cell as defineGlobal does, so the
    // getter now answers 3.
    setSymbolValueBangEx(vm, 2, setArgs);
    EXPECT_EQ(run(vm, callGetter), Object::makeFixnum(3));
    // set! of an undefined global defines it.
    EXPECT_EQ(run(vm, "CONSTANT 4\nASSIGN_GLOBAL 'fresh\nREFER_GLOBAL 'fresh\nHALT"), Object::makeFixnum(4));
}

// --- Multiple values --------------------------------------------------------------------------

std::string pushes(int n)
{
    // Lays the values out as VALUES n expects them, with the first n - 1 on the stack and the last
    // in ac. pushes(3) gives CONSTANT_PUSH 1, CONSTANT_PUSH 2, CONSTANT 3. n has to be at least 1,
    // because a final CONSTANT line is produced in any case.
    std::string s;
    for (int i = 1; i < n; i++) s += "CONSTANT_PUSH " + std::to_string(i) + "\n";
    return s + "CONSTANT " + std::to_string(n) + "\n";
}

TEST(RunLoop, ValuesAndReceive)
{
    VM* vm = newVM();
    // 257 is the largest count the instruction accepts: the first value is returned in ac and the
    // remaining 256 go to the buffer.
    EXPECT_EQ(run(vm, pushes(257) + "VALUES 257\nHALT"), Object::makeFixnum(1));
    EXPECT_EQ(vm->valuesCount, 257);
    // Value number i is at index i - 2, as the first one is not stored here, so value 257 is at
    // index 255.
    EXPECT_EQ(vm->valuesBuffer[255], Object::makeFixnum(257));
    {
        ConditionRecording recording;
        // One value more no longer fits; the irritant is the count that was asked for.
        run(vm, pushes(258) + "VALUES 258\nHALT");
        ASSERT_EQ(recording.conditions.size(), 1u);
        EXPECT_EQ(recording.conditions[0].message, "too many values");
        EXPECT_EQ(recording.conditions[0].irritants, "(258)");
    }
    // Zero values must reset the count, which is still nonzero from the runs above.
    run(vm, "VALUES 0\nHALT");
    EXPECT_EQ(vm->valuesCount, 0);

    // RECEIVE then ENTER inside a closure body.
    const char* receive = R"(
        FRAME @done
        CLOSURE @end 0 #f 0 10 #f
          CONSTANT_PUSH 'a
          CONSTANT_PUSH 'b
          CONSTANT 'c
          VALUES 3
          RECEIVE $req $rest
          ENTER $locals
          REFER_LOCAL_PUSH 0
          REFER_LOCAL 1
          CONS
          RETURN $locals
        end:
        CALL 0
        done:
        HALT)";
    // Assembles the same text with different operands. ENTER and RETURN need the number of local
    // slots, which is the required variables plus one if there is a rest variable, so `rest` has
    // to be 0 or 1.
    auto receiveWith = [&](int req, int rest) {
        return run(vm, receive,
                   {{"req", Object::makeFixnum(req)},
                    {"rest", Object::makeFixnum(rest)},
                    {"locals", Object::makeFixnum(req + rest)}});
    };
    // With one required variable and a rest variable, local 0 is a and local 1 is the list (b c);
    // consing them prints as (a b c).
    EXPECT_EQ(written(receiveWith(1, 1)), "(a b c)");
    // With two required variables, local 1 is b itself and the rest list (c) sits unread in local
    // 2, so the result is the pair (a . b).
    EXPECT_EQ(written(receiveWith(2, 1)), "(a . b)");
    struct {
        int req, rest;
        const char* message;
        const char* irritants;
    } errors[] = {{2, 0, "received more values than expected", "(3 2)"},
                  {4, 1, "received fewer values than expected", "(3 4)"}};
    // The irritants are the number of values received, followed by the number required: three
    // values against 2 without a rest list, and three against at least 4. `locals` is 0 here,
    // because a failed RECEIVE has no variables to enter.
    for (auto& e : errors) {
        ConditionRecording recording;
        VM* fresh = newVM();
        run(fresh, receive,
            {{"req", Object::makeFixnum(e.req)}, {"rest", Object::makeFixnum(e.rest)}, {"locals", Object::makeFixnum(0)}});
        ASSERT_GE(recording.conditions.size(), 1u);
        EXPECT_EQ(recording.conditions[0].who, "receive");
        EXPECT_EQ(recording.conditions[0].message, e.message);
        EXPECT_EQ(recording.conditions[0].irritants, e.irritants);
    }
}

TEST(RunLoop, ValuesBuiltin)
{
    VM* vm = newVM();
    Object args[257];
    for (int i = 0; i < 257; i++) args[i] = Object::makeFixnum(i);
    // The builtin accepts 256 values, one fewer than the instruction, and likewise returns the
    // first one, which is 0 as the array counts from 0.
    EXPECT_EQ(valuesEx(vm, 256, args), Object::makeFixnum(0));
    EXPECT_EQ(vm->valuesCount, 256);
    ConditionRecording recording;
    valuesEx(vm, 257, args);
    ASSERT_EQ(recording.conditions.size(), 1u);
    // Here the irritant is the limit 256, whereas the VALUES instruction reports the count that
    // was asked for.
    EXPECT_EQ(recording.conditions[0].irritants, "(256)");
}

// --- Continuations ------------------------------------------------------------------------------

// (define (call/cc proc) (proc <continuation>)): MAKE_CONTINUATION 1 drops
// call/cc's argument when the continuation returns.
const char* callccDefinition = R"(
    CLOSURE @end 1 #f 0 6 #f
      MAKE_CONTINUATION 1
      PUSH
      REFER_LOCAL 0
      SHIFT_CALL 1 1 1
    end:
    DEFINE_GLOBAL 'call/cc
    HALT)";

// (define (call/ec proc) (proc <escape>)): MAKE_CONTINUATION -2 makes an
// escape-only continuation that drops call/ec's argument when it returns.
const char* callecDefinition = R"(
    CLOSURE @end 1 #f 0 6 #f
      MAKE_CONTINUATION -2
      PUSH
      REFER_LOCAL 0
      SHIFT_CALL 1 1 1
    end:
    DEFINE_GLOBAL 'call/ec
    HALT)";

TEST(RunLoop, ContinuationReenteredFromLaterRuns)
{
    VM* vm = newVM();
    // Installs call/cc on this VM before any program refers to it.
    run(vm, callccDefinition);
    // (+ 100 (call/cc (lambda (k) (set! saved k) 1)))
    const char* capture = R"(
        CONSTANT_PUSH 100
        FRAME @back
        CLOSURE @end 1 #f 0 4 #f
          REFER_LOCAL 0
          ASSIGN_GLOBAL 'saved
          CONSTANT 1
          RETURN 1
        end:
        PUSH
        REFER_GLOBAL_CALL 'call/cc 1
        back:
        NUMBER_ADD
        HALT)";
    // The closure stores k in the global `saved` and returns 1 normally, so the first pass
    // computes 100 + 1.
    EXPECT_EQ(run(vm, capture), Object::makeFixnum(101));
    const char* invoke = "FRAME @d\nCONSTANT_PUSH $v\nREFER_GLOBAL_CALL 'saved 1\nd:\nHALT";
    // The continuation carries the pending 100 and the return point `back` of the earlier run.
    // Invoking it abandons the calling program, performs that addition again and stops at the
    // captured HALT: 100 + 5 = 105.
    EXPECT_EQ(run(vm, invoke, {{"v", Object::makeFixnum(5)}}), Object::makeFixnum(105));
    // A second use has to give 100 + 7 = 107. This fails if re-entering consumed or changed the
    // captured stack words, for instance by leaving 105 in place of 100.
    EXPECT_EQ(run(vm, invoke, {{"v", Object::makeFixnum(7)}}), Object::makeFixnum(107));
    // (k) with no argument: zero values, ac ().
    const char* none = R"(
        FRAME @d
        CLOSURE @end 0 #f 0 4 #f
          FRAME @back
          CLOSURE @inner 1 #f 0 4 #f
            FRAME @x
            REFER_LOCAL 0
            CALL 0
          x:
            RETURN 1
          inner:
          PUSH
          REFER_GLOBAL_CALL 'call/cc 1
          back:
          RETURN 0
        end:
        CALL 0
        d:
        HALT)";
    EXPECT_EQ(run(vm, none), EmptyList);
    // The count tells zero values apart from one value that happens to be the empty list.
    EXPECT_EQ(vm->valuesCount, 0);
}

TEST(RunLoop, ContinuationCapturedBeforeGrowthInvokedAfter)
{
    VM* vm = newVM();
    run(vm, callccDefinition);
    const char* program = R"(
        ; (define (dive n) (if (= n 0) (saved 42) (+ 1 (dive (- n 1)))))
        CLOSURE @diveEnd 1 #f 0 10 #f
          REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 0 0 @recurse
          FRAME @y
          CONSTANT_PUSH 42
          REFER_GLOBAL_CALL 'saved 1
        y:
          RETURN 1
        recurse:
          FRAME @z
          REFER_LOCAL_PUSH_CONSTANT 0 1
          NUMBER_SUB_PUSH
          REFER_GLOBAL_CALL 'dive 1
        z:
          PUSH_CONSTANT 1
          NUMBER_ADD
          RETURN 1
        diveEnd:
        DEFINE_GLOBAL 'dive
        ; (let ((v (call/cc (lambda (k) (set! saved k) 1)))) (if (= v 1) (dive 200000) v))
        FRAME @done
        CLOSURE @testEnd 0 #f 0 20 #f
          FRAME @after
          CLOSURE @lambdaEnd 1 #f 0 4 #f
            REFER_LOCAL 0
            ASSIGN_GLOBAL 'saved
            CONSTANT 1
            RETURN 1
          lambdaEnd:
          PUSH
          REFER_GLOBAL_CALL 'call/cc 1
        after:
          PUSH
          REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 0 1 @answer
          FRAME @never
          CONSTANT_PUSH 200000
          REFER_GLOBAL_CALL 'dive 1
        never:
          RETURN 1
        answer:
          REFER_LOCAL 0
          RETURN 1
        testEnd:
        CALL 0
        done:
        HALT)";
    // Needed to prove that growth took place between capture and invocation; without it the
    // program would not exercise the case.
    const int sizeBefore = vm->stackSize;
    // On the first pass v is 1, so dive builds 200000 frames and then calls (saved 42). Control
    // comes back to `after` with v = 42, the comparison with 1 fails and 42 is returned. The
    // 200000 pending additions must be thrown away; had they run, the result would be larger. The
    // frame links captured in the small stack have to be usable in the enlarged one.
    EXPECT_EQ(run(vm, program), Object::makeFixnum(42));
    EXPECT_GT(vm->stackSize, sizeBefore);
    // The base is reached again although the frames of dive never returned one by one: reinstating
    // the continuation drops them together.
    EXPECT_EQ(vm->sp, vm->stackBase);
}

// --- apply, vm/apply, eval-compiled -------------------------------------------------------------

Object testPlus(VM* vm, int argc, Object* argv)
{
    // Expects fixnum arguments and does not check them; with no arguments the sum is 0.
    int64_t sum = 0;
    for (int i = 0; i < argc; i++) sum += argv[i].toFixnum();
    return Object::makeFixnum(sum);
}

TEST(RunLoop, Apply)
{
    VM* vm = newVM();
    Object plus = makeSubr(testPlus);
    // Shared by the valid call and the failing ones further down; a program picks the names it
    // needs.
    Constants k = {{"apply", builtin("apply")},
                   {"plus", plus},
                   {"list", makeList2(Object::makeFixnum(3), Object::makeFixnum(4))}};
    const char* program = R"(
        FRAME @d
        CONSTANT_PUSH $plus
        CONSTANT_PUSH 1
        CONSTANT_PUSH 2
        CONSTANT_PUSH $list
        CONSTANT $apply
        CALL 4
        d:
        HALT)";
    // The leading arguments are passed as they are and the last one, a list, is spread: plus gets
    // 1, 2, 3 and 4, hence 10.
    EXPECT_EQ(run(vm, program, k), Object::makeFixnum(10));
    EXPECT_EQ(vm->sp, vm->stackBase);

    // Covers a last argument that is not a list, a first one that is not a procedure, and a call
    // without an argument list. With 1 argument apply cannot know what to spread, so it demands at
    // least 2.
    struct {
        const char* program;
        const char* message;
    } errors[] = {
        {"FRAME @d\nCONSTANT_PUSH $plus\nCONSTANT_PUSH 1\nCONSTANT_PUSH 2\nCONSTANT $apply\nCALL 3\nd:\nHALT",
         "list required, but got 2"},
        {"FRAME @d\nCONSTANT_PUSH 5\nCONSTANT_PUSH ()\nCONSTANT $apply\nCALL 2\nd:\nHALT",
         "procedure required, but got 5"},
        {"FRAME @d\nCONSTANT_PUSH $plus\nCONSTANT $apply\nCALL 1\nd:\nHALT",
         "wrong number of arguments (required at least 2, got 1)"},
    };
    for (auto& e : errors) {
        ConditionRecording recording;
        run(newVM(), e.program, k);
        ASSERT_EQ(recording.conditions.size(), 1u) << e.program;
        EXPECT_EQ(recording.conditions[0].who, "apply");
        EXPECT_EQ(recording.conditions[0].message, e.message);
    }
}

TEST(RunLoop, VmApplyAndEvalCompiled)
{
    VM* vm = newVM();
    Object plus = makeSubr(testPlus);
    // (vm/apply '(CONSTANT plus) '(1 2)): the code leaves the procedure in ac.
    Object codeList = makeList2(Object::makeInstruction(static_cast<word>(Op::CONSTANT)), plus);
    Object args[2] = {codeList, makeList2(Object::makeFixnum(1), Object::makeFixnum(2))};
    // The code part runs first and yields plus in ac; the second list then supplies its arguments,
    // 1 + 2 = 3.
    EXPECT_EQ(vmSlashApplyEx(vm, 2, args), Object::makeFixnum(3));
    // A direct call from native code also has to leave the stack as it found it.
    EXPECT_EQ(vm->sp, vm->stackBase);

    // Code that would not run is refused: a data word in instruction
    // position, a missing operand (the code validator's table has the rest).
    struct Bad {
        Object code;
        const char* message;
    } bad[] = {
        {makeList2(Object::makeCompilerInstruction(static_cast<word>(Op::CONSTANT)), plus),
         "invalid code: instruction expected"},
        {makeList1(Object::makeInstruction(static_cast<word>(Op::CONSTANT))), "invalid code: truncated instruction"},
        {Object::makeFixnum(5), "list required, but got 5"},
    };
    // A compiler instruction counts as data here, so even the right opcode is refused in that
    // form. The single CONSTANT lacks its operand, and the fixnum is not a code list at all.
    for (const Bad& b : bad) {
        ConditionRecording recording;
        // The argument list is valid and empty, so the condition can only come from the code.
        Object badArgs[2] = {b.code, EmptyList};
        vmSlashApplyEx(vm, 2, badArgs);
        ASSERT_EQ(recording.conditions.size(), 1u);
        EXPECT_EQ(recording.conditions[0].who, "vm-apply");
        EXPECT_EQ(recording.conditions[0].message, b.message);
    }

    // Has no HALT, unlike the programs given to run: eval-compiled must bring control back to its
    // caller, where the outer program halts with 20 + 22 = 42.
    Object compiled = test::assembleVector("CONSTANT_PUSH 20\nCONSTANT 22\nNUMBER_ADD");
    Constants k = {{"eval-compiled", builtin("eval-compiled")}, {"code", compiled}};
    EXPECT_EQ(run(vm, "FRAME @d\nCONSTANT_PUSH $code\nCONSTANT $eval-compiled\nCALL 1\nd:\nHALT", k),
              Object::makeFixnum(42));
    EXPECT_EQ(vm->sp, vm->stackBase);

    // Stays in scope for both failing calls below, so the second condition is found at index 1.
    ConditionRecording recording;
    Object notVector = Object::makeFixnum(1);
    evalCompiledEx(vm, 1, &notVector);
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].message, "vector required, but got 1");
    Object malformed = test::assembleVector("CONSTANT_PUSH 20\nCONSTANT 22\nNUMBER_ADD");
    malformed.toVector()->set(1, makeList1(Object::makeFixnum(3)));  // data where PUSH's successor should be
    // Now the first word, where an instruction has to be, is plain data.
    malformed.toVector()->set(0, Object::makeFixnum(7));
    evalCompiledEx(vm, 1, &malformed);
    ASSERT_EQ(recording.conditions.size(), 2u);
    EXPECT_EQ(recording.conditions[1].who, "eval-compiled");
    EXPECT_EQ(recording.conditions[1].message, "invalid code: instruction expected");
    // The irritants are the position and the word found there. Word 1 was replaced as well, but
    // checking stops at the first bad word, position 0 holding 7.
    EXPECT_EQ(recording.conditions[1].irritants, "(0 7)");
}

TEST(RunLoop, EvalCompilesThroughTheImageEntry)
{
    VM* vm = newVM();
    // A stand-in compile-w/o-halt: returns the code for (+ 40 2) whatever
    // it is given.
    Object compiled = test::assembleVector("CONSTANT_PUSH 40\nCONSTANT 2\nNUMBER_ADD");
    // The entry takes one parameter, although eval itself is called with two arguments below, so
    // eval passes a single argument on to it. The closure has to be defined before eval is called,
    // since it is found through its global name.
    run(vm, "CLOSURE @end 1 #f 0 4 #f\nCONSTANT $code\nRETURN 1\nend:\nDEFINE_GLOBAL 'compile-w/o-halt\nHALT",
        {{"code", compiled}});
    Constants k = {{"eval", builtin("eval")}};
    // The symbols expr and env have no influence on the result, because the entry ignores its
    // argument; 42 comes from running the code it returned.
    EXPECT_EQ(run(vm, "FRAME @d\nCONSTANT_PUSH 'expr\nCONSTANT_PUSH 'env\nCONSTANT $eval\nCALL 2\nd:\nHALT", k),
              Object::makeFixnum(42));
    EXPECT_EQ(vm->sp, vm->stackBase);
}

// --- Native code calling Scheme -----------------------------------------------------------------

Object callBackWithFive(VM* vm, int argc, Object* argv)
{
    // Starts a nested run while the outer one is suspended in this native call. Adding 1 to the
    // result lets a test tell a normal return through this function from an escape past it; the
    // callee has to return a fixnum.
    Object r = vm->callWith1(argv[0], Object::makeFixnum(5));
    return Object::makeFixnum(r.toFixnum() + 1);
}

TEST(RunLoop, NativeCallbacksRestoreRegisters)
{
    VM* vm = newVM();
    // CLOSURE leaves the new procedure in ac, so a program that halts right after it hands the
    // closure to the test.
    Object identity = run(vm, "CLOSURE @end 1 #f 0 4 #f\nREFER_LOCAL 0\nRETURN 1\nend:\nHALT");
    // Fills the registers with recognisable values, so that a register the nested call forgets to
    // restore shows up below. sp is put above fp and both above the base, which leaves room for
    // the nested call to push without touching them.
    vm->ac = Object::makeFixnum(77);
    vm->dc = vm->cl = identity;
    vm->sp = vm->stackBase + 3;
    vm->fp = vm->stackBase + 1;
    // Used just as a known pointer to compare with; no code is run from this address by the test
    // itself.
    Object* pc = vm->stackBase;
    vm->pc = pc;
    // The argument comes back as the result of callWith1 and not through ac, which has to hold 77
    // again afterwards.
    EXPECT_EQ(vm->callWith1(identity, internLiteral("x")), internLiteral("x"));
    EXPECT_EQ(vm->ac, Object::makeFixnum(77));
    EXPECT_EQ(vm->dc, identity);
    EXPECT_EQ(vm->cl, identity);
    EXPECT_EQ(vm->sp, vm->stackBase + 3);
    EXPECT_EQ(vm->fp, vm->stackBase + 1);
    EXPECT_EQ(vm->pc, pc);
    // Undoes the made-up positions; the runs that follow and the final check assume an empty
    // stack.
    vm->sp = vm->fp = vm->stackBase;

    Object add2 = run(vm, "CLOSURE @end 2 #f 0 4 #f\nREFER_LOCAL_PUSH 0\nREFER_LOCAL 1\nNUMBER_ADD\nRETURN 2\nend:\nHALT");
    EXPECT_EQ(vm->callWith2Guarded(add2, Object::makeFixnum(2), Object::makeFixnum(3)), Object::makeFixnum(5));
    EXPECT_EQ(vm->callWith0(run(vm, "CLOSURE @e 0 #f 0 4 #f\nCONSTANT 'zero\nRETURN 0\ne:\nHALT")),
              internLiteral("zero"));

    // Scheme -> native -> Scheme: a builtin that calls its argument back.
    Constants k = {{"callback", makeSubr(callBackWithFive)}, {"identity", identity}};
    // The callback calls identity with 5 in a nested run and adds 1 to what it returns, which
    // gives 6.
    EXPECT_EQ(run(vm, "FRAME @d\nCONSTANT_PUSH $identity\nCONSTANT $callback\nCALL 1\nd:\nHALT", k),
              Object::makeFixnum(6));
    EXPECT_EQ(vm->sp, vm->stackBase);
}

TEST(RunLoop, CallWith3AndGlobalCalls)
{
    VM* vm = newVM();
    // Builds its list from the three locals in order, so swapped arguments in callWith3 would be
    // visible in the printed result.
    Object list3 = run(vm, "CLOSURE @e 3 #f 0 6 #f\nREFER_LOCAL_PUSH 0\nREFER_LOCAL_PUSH 1\nREFER_LOCAL_PUSH 2\n"
                           "LIST 3\nRETURN 3\ne:\nHALT");
    EXPECT_EQ(written(vm->callWith3(list3, Object::makeFixnum(1), Object::makeFixnum(2), Object::makeFixnum(3))),
              "(1 2 3)");
    // macroexpand-1 applies the compiler's pass1/macroexpand (a stand-in here).
    run(vm, "CLOSURE @e 1 #f 0 4 #f\nREFER_LOCAL_PUSH 0\nCONSTANT 'expanded\nCONS\nRETURN 1\ne:\n"
            "DEFINE_GLOBAL 'pass1/macroexpand\nHALT");
    Object form = internLiteral("form");
    // The installed procedure conses its argument onto the symbol `expanded`, so the result proves
    // both that it was called and that it received the form.
    EXPECT_EQ(written(macroexpand1Ex(vm, 1, &form)), "(form . expanded)");
    EXPECT_EQ(vm->sp, vm->stackBase);
}

Object reentrantCount(VM* vm, int argc, Object* argv)
{
    // Called with 2 arguments, it calls itself with 1 through Scheme before
    // returning; the outer return must still drop 2 words.
    if (argc == 2) vm->callWith1(argv[0], Object::makeFixnum(0));
    return Object::makeFixnum(argc);
}

TEST(RunLoop, ReenteredSubrKeepsItsReturnCount)
{
    VM* vm = newVM();
    Object self = makeSubr(reentrantCount);
    // The procedure gets itself as first argument. The outer call sees 2 arguments, calls itself
    // with 1 and then returns 2. If the nested call overwrote the number of words the outer return
    // has to drop, one word would be popped in place of two and the final stack check would fail.
    EXPECT_EQ(run(vm, "FRAME @d\nCONSTANT_PUSH $self\nCONSTANT_PUSH 9\nCONSTANT $self\nCALL 2\nd:\nHALT",
                  {{"self", self}}),
              Object::makeFixnum(2));
    EXPECT_EQ(vm->sp, vm->stackBase);
}

// --- Code preparation ----------------------------------------------------------------------------

TEST(RunLoop, PreparationRewritesCompilerInstructionsInConstantLists)
{
    VM* vm = newVM();
    Object c = Object::makeCompilerInstruction(static_cast<word>(Op::CALL));
    Object list = makeList3(internLiteral("x"), c, internLiteral("y"));
    Object result = run(vm, "CONSTANT $list\nHALT", {{"list", list}});
    // The result is the very list passed in, so the rewriting below happened inside the caller's
    // list and not in a copy.
    EXPECT_EQ(result, list);
    // The middle element has changed from a compiler instruction to the plain instruction with the
    // same opcode.
    EXPECT_EQ(list.cdr().car(), Object::makeInstruction(static_cast<word>(Op::CALL)));
    // A top-level CompilerInstruction word becomes an Instruction datum.
    Code code = assemble("CONSTANT 0\nHALT");
    // Word 1 is the operand of CONSTANT. The words passed to runCode are CONSTANT, this operand
    // and HALT, hence the length 3 below.
    code[1] = c;
    EXPECT_EQ(vm->runCode(code.data(), 3), Object::makeInstruction(static_cast<word>(Op::CALL)));
    // A circular constant list does not hang preparation.
    Object ring = makeList2(c, c);
    // Closes the list into a ring whose two elements both need rewriting, so the walk has work to
    // do and still has to notice when it comes round again.
    ring.cdr().toPair()->cdr = ring;
    EXPECT_EQ(run(vm, "CONSTANT $ring\nHALT", {{"ring", ring}}), ring);
}

TEST(RunLoop, MakeInstructionBuiltins)
{
    VM* vm = newVM();
    Object eleven = Object::makeFixnum(11);
    // The raw words are spelled out to pin the representation. For opcode 11 the two kinds differ
    // in the single bit 0x10: 366 for the instruction and 382 for the compiler instruction.
    EXPECT_EQ(makeInstructionEx(vm, 1, &eleven).raw(), 366u);
    EXPECT_EQ(makeCompilerInstructionEx(vm, 1, &eleven).raw(), 366u | 0x10);
    // Together with the VECTOR check below, this fixes the opcode numbers 11 and 102; inserting or
    // reordering instructions before them would break code that stores the numbers.
    EXPECT_STREQ(instructionNameAscii(Object::makeInstruction(11)), "CALL");
    EXPECT_STREQ(instructionNameAscii(Object(0x1e)), "Unkown Instruction");
    EXPECT_EQ(vmPrintToText(makeStringFromCodePoints(instructionName(Object::makeInstruction(102))), false),
              "VECTOR");
}

// --- The top-level escape --------------------------------------------------------------------------

// (define (f x) (if (= x 0) (throw "boom") (+ 1 (f (- x 1))))) defined at
// line 3 of t.scm, called with depth.
const char* throwProgram = R"(
    CLOSURE @end 1 #f 0 10 $info
      REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 0 0 @recurse
      FRAME @y
      CONSTANT_PUSH "boom"
      CONSTANT $throw
      CALL 1
    y:
      RETURN 1
    recurse:
      FRAME @z
      REFER_LOCAL_PUSH_CONSTANT 0 1
      NUMBER_SUB_PUSH
      REFER_GLOBAL_CALL 'f 1
    z:
      PUSH_CONSTANT 1
      NUMBER_ADD
      RETURN 1
    end:
    DEFINE_GLOBAL 'f
    FRAME @done
    CONSTANT_PUSH $depth
    REFER_GLOBAL_CALL 'f 1
    done:
    HALT)";

using test::containsText;

void runThrow(int depth, bool armSite)
{
    VM* vm = newVM();
    Object info = makeList3(makeList2(makeStringFromCString("t.scm"), Object::makeFixnum(3)), internLiteral("f"),
                            internLiteral("x"));
    // The source information attached to f is what the stack trace prints as "(f x)" and
    // "t.scm:3".
    Constants k = {{"info", info}, {"throw", builtin("throw")}, {"depth", Object::makeFixnum(depth)}};
    if (armSite) {
        // The site belongs to this block, so the program has to run inside it; the other branch
        // runs the same program without a site set up here.
        KELP_ESCAPE_SITE(vm, site);
        run(vm, throwProgram, k);
    } else {
        run(vm, throwProgram, k);
    }
    // Makes a normal return visible: the callers expect status 255, so ending up here with 0 fails
    // the test.
    std::exit(0);
}

TEST(RunLoopDeathTest, EscapePrintsStackTraceAndExits255)
{
    // In this style the child starts the test binary afresh and runs just this test, which avoids
    // forking a process whose threads may hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With depth 2, f is active three times when throw is called. The expected text fixes the top
    // of the trace: the builtin first, shown as <subr>, then the innermost f.
    EXPECT_EXIT(runThrow(2, true), ::testing::ExitedWithCode(255),
                containsText("\n Exception:\nboom\n Stack trace:\n    1. throw: <subr>\n    2. (f x):  t.scm:3\n"));
    EXPECT_EXIT(runThrow(2, false), ::testing::ExitedWithCode(255), containsText(" Stack trace:\n"));
    // 30 frames deep: 20 lines, then the truncation line.
    EXPECT_EXIT(runThrow(30, true), ::testing::ExitedWithCode(255),
                containsText("    20. (f x):  t.scm:3\n      ... (more stack dump truncated)\n"));
}

TEST(RunLoopDeathTest, RaiseBeforeRaiseIsDefinedEscapes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A new VM has no global `raise`, so the condition raised by CAR cannot be given to a Scheme
    // handler. It is printed with a warning and its components, and the process ends with 255; the
    // exit with 0 in the block would be reached only if the run returned.
    EXPECT_EXIT(
        {
            VM* vm = newVM();
            KELP_ESCAPE_SITE(vm, site);
            run(vm, "CONSTANT 5\nCAR\nHALT");
            std::exit(0);
        },
        ::testing::ExitedWithCode(255),
        containsText(" WARNING: Error occured before (raise ...) defined\n\n Exception:\n"
                     " Condition components:\n    1. &assertion\n    2. &who: car\n"
                     "    3. &message: \"pair required\"\n    4. &irritants: (5)\n"));
}

// --- Continuations across nested runs -----------------------------------------------------------

TEST(RunLoop, ContinuationEscapesOutOfANestedRun)
{
    // (+ 1000 (call/cc (lambda (k) (callback (lambda (x) (k x)))))): the
    // callback calls back into Scheme in a nested run, which invokes k;
    // the same with an escape-only continuation.
    for (const char* name : {"call/cc", "call/ec"}) {
        VM* vm = newVM();
        run(vm, callccDefinition);
        run(vm, callecDefinition);
        // The name is spliced in right after the quote of REFER_GLOBAL_CALL, so one text serves
        // both kinds of continuation. The inner closure captures k as a free variable and is
        // handed to the native callback by a tail call.
        const std::string program = std::string(R"(
            CONSTANT_PUSH 1000
            FRAME @back
            CLOSURE @lend 1 #f 0 8 #f
              REFER_LOCAL 0
              PUSH
              CLOSURE @inner 1 #f 1 6 #f
                REFER_LOCAL_PUSH 0
                REFER_FREE 0
                SHIFT_CALL 1 1 1
              inner:
              PUSH
              CONSTANT $callback
              SHIFT_CALL 1 1 1
            lend:
            PUSH
            REFER_GLOBAL_CALL ')") + name + R"( 1
            back:
            NUMBER_ADD
            HALT)";
        // Taken before the run, as the escape leaves the native function without returning through
        // it and the chain of sites has to be unwound explicitly.
        EscapeSite* sitesBefore = vm->escapeTop;
        // The callback passes 5 to the inner closure, which calls k with it: 1000 + 5 = 1005. A
        // result of 1006 would mean that the native function had gone on and added its 1.
        EXPECT_EQ(run(vm, program, {{"callback", makeSubr(callBackWithFive)}}), Object::makeFixnum(1005)) << name;
        // No run may remain registered once the outermost one is finished, including the nested
        // one that was left early.
        EXPECT_EQ(vm->runTop, nullptr);
        EXPECT_EQ(vm->escapeTop, sitesBefore);
    }
}

TEST(RunLoop, ContinuationOfAFinishedNestedRunRaises)
{
    VM* vm = newVM();
    run(vm, callccDefinition);
    // (lambda (x) (call/cc (lambda (k) (set! dead-k k) x))), run nested.
    const char* capturer = R"(
        CLOSURE @end 1 #f 0 8 #f
          REFER_LOCAL 0
          PUSH
          CLOSURE @inner 1 #f 1 4 #f
            REFER_LOCAL 0
            ASSIGN_GLOBAL 'dead-k
            REFER_FREE 0
            RETURN 1
          inner:
          PUSH
          REFER_GLOBAL 'call/cc
          SHIFT_CALL 1 1 1
        end:
        HALT)";
    Object proc = run(vm, capturer);
    // The nested run stores its continuation in `dead-k` and returns x = 5 normally, and the
    // callback makes it 6. Afterwards the native call whose stack frame the continuation would
    // have to re-enter is gone.
    EXPECT_EQ(run(vm, "FRAME @d\nCONSTANT_PUSH $proc\nCONSTANT $callback\nCALL 1\nd:\nHALT",
                  {{"proc", proc}, {"callback", makeSubr(callBackWithFive)}}),
              Object::makeFixnum(6));
    // Created after the capturing run, so the single condition counted below belongs to the
    // invocation.
    ConditionRecording recording;
    run(vm, "FRAME @d\nCONSTANT_PUSH 1\nREFER_GLOBAL_CALL 'dead-k 1\nd:\nHALT");
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].who, "call/cc");
    EXPECT_EQ(recording.conditions[0].message,
              "continuation invoked after the native call that captured it returned");
}

// --- Escape-only continuations ------------------------------------------------------------------

// (define (dive k n) (if (= n 0) (k 42) (+ 1 (dive k (- n 1))))): escapes
// from n frames above the capture.
const char* diveDefinition = R"(
    CLOSURE @diveEnd 2 #f 0 10 #f
      REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 1 0 @recurse
      CONSTANT_PUSH 42
      REFER_LOCAL 0
      SHIFT_CALL 1 2 1
    recurse:
      FRAME @z
      REFER_LOCAL_PUSH 0
      REFER_LOCAL_PUSH_CONSTANT 1 1
      NUMBER_SUB_PUSH
      REFER_GLOBAL_CALL 'dive 2
    z:
      PUSH_CONSTANT 1
      NUMBER_ADD
      RETURN 2
    diveEnd:
    DEFINE_GLOBAL 'dive
    HALT)";

TEST(RunLoop, EscapeContinuationReturnsFromItsCapture)
{
    VM* vm = newVM();
    // Both helpers have to be installed first; the last case calls dive by its global name with k
    // as an ordinary argument.
    run(vm, callecDefinition);
    run(vm, diveDefinition);
    struct {
        const char* name;
        const char* body;  // (lambda (k) body), the argument of call/ec
        // The value given to k or returned normally, plus the 100 that was pushed before the
        // capture.
        int expected;      // (+ 100 (call/ec ...))
    } cases[] = {
        {"normal return", "CONSTANT 3\nRETURN 1", 103},
        {"escape", "CONSTANT_PUSH 5\nREFER_LOCAL 0\nSHIFT_CALL 1 1 1", 105},
        {"escape from a non-tail call", "FRAME @r\nCONSTANT_PUSH 7\nREFER_LOCAL 0\nCALL 1\nr:\nPUSH_CONSTANT 1\n"
                                        "NUMBER_ADD\nRETURN 1", 107},
        {"escape from deep frames", "REFER_LOCAL_PUSH 0\nCONSTANT_PUSH 200000\nREFER_GLOBAL 'dive\nSHIFT_CALL 2 1 2", 142},
    };
    // The cases share a VM, so an escape that left the stack or the bookkeeping wrong would also
    // disturb the cases after it.
    for (auto& c : cases) {
        std::string program = std::string(R"(
            CONSTANT_PUSH 100
            FRAME @back
            CLOSURE @lend 1 #f 0 8 #f
            )") + c.body + R"(
            lend:
            PUSH
            REFER_GLOBAL_CALL 'call/ec 1
            back:
            NUMBER_ADD
            HALT)";
        // In the non-tail case the pending addition of 1 must be skipped, so 100 + 7 = 107 and not
        // 108. In the deep case 200000 frames do not fit the initial 10000 words, so the stack
        // grows between capture and escape, and the continuation has to find its frame in the
        // enlarged stack; 42 then gives 142.
        EXPECT_EQ(run(vm, program), Object::makeFixnum(c.expected)) << c.name;
    }
}

TEST(RunLoop, EscapeContinuationAfterItsExtentRaises)
{
    VM* vm = newVM();
    run(vm, callecDefinition);
    // (call/ec (lambda (k) (set! stale-k k) 1)) returns; a later call of
    // stale-k from another frame finds its frame gone.
    run(vm, R"(
        FRAME @d
        CLOSURE @lend 1 #f 0 4 #f
          REFER_LOCAL 0
          ASSIGN_GLOBAL 'stale-k
          CONSTANT 1
          RETURN 1
        lend:
        PUSH
        REFER_GLOBAL_CALL 'call/ec 1
        d:
        HALT)");
    ConditionRecording recording;
    // Pushes two extra words before the frame, so the stack at the time of the call does not look
    // like it did at the capture. The stale continuation must be refused and not return into
    // whatever now lies at its old position.
    run(vm, "CONSTANT_PUSH 'x\nCONSTANT_PUSH 'y\nFRAME @d\nCONSTANT_PUSH 1\nREFER_GLOBAL_CALL 'stale-k 1\nd:\nHALT");
    ASSERT_EQ(recording.conditions.size(), 1u);
    // Escape-only continuations report "call/cc" too, although this one was made through call/ec.
    EXPECT_EQ(recording.conditions[0].who, "call/cc");
    EXPECT_EQ(recording.conditions[0].message, "escape continuation invoked after its extent ended");
}

TEST(RunLoop, EscapeContinuationOfAnEarlierSameCallRaises)
{
    VM* vm = newVM();
    run(vm, callecDefinition);
    // (define (g) (+ 0 (call/ec (lambda (k) (if stale-k (stale-k 2) (begin (set! stale-k k) 1))))))
    // called twice at the same depth: the second call's frame has the same
    // words as the first's, but the first escape's extent has ended. The
    // same with call/ec's call in tail position, where the escape returns
    // through the frame of g's caller, (define (h) (+ 0 (g))).
    for (const char* name : {"stale-k", "g", "h"}) {
        // Defines the three names once. The loop below stores with ASSIGN_GLOBAL, since it runs
        // twice on this VM and a second DEFINE_GLOBAL of a name raises "defined twice".
        run(vm, (std::string("CONSTANT #f\nDEFINE_GLOBAL '") + name + "\nHALT").c_str());
    }
    for (const char* tail : {"", "tail "}) {
        // Clears the continuation left by the previous variant, so that the first call of each
        // variant captures a new one.
        run(vm, "CONSTANT #f\nASSIGN_GLOBAL 'stale-k\nHALT");
        // TEST jumps to `keep` while stale-k is #f. The first call thus stores its k and returns
        // 1, and the second call invokes the stored k with 2.
        const char* receiver = R"(
            CLOSURE @lend 1 #f 0 6 #f
              REFER_GLOBAL 'stale-k
              TEST @keep
              CONSTANT_PUSH 2
              REFER_GLOBAL 'stale-k
              SHIFT_CALL 1 1 1
            keep:
              REFER_LOCAL 0
              ASSIGN_GLOBAL 'stale-k
              CONSTANT 1
              RETURN 1
            lend:
            PUSH)";
        // The variants differ in the frame around call/ec. The plain one opens its own FRAME and
        // continues at `back`; the tail one opens none, so call/ec returns directly to whoever
        // called g. The extent to be tracked therefore ends at a different frame in each.
        const std::string g = *tail ? std::string("CLOSURE @gend 0 #f 0 10 #f\n") + receiver +
                                          "\nREFER_GLOBAL_CALL 'call/ec 1\ngend:\nASSIGN_GLOBAL 'g\nHALT"
                                    : std::string("CLOSURE @gend 0 #f 0 10 #f\nFRAME @back\n") + receiver +
                                          "\nREFER_GLOBAL_CALL 'call/ec 1\nback:\nRETURN 0\ngend:\n"
                                          "ASSIGN_GLOBAL 'g\nHALT";
        run(vm, g.c_str());
        run(vm, "CLOSURE @hend 0 #f 0 4 #f\nFRAME @b\nREFER_GLOBAL_CALL 'g 0\nb:\nRETURN 0\nhend:\n"
                "ASSIGN_GLOBAL 'h\nHALT");
        const char* call = "FRAME @d\nREFER_GLOBAL_CALL 'h 0\nd:\nHALT";
        // The first call captures and returns normally, which ends the extent of its escape
        // continuation.
        EXPECT_EQ(run(vm, call), Object::makeFixnum(1)) << tail;
        ConditionRecording recording;
        // Calls through the same path at the same depth, so comparing stack positions or frame
        // contents is not enough to notice that the continuation is out of date.
        run(vm, call);
        ASSERT_EQ(recording.conditions.size(), 1u) << tail;
        EXPECT_EQ(recording.conditions[0].message, "escape continuation invoked after its extent ended") << tail;
    }
}

TEST(RunLoopDeathTest, FailedStackGrowthEscapes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Asks directly for a growth of 1 << 28, that is 268435456, instead of recursing until it is
    // reached. The request fails and is reported as "stack overflow" through the armed escape
    // site; if it succeeded, the child would exit with 0 and the test would fail.
    EXPECT_EXIT(
        {
            VM* vm = newVM();
            KELP_ESCAPE_SITE(vm, site);
            vm->expandStack(1 << 28);
            std::exit(0);
        },
        ::testing::ExitedWithCode(255),
        containsText("    1. &assertion\n    2. &who: #<closure>\n    3. &message: \"stack overflow\"\n"
                     "    4. &irritants: (0)\n"));
}

// --- Conditions in R6RS mode ------------------------------------------------------------------

TEST(RunLoop, R6rsModeRaisesConditionRecords)
{
    VM* vm = newVM();
    struct Type {
        const char* name;
        // The global under which the VM looks for the constructor descriptor when it builds the
        // matching part of a condition.
        const char* rcdGlobal;
        const char* field;  // null: no field
    } types[] = {{"&assertion", "&assertion-rcd", nullptr},
                 {"&who", "&who-rcd", "who"},
                 {"&message", "&message-rcd", "message"},
                 {"&irritants", "&irritants-rcd", "irritants"}};
    for (const Type& t : types) {
        // The field vector holds (immutable name) entries; &assertion has no field and so gets an
        // empty vector.
        Object fields = makeVector(t.field ? 1 : 0);
        if (t.field) fields.toVector()->set(0, makeList2(internLiteral("immutable"), internLiteral(t.field)));
        Object rtd = makeRecordTypeDescriptor(internLiteral(t.name), FalseValue, FalseValue, FalseValue, FalseValue,
                                              fields);
        // The descriptors have to be bound before the failing run, because the VM finds them by
        // global name when it raises.
        vm->defineGlobal(internLiteral(t.rcdGlobal), makeRecordConstructorDescriptor(vm, rtd, FalseValue, FalseValue));
    }
    // raise: (lambda (c) c); it returns, so the run ends with the condition.
    run(vm, "CLOSURE @end 1 #f 0 4 #f\nREFER_LOCAL 0\nRETURN 1\nend:\nDEFINE_GLOBAL 'raise\nHALT");
    // Switched on after the setup run, so the mode applies to the failing program alone.
    vm->r6rsMode = true;
    Object c = run(vm, "CONSTANT 5\nCAR\nHALT");
    // Fatal on purpose: the conversion below is valid only for a compound condition.
    ASSERT_TRUE(c.isCompoundCondition());
    const auto& members = c.toCompoundCondition()->conditions();
    ASSERT_EQ(members.size(), 4u);
    // The order of the components is part of what is checked: type first, then who, message and
    // irritants.
    const char* expected[] = {"&assertion", "&who", "&message", "&irritants"};
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(members[i].isRecord());
        EXPECT_EQ(members[i].toRecord()->recordTypeDescriptor()->name(), internLiteral(expected[i]));
    }
    // The procedure name is stored as a string and not as a symbol, which is why its written form
    // has quotes.
    EXPECT_EQ(written(members[1].toRecord()->fieldAt(0)), "\"car\"");
    EXPECT_EQ(written(members[2].toRecord()->fieldAt(0)), "\"pair required\"");
    EXPECT_EQ(written(members[3].toRecord()->fieldAt(0)), "(5)");

    // Without the rcd globals (early in the expander's boot) the condition
    // falls back to its text form.
    VM* early = newVM();
    run(early, "CLOSURE @end 1 #f 0 4 #f\nREFER_LOCAL 0\nRETURN 1\nend:\nDEFINE_GLOBAL 'raise\nHALT");
    early->r6rsMode = true;
    Object text = run(early, "CONSTANT 5\nCAR\nHALT");
    ASSERT_TRUE(text.isString());
    // The first 23 characters are the opening quote of the written string and the 22 characters of
    // the heading; the components after it are not compared.
    EXPECT_EQ(written(text).substr(0, 23), "\" Condition components:");
}

}  // namespace
}  // namespace scheme
