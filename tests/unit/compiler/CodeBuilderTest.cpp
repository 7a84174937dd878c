// Instruction fusion in the code builder: each case puts a sequence and
// compares the emitted words.
#include <gtest/gtest.h>

#include "compiler/CodeBuilder.h"
#include "core/Collector.h"
#include "CompilerTestSupport.h"

namespace scheme {
namespace {

using namespace test;

// Checks how the code builder merges neighbouring instructions into combined ones and how its
// words survive emitting, appending and growth. A fusion case holds its builder calls as data; run
// replays them on a new builder, and show turns the emitted list into text to compare. An
// instruction that has just been put may stay pending so that the next one can join it, which is
// why the tests care about what flushes it. The later tests call the builder directly, since they
// check copies, sizes and order more than fusion.
struct Put {
    enum Kind { Insn0, Insn1, Insn2, Extra } kind;
    Op op;
    Object a, b;
};

Put p0(Op op) { return {Put::Insn0, op, Object(), Object()}; }
Put p1(Op op, Object a) { return {Put::Insn1, op, a, Object()}; }
Put p2(Op op, Object a, Object b) { return {Put::Insn2, op, a, b}; }
// NOP only fills the op field here; run reads nothing but a for an Extra.
Put px(Object x) { return {Put::Extra, Op::NOP, x, Object()}; }

using Puts = std::vector<Put, gc_allocator<Put>>;  // scanned: a Put holds Objects

// Replays the calls in order on the caller's builder and does not emit, so the last instruction
// may still be pending when it returns.
void run(CodeBuilder* cb, const Puts& puts)
{
    for (const Put& p : puts) {
        switch (p.kind) {
        case Put::Insn0: cb->putInstruction0(insn(p.op)); break;
        case Put::Insn1: cb->putInstruction1(insn(p.op), p.a); break;
        case Put::Insn2: cb->putInstruction2(insn(p.op), p.a, p.b); break;
        case Put::Extra: cb->putExtra(p.a); break;
        }
    }
}

struct FusionCase {
    const char* name;
    Puts puts;
    const char* expected;
};

TEST(CodeBuilder, Fusion)
{
    // Symbols stand in for a branch target and a global because show prints them by name, which
    // keeps the expected text readable.
    Object l = sym("l");
    Object g = sym("g");
    // Operands gather behind the fused name in the order they were put. In the first row
    // REFER_LOCAL 0 and PUSH can join, CONSTANT 5 extends that, and the branch adds l, giving one
    // instruction with operands 0 5 l. Other rows pin the shorter prefixes and the pairs that must
    // stay apart. A raw word between two instructions blocks a merge: without x, REFER_GLOBAL g
    // and CALL 2 would become REFER_GLOBAL_CALL. A raw word that is itself an instruction can
    // still start one.
    const FusionCase cases[] = {
        {"chain of four", {p1(Op::REFER_LOCAL, fx(0)), p0(Op::PUSH), p1(Op::CONSTANT, fx(5)), p1(Op::BRANCH_NOT_LE, l)},
         "(REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE 0 5 l)"},
        {"chain ge", {p1(Op::REFER_LOCAL, fx(1)), p0(Op::PUSH), p1(Op::CONSTANT, fx(2)), p1(Op::BRANCH_NOT_GE, l)},
         "(REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_GE 1 2 l)"},
        {"chain number=", {p1(Op::REFER_LOCAL, fx(1)), p0(Op::PUSH), p1(Op::CONSTANT, fx(2)),
                           p1(Op::BRANCH_NOT_NUMBER_EQUAL, l)},
         "(REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 1 2 l)"},
        {"lt does not fuse with the constant prefix",
         {p1(Op::REFER_LOCAL, fx(1)), p0(Op::PUSH), p1(Op::CONSTANT, fx(2)), p1(Op::BRANCH_NOT_LT, l)},
         "(REFER_LOCAL_PUSH_CONSTANT 1 2 BRANCH_NOT_LT l)"},
        {"push constant", {p0(Op::PUSH), p1(Op::CONSTANT, fx(7))}, "(PUSH_CONSTANT 7)"},
        {"constant push", {p1(Op::CONSTANT, fx(7)), p0(Op::PUSH)}, "(CONSTANT_PUSH 7)"},
        {"not test", {p0(Op::NOT), p1(Op::TEST, l)}, "(NOT_TEST l)"},
        {"push push", {p0(Op::PUSH), p0(Op::PUSH)}, "(PUSH PUSH)"},
        {"extra word stops fusion", {p1(Op::REFER_GLOBAL, g), px(sym("x")), p1(Op::CALL, fx(2))},
         "(REFER_GLOBAL g x CALL 2)"},
        {"shift call", {p2(Op::SHIFT, fx(2), fx(3)), p1(Op::CALL, fx(2))}, "(SHIFT_CALL 2 3 2)"},
        {"car push", {p0(Op::CAR), p0(Op::PUSH)}, "(CAR_PUSH)"},
        {"cdr push", {p0(Op::CDR), p0(Op::PUSH)}, "(CDR_PUSH)"},
        {"add push", {p0(Op::NUMBER_ADD), p0(Op::PUSH)}, "(NUMBER_ADD_PUSH)"},
        {"sub push", {p0(Op::NUMBER_SUB), p0(Op::PUSH)}, "(NUMBER_SUB_PUSH)"},
        {"free push", {p1(Op::REFER_FREE, fx(3)), p0(Op::PUSH)}, "(REFER_FREE_PUSH 3)"},
        {"global push", {p1(Op::REFER_GLOBAL, g), p0(Op::PUSH)}, "(REFER_GLOBAL_PUSH g)"},
        {"local push constant", {p1(Op::REFER_LOCAL, fx(0)), p0(Op::PUSH), p1(Op::CONSTANT, fx(9))},
         "(REFER_LOCAL_PUSH_CONSTANT 0 9)"},
        {"push enter", {p0(Op::PUSH), p1(Op::ENTER, fx(2))}, "(PUSH_ENTER 2)"},
        {"push frame", {p0(Op::PUSH), p1(Op::FRAME, l)}, "(PUSH_FRAME l)"},
        {"local call", {p1(Op::REFER_LOCAL, fx(1)), p1(Op::CALL, fx(3))}, "(REFER_LOCAL_CALL 1 3)"},
        {"free call", {p1(Op::REFER_FREE, fx(1)), p1(Op::CALL, fx(3))}, "(REFER_FREE_CALL 1 3)"},
        {"global call", {p1(Op::REFER_GLOBAL, g), p1(Op::CALL, fx(3))}, "(REFER_GLOBAL_CALL g 3)"},
        {"local branch lt", {p1(Op::REFER_LOCAL, fx(0)), p1(Op::BRANCH_NOT_LT, l)}, "(REFER_LOCAL_BRANCH_NOT_LT 0 l)"},
        {"local branch null", {p1(Op::REFER_LOCAL, fx(0)), p1(Op::BRANCH_NOT_NULL, l)},
         "(REFER_LOCAL_BRANCH_NOT_NULL 0 l)"},
        {"two-operand puts never fuse", {p0(Op::PUSH), p2(Op::RECEIVE, fx(1), fx(0))}, "(PUSH RECEIVE 1 0)"},
        {"nothing fuses into four words",
         {p2(Op::SHIFT, fx(1), fx(2)), p1(Op::CALL, fx(1)), p0(Op::PUSH)}, "(SHIFT_CALL 1 2 1 PUSH)"},
        {"push after a fused push", {p1(Op::REFER_LOCAL, fx(0)), p0(Op::PUSH), p0(Op::PUSH)},
         "(REFER_LOCAL_PUSH 0 PUSH)"},
        {"an extra instruction word fuses", {px(insn(Op::CAR)), p0(Op::PUSH)}, "(CAR_PUSH)"},
        {"an extra push word fuses", {px(insn(Op::PUSH)), p1(Op::CONSTANT, fx(4))}, "(PUSH_CONSTANT 4)"},
        {"extras in order", {px(fx(1)), px(fx(2)), px(fx(3))}, "(1 2 3)"},
        {"plain sequence", {p1(Op::CONSTANT, fx(1)), p1(Op::RETURN, fx(0)), p0(Op::HALT)}, "(CONSTANT 1 RETURN 0 HALT)"},
        {"empty", {}, "()"},
    };
    for (const FusionCase& c : cases) {
        // A new builder for each row, or the last pending instruction of one row could fuse with
        // the first of the next.
        CodeBuilder cb;
        run(&cb, c.puts);
        EXPECT_EQ(show(cb.emit()), c.expected) << c.name;
    }
}

TEST(CodeBuilder, EmitTwiceAndAfterFlush)
{
    CodeBuilder cb;
    cb.putInstruction1(insn(Op::CONSTANT), fx(1));
    Object first = cb.emit();
    Object second = cb.emit();
    EXPECT_EQ(show(first), show(second));
    // The text is equal but the lists are different objects: each emit builds its own list.
    EXPECT_NE(first, second);
    // The flushed packet is gone: a PUSH now starts a new one.
    cb.putInstruction0(insn(Op::PUSH));
    // Were the CONSTANT still pending, this would read (CONSTANT_PUSH 1).
    EXPECT_EQ(show(cb.emit()), "(CONSTANT 1 PUSH)");
}

TEST(CodeBuilder, AppendMovesPendingWords)
{
    CodeBuilder a;
    CodeBuilder b;
    a.putInstruction0(insn(Op::UNDEF));
    b.putInstruction1(insn(Op::REFER_LOCAL), fx(0));
    // Both builders hold an instruction that may still be pending, so append has to bring out a's
    // word first and then b's; b keeps its own code.
    a.append(&b);
    EXPECT_EQ(show(a.emit()), "(UNDEF REFER_LOCAL 0)");
    EXPECT_EQ(show(b.emit()), "(REFER_LOCAL 0)");
    // Appending a builder to itself must copy only the three words held at the start, which makes
    // six, and not chase its own growing end.
    a.append(&a);
    EXPECT_EQ(show(a.emit()), "(UNDEF REFER_LOCAL 0 UNDEF REFER_LOCAL 0)");
}

TEST(CodeBuilder, AppendedCodeIsWhatTheOtherHeldThen)
{
    CodeBuilder a;
    CodeBuilder b;
    b.putExtra(fx(1));
    a.append(&b);
    // b grows afterwards, past its first array: a keeps what b held.
    for (int i = 2; i < 200; i++) b.putExtra(fx(i));
    a.putExtra(fx(0));
    EXPECT_EQ(show(a.emit()), "(1 0)");
    EXPECT_EQ(a.size(), 2u);
    // One word before the append and 198 after it (2 to 199) make 199, while a still has the
    // single word it took.
    EXPECT_EQ(listLength(b.emit()), 199);
    EXPECT_EQ(b.size(), 199u);
}

TEST(CodeBuilder, DeeplyNestedAppendsEmitInOrder)
{
    // Each builder appends the previous one between two words of its own,
    // as pass 3 nests scopes; the chain is far deeper than a native stack
    // could recurse.
    constexpr int Depth = 200000;
    // The builders are made in collector memory and only the newest is kept in prev; the older
    // ones are reached through it, if append refers to them at all.
    auto* prev = gcNew<CodeBuilder>();
    prev->putExtra(fx(0));
    for (int i = 1; i < Depth; i++) {
        auto* cb = gcNew<CodeBuilder>();
        // Builder i wraps the previous code between -i and i, so three levels would give (-2 -1 0
        // 1 2) and Depth levels give 2 * Depth - 1 words.
        cb->putExtra(fx(-i));
        cb->append(prev);
        cb->putExtra(fx(i));
        prev = cb;
    }
    Object code = prev->emit();
    ASSERT_EQ(prev->size(), static_cast<size_t>(2 * Depth - 1));
    int n = 0;
    // The words are walked in two runs, -199999 up to -1 and then 0 up to 199999; n counts across
    // both and ends at 399999.
    for (int i = Depth - 1; i > 0; i--, code = code.cdr(), ++n) ASSERT_EQ(code.car(), fx(-i));
    for (int i = 0; i < Depth; i++, code = code.cdr(), ++n) ASSERT_EQ(code.car(), fx(i));
    EXPECT_TRUE(code.isNil());
    EXPECT_EQ(n, 2 * Depth - 1);
}

TEST(CodeBuilder, GrowsPastInitialCapacity)
{
    CodeBuilder cb;
    for (int i = 0; i < 1000; i++) cb.putExtra(fx(i));
    Object code = cb.emit();
    int i = 0;
    for (Object p = code; p.isPair(); p = p.cdr(), ++i) ASSERT_EQ(p.car(), fx(i));
    // The loop ends quietly at the first non-pair, so only this count shows a list that was cut
    // short.
    EXPECT_EQ(i, 1000);
}

}  // namespace
}  // namespace scheme
