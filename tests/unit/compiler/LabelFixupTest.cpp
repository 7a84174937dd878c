// Label fix-up fixtures: marker removal, offsets, jump threading.
#include <gtest/gtest.h>

#include "compiler/LabelFixup.h"
#include "CompilerTestSupport.h"

namespace scheme {
namespace {

using namespace test;

Object vectorOf(Object l)
{
    return makeVectorFromList(l);
}

// Runs one fixture through fixupLabels and flattens the outcome to text, so successes and failures
// share one table. A failure prints as the message plus its irritants, which the last three
// fixtures use to pin the instruction that gets named.
std::string fixed(Object code)
{
    FixupError error;
    Object r = fixupLabels(vectorOf(code), &error);
    if (error.failed()) return std::string("error: ") + error.message + " " + show(error.irritants);
    return show(r);
}

TEST(LabelFixup, Fixtures)
{
    // The same label object serves as the jump operand and as the marker at the target, and that
    // is how a fixture ties the two together. A marker is removed from the code, and its slot
    // comes back as a NOP at the end, so the output is as long as the input.
    Object l1 = vec({fx(15), sym("body1"), FalseValue});
    Object l2 = vec({fx(15), sym("body2"), FalseValue});
    Object src = list({sym("src")});
    struct Case {
        const char* name;
        // Offsets count from the slot holding the label operand, not from the opcode. In the first
        // fixture FRAME sits at 0, its operand at 1 and RETURN at 4, giving 3. The backward jump
        // has its operand at 2 and its target at 0, giving -2.
        Object code;
        // Threading changes which target is measured. TEST l1 lands on a jump to l2, so its offset
        // runs from slot 1 to HALT at 8, giving 7. NOT_TEST keeps its own target: 2 reaches the
        // LOCAL_JMP at 3 rather than the HALT at 5.
        const char* expected;
    } cases[] = {
        {"frame to return keeps its offset",
         list({insn(Op::FRAME), l1, insn(Op::CONSTANT), fx(1), l1, insn(Op::RETURN), fx(1)}),
         "#(FRAME 3 CONSTANT 1 RETURN 1 NOP)"},
        {"unfixed jump", list({insn(Op::UNFIXED_JUMP), l1, insn(Op::NOP), l1, insn(Op::HALT)}),
         "#(LOCAL_JMP 2 NOP HALT NOP)"},
        {"test to a jump goes to its target",
         list({insn(Op::TEST), l1, insn(Op::CONSTANT), fx(1), l1, insn(Op::UNFIXED_JUMP), l2, insn(Op::CONSTANT),
               fx(2), l2, insn(Op::HALT)}),
         "#(TEST 7 CONSTANT 1 LOCAL_JMP 3 CONSTANT 2 HALT NOP NOP)"},
        {"jump to return becomes return",
         list({insn(Op::UNFIXED_JUMP), l1, insn(Op::CONSTANT), fx(1), l1, insn(Op::RETURN), fx(2)}),
         "#(RETURN 2 CONSTANT 1 RETURN 2 NOP)"},
        {"frame to a jump returns to its target",
         list({insn(Op::FRAME), l1, insn(Op::CONSTANT), fx(1), l1, insn(Op::UNFIXED_JUMP), l2, insn(Op::NOP), l2,
               insn(Op::HALT)}),
         "#(FRAME 6 CONSTANT 1 LOCAL_JMP 2 NOP HALT NOP NOP)"},
        {"branch to a test",
         list({insn(Op::BRANCH_NOT_EQ), l1, insn(Op::UNDEF), l1, insn(Op::TEST), l2, insn(Op::UNDEF), l2,
               insn(Op::HALT)}),
         "#(BRANCH_NOT_EQ 5 UNDEF TEST 2 UNDEF HALT NOP NOP)"},
        {"not-test is not threaded",
         list({insn(Op::NOT_TEST), l1, insn(Op::UNDEF), l1, insn(Op::UNFIXED_JUMP), l2, l2, insn(Op::HALT)}),
         "#(NOT_TEST 2 UNDEF LOCAL_JMP 1 HALT NOP NOP)"},
        {"closure size",
         list({insn(Op::CLOSURE), l1, fx(1), FalseValue, fx(0), fx(5), src, insn(Op::REFER_LOCAL), fx(0),
               insn(Op::RETURN), fx(1), l1, insn(Op::HALT)}),
         "#(CLOSURE 10 1 #f 0 5 (src) REFER_LOCAL 0 RETURN 1 HALT NOP)"},
        {"label operand second",
         list({insn(Op::REFER_LOCAL_BRANCH_NOT_NULL), fx(0), l1, insn(Op::CONSTANT), fx(1), l1, insn(Op::HALT)}),
         "#(REFER_LOCAL_BRANCH_NOT_NULL 0 3 CONSTANT 1 HALT NOP)"},
        {"label operand third",
         list({insn(Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE), fx(0), fx(5), l1, l1, insn(Op::HALT)}),
         "#(REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE 0 5 1 HALT NOP)"},
        {"label-shaped constant stays", list({insn(Op::CONSTANT), vec({fx(15), sym("a")}), insn(Op::HALT)}),
         "#(CONSTANT #(15 a) HALT)"},
        {"instruction-shaped operand stays",
         list({insn(Op::CONSTANT), insn(Op::FRAME), insn(Op::CONSTANT), insn(Op::TEST), insn(Op::HALT)}),
         "#(CONSTANT FRAME CONSTANT TEST HALT)"},
        {"backward jump", list({l1, insn(Op::UNDEF), insn(Op::UNFIXED_JUMP), l1}), "#(UNDEF LOCAL_JMP -2 NOP)"},
        {"label at the end", list({insn(Op::FRAME), l1, insn(Op::UNDEF), l1}), "#(FRAME 2 UNDEF NOP)"},
        {"empty", EmptyList, "#()"},
        {"missing label", list({insn(Op::UNFIXED_JUMP), l1, insn(Op::HALT)}), "error: internal error: jump to a label that is never defined (UNFIXED_JUMP)"},
        {"label operand not a marker", list({insn(Op::FRAME), fx(3), insn(Op::HALT)}), "error: internal error: jump to a label that is never defined (FRAME)"},
        {"cut short", list({insn(Op::NOP), insn(Op::FRAME)}), "error: internal error: instruction operands missing (FRAME)"},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed(c.code), c.expected) << c.name;
}

// A marker is recognised by being a vector whose first element is the fixnum 15; further elements
// are optional. The empty vector must be rejected although it has no first element, and a list
// starting with 15 does not qualify.
TEST(LabelFixup, MarkerShape)
{
    EXPECT_TRUE(isLabelMarker(vec({fx(15)})));
    EXPECT_TRUE(isLabelMarker(vec({fx(15), sym("x"), FalseValue})));
    EXPECT_FALSE(isLabelMarker(vec({})));
    EXPECT_FALSE(isLabelMarker(vec({fx(14)})));
    EXPECT_FALSE(isLabelMarker(list({fx(15)})));
}

}  // namespace
}  // namespace scheme
