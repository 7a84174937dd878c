// The input procedures over binary and textual ports.
#include "PortBuiltinsTestSupport.h"

namespace scheme {
namespace {

using PortInput = PortBuiltinsTest;

// The calls share the ports `empty` and `in`, and each successful read moves `in` forward, so the
// expected values depend on the order of the lines.
TEST_F(PortInput, Bytes)
{
    Object empty = call(openBytevectorInputPortEx, {bytes({})});
    EXPECT_EQ(call(getU8Ex, {empty}), EofObject);
    Object in = call(openBytevectorInputPortEx, {bytes({5, 6, 7, 8})});
    // Looking ahead twice and then reading gives 5 three times: a lookahead leaves the position
    // where it was.
    EXPECT_EQ(call(lookaheadU8Ex, {in}), fx(5));
    EXPECT_EQ(call(lookaheadU8Ex, {in}), fx(5));
    EXPECT_EQ(call(getU8Ex, {in}), fx(5));
    // Zero bytes are there to read, also at the end.
    EXPECT_EQ(contents(call(getBytevectorNEx, {in, fx(0)})), (std::vector<int>{}));
    EXPECT_EQ(contents(call(getBytevectorNEx, {empty, fx(0)})), (std::vector<int>{}));
    // Start 1 equals the length of the one-byte target, and that is accepted because start + count
    // is still 1. The answer is 0, not the eof object, even though the port is at its end.
    EXPECT_EQ(call(getBytevectorNBangEx, {empty, bytes({9}), fx(1), fx(0)}), fx(0));
    // The 5 went to get-u8, so this takes 6 and 7 and leaves just the 8.
    EXPECT_EQ(contents(call(getBytevectorNEx, {in, fx(2)})), (std::vector<int>{6, 7}));
    Object target = bytes({0, 0, 0});
    // Two bytes are asked for and one is left. The result is the number stored, and the slots
    // around index 1 keep their zeros.
    EXPECT_EQ(call(getBytevectorNBangEx, {in, target, fx(1), fx(2)}), fx(1));
    EXPECT_EQ(contents(target), (std::vector<int>{0, 8, 0}));
    EXPECT_EQ(call(getBytevectorNEx, {in, fx(100000000)}), EofObject);  // no huge buffer up front

    // From here the calls are made for the conditions they raise, which are then looked up by call
    // order.
    ConditionRecording recording;
    call(getBytevectorNEx, {in, fx(-1)});
    // Start 2 + count 3 = 5, one more than the four bytes of the target.
    call(getBytevectorNBangEx, {in, bytes({1, 2, 3, 4}), fx(2), fx(3)});
    call(getU8Ex, {makeStringInputPort(CodePointString())});
    ASSERT_EQ(recording.conditions.size(), 3u);
    EXPECT_EQ(recording.conditions[0].message, "value out of range");
    EXPECT_EQ(recording.conditions[1].message, "bytevector must be a bytevector with at least start + count elements.");
    // `rfind(prefix, 0) == 0` tests for a prefix, so what follows in the message is left open.
    EXPECT_EQ(recording.conditions[2].message.rfind("binary-input-port required", 0), 0u);
}

TEST_F(PortInput, Text)
{
    // The linefeed ends a line and is not part of it. An empty line is "" and not eof, and the
    // last line counts without a linefeed of its own.
    Object in = makeStringInputPort(CodePointString::fromCString("a\n\nb"));
    EXPECT_EQ(text(call(getLineEx, {in})), "a");
    EXPECT_EQ(text(call(getLineEx, {in})), "");
    EXPECT_EQ(text(call(getLineEx, {in})), "b");
    EXPECT_EQ(call(getLineEx, {in}), EofObject);

    Object two = makeStringInputPort(CodePointString::fromCString("xy"));
    EXPECT_EQ(text(call(getStringNEx, {two, fx(0)})), "");
    EXPECT_EQ(call(lookaheadCharEx, {two}), Object::makeChar('x'));
    // A short read is no error: five wanted, two returned, and eof comes only on the next call.
    EXPECT_EQ(text(call(getStringNEx, {two, fx(5)})), "xy");
    EXPECT_EQ(call(getStringNEx, {two, fx(5)}), EofObject);
    EXPECT_EQ(text(call(getStringNEx, {two, fx(0)})), "");
    EXPECT_EQ(call(getStringAllEx, {two}), EofObject);
    EXPECT_EQ(text(call(getStringAllEx, {makeStringInputPort(CodePointString::fromCString("ab"))})), "ab");
    EXPECT_EQ(call(getCharEx, {makeStringInputPort(CodePointString::fromCString("z"))}), Object::makeChar('z'));
    EXPECT_EQ(call(getDatumEx, {makeStringInputPort(CodePointString())}), EofObject);

    ConditionRecording recording;
    call(getDatumEx, {makeStringInputPort(CodePointString::fromCString("(1 2"))});
    Object closed = makeStringInputPort(CodePointString::fromCString("q"));
    call(closePortEx, {closed});
    call(getCharEx, {closed});
    // A well-formed number that is too large to build is reported as an implementation
    // restriction, unlike the unclosed list above, which is lexical.
    call(getDatumEx, {makeStringInputPort(CodePointString::fromCString("#e1e99999999"))});
    call(getStringNEx, {two, fx(-1)});
    ASSERT_EQ(recording.conditions.size(), 4u);
    EXPECT_EQ(recording.conditions[3].message, "value out of range");
    EXPECT_EQ(recording.conditions[0].type.rfind("&lexical", 0), 0u);
    EXPECT_EQ(recording.conditions[2].type, "&implementation-restriction");
    EXPECT_EQ(shown(recording.conditions[1].messageObject, recording.conditions[1].message), "port is closed");
}

}  // namespace
}  // namespace scheme
