// Output builtins, format destinations and positions.
#include "PortBuiltinsTestSupport.h"

namespace scheme {
namespace {

using PortOutput = PortBuiltinsTest;

TEST_F(PortOutput, Writing)
{
    // One port collects all the writes, so the expected text is their results joined: "a", "b",
    // "bc", nothing, and the written string with its quotes.
    Object out = makeStringOutputPort();
    call(putCharEx, {out, Object::makeChar('a')});
    call(writeCharEx, {Object::makeChar('b'), out});
    // Start 1 with count 10 runs past the end of "abc" and is cut to the "bc" that is there.
    call(putStringEx, {out, str("abc"), fx(1), fx(10)});
    // A start equal to the length is allowed and adds nothing.
    call(putStringEx, {out, str("abc"), fx(3)});
    call(putDatumEx, {out, str("q")});
    EXPECT_EQ(text(call(getOutputStringEx, {out})), "abbc\"q\"");
    // Fetching the text also empties the port, so a second fetch gives "". The "~" check further
    // down relies on this.
    EXPECT_EQ(text(call(getOutputStringEx, {out})), "");

    // With #f as destination the text is returned. ~a shows the value plainly, ~s as `write`
    // would, with quotes.
    EXPECT_EQ(text(call(formatEx, {FalseValue, str("~a-~s"), fx(1), str("x")})), "1-\"x\"");
    EXPECT_EQ(text(call(formatEx, {str("plain")})), "plain");
    call(formatEx, {TrueValue, str("~a~%"), fx(7)});
    EXPECT_EQ(text(call(getOutputStringEx, {vm->currentOutputPort()})), "7\n");
    call(formatEx, {out, str("~~")});
    EXPECT_EQ(text(call(getOutputStringEx, {out})), "~");
    EXPECT_EQ(call(currentErrorPortEx, {}), vm->errorPort());
}

TEST_F(PortOutput, Positions)
{
    Object in = call(openBytevectorInputPortEx, {bytes({1, 2, 3})});
    call(getU8Ex, {in});
    // The position counts the bytes taken so far, one after the single get-u8.
    EXPECT_EQ(call(portPositionEx, {in}), fx(1));
    EXPECT_EQ(call(portHasPortPositionPEx, {in}), TrueValue);
    // Positions start at 0, so setting 2 makes the third byte the next one read.
    call(setPortPositionBangEx, {in, fx(2)});
    EXPECT_EQ(call(getU8Ex, {in}), fx(3));
}

TEST_F(PortOutput, Errors)
{
    Object closed = makeStringOutputPort();
    call(closePortEx, {closed});
    // Seven calls below raise one condition each. The open call nested in an argument raises none,
    // so the indexes follow the outer calls.
    ConditionRecording recording;
    call(putCharEx, {makeStringOutputPort(), str("x")});
    // Both arguments are wrong here, a closed port and a string for the character. The expected
    // message shows that the closed port is reported first.
    call(putCharEx, {closed, str("x")});
    call(formatEx, {});
    call(formatEx, {fx(1), str("x")});
    call(formatEx, {FalseValue, str("~a ~a"), fx(1)});
    // Position 5 lies beyond the single byte of the port.
    call(setPortPositionBangEx, {call(openBytevectorInputPortEx, {bytes({1})}), fx(5)});
    call(portPositionEx, {fx(1)});
    ASSERT_EQ(recording.conditions.size(), 7u);
    EXPECT_EQ(recording.conditions[0].message.rfind("charcter required", 0), 0u);
    EXPECT_EQ(shown(recording.conditions[1].messageObject, recording.conditions[1].message), "port is closed");
    EXPECT_EQ(recording.conditions[2].message, "port and format string required");
    EXPECT_EQ(recording.conditions[3].message, "port and format string required");
    EXPECT_EQ(shown(recording.conditions[4].messageObject, recording.conditions[4].message),
              "too few arguments for format string");
    EXPECT_EQ(recording.conditions[5].type, "&i/o-invalid-position");
    EXPECT_EQ(recording.conditions[6].message.rfind("port required", 0), 0u);
}

}  // namespace
}  // namespace scheme
