// Textual reading and writing, port tests, current ports, flush and close.
#include "PortBuiltinsTestSupport.h"

namespace scheme {
namespace {

using TextualIo = PortBuiltinsTest;

TEST_F(TextualIo, WriteDisplayRead)
{
    // The three results run together in one port: `write` escapes the linefeed and adds quotes,
    // `display` puts it out raw, and the list (quote x) is written in its short form 'x.
    Object out = makeStringOutputPort();
    call(writeEx, {str("a\nb"), out});
    call(sysDisplayEx, {str("a\nb"), out});
    call(writeEx, {makeList2(sym("quote"), sym("x")), out});
    EXPECT_EQ(text(call(getOutputStringEx, {out})), "\"a\\nb\"a\nb'x");

    Object in = makeStringInputPort(CodePointString::fromCString("(1 2) x"));
    // The read ends with the closing parenthesis, so the space after it is still there for
    // read-char. The peek then leaves the x in place for the next read.
    Object datum = call(readEx, {in});
    ASSERT_TRUE(datum.isPair());
    EXPECT_EQ(datum.car(), fx(1));
    EXPECT_EQ(call(readCharEx, {in}), Object::makeChar(' '));
    EXPECT_EQ(call(peekCharEx, {in}), Object::makeChar('x'));
    EXPECT_EQ(call(readEx, {in}), sym("x"));
    // The end is not used up by reporting it: a datum read and a character read both get eof, one
    // after the other.
    EXPECT_EQ(call(readEx, {in}), EofObject);
    EXPECT_EQ(call(readCharEx, {in}), EofObject);
    EXPECT_EQ(call(portEofPEx, {makeStringInputPort(CodePointString())}), TrueValue);
    // The port test also takes a binary port, and one unread byte is enough for #f.
    EXPECT_EQ(call(portEofPEx, {call(openBytevectorInputPortEx, {bytes({1})})}), FalseValue);

    // Default ports are the VM's current ports.
    call(sysDisplayEx, {fx(42)});
    EXPECT_EQ(text(call(getOutputStringEx, {vm->currentOutputPort()})), "42");
}

TEST_F(TextualIo, GetStringNBang)
{
    Object in = makeStringInputPort(CodePointString::fromCString("hello"));
    Object target = str("abcdef");
    // Three characters land at indexes 1 to 3: "abcdef" becomes "ahelef", and "lo" stays in the
    // port.
    EXPECT_EQ(call(getStringNBangEx, {in, target, fx(1), fx(3)}), fx(3));
    EXPECT_EQ(text(target), "ahelef");
    EXPECT_EQ(call(getStringNBangEx, {in, target, fx(0), fx(0)}), fx(0));
    EXPECT_EQ(text(target), "ahelef");
    // Five are wanted but "lo" is all that is left, so the count returned is 2.
    EXPECT_EQ(call(getStringNBangEx, {in, target, fx(0), fx(5)}), fx(2));
    // At the end a count of one gives eof, while a count of zero still gives 0, as the next line
    // shows.
    EXPECT_EQ(call(getStringNBangEx, {in, target, fx(0), fx(1)}), EofObject);
    EXPECT_EQ(call(getStringNBangEx, {in, target, fx(0), fx(0)}), fx(0));

    ConditionRecording recording;
    // Start 2 + count 2 = 4, past the three characters of the target.
    call(getStringNBangEx, {in, str("abc"), fx(2), fx(2)});
    // In 32 bits 4294967295 + 2 would wrap round to 1 and seem to fit a string of three. The
    // expected condition pins that such a start is refused.
    call(getStringNBangEx, {in, str("abc"), makeIntegerFromUint32(4294967295u), fx(2)});
    ASSERT_EQ(recording.conditions.size(), 2u);
    EXPECT_EQ(recording.conditions[0].message, "string must be a string with at least start + count elements.");
    EXPECT_EQ(recording.conditions[1].message, "string must be a string with at least start + count elements.");
}

TEST_F(TextualIo, TestsAndAccessors)
{
    Object in = makeStringInputPort(CodePointString());
    Object out = makeStringOutputPort();
    Object bin = call(openBytevectorInputPortEx, {bytes({})});
    EXPECT_EQ(call(portPEx, {in}), TrueValue);
    EXPECT_EQ(call(portPEx, {fx(1)}), FalseValue);
    EXPECT_EQ(call(textualPortPEx, {bin}), FalseValue);
    EXPECT_EQ(call(binaryPortPEx, {bin}), TrueValue);
    EXPECT_EQ(call(inputPortPEx, {out}), FalseValue);
    EXPECT_EQ(call(outputPortPEx, {out}), TrueValue);
    EXPECT_EQ(call(eofObjectPEx, {call(eofObjectEx, {})}), TrueValue);
    EXPECT_TRUE(call(portTranscoderEx, {in}).isTranscoder());
    // A binary port answers #f for its transcoder and raises nothing, unlike a call with a wrong
    // type.
    EXPECT_EQ(call(portTranscoderEx, {bin}), FalseValue);
    EXPECT_EQ(call(outputPortBufferModeEx, {out}), sym("none"));
    EXPECT_EQ(call(bufferModePEx, {sym("line")}), TrueValue);
    EXPECT_EQ(call(bufferModePEx, {sym("other")}), FalseValue);
    // Setting returns the unspecified value, so the change is checked through the getter, which
    // must give back the very same port.
    EXPECT_EQ(call(setCurrentInputPortBangEx, {in}), UnspecifiedValue);
    EXPECT_EQ(call(currentInputPortEx, {}), in);
    EXPECT_EQ(call(setCurrentOutputPortBangEx, {out}), UnspecifiedValue);
    EXPECT_EQ(call(currentOutputPortEx, {}), out);
}

TEST_F(TextualIo, Errors)
{
    Object closed = makeStringInputPort(CodePointString::fromCString("x"));
    call(closeInputPortEx, {closed});
    Object out = makeStringOutputPort();
    // An empty `type` skips the type check, and `message` is compared as a prefix, so "" accepts
    // whatever text is reported. The argument lists may sit in the table because their arrays live
    // as long as the table they initialize.
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        const char* type;
        const char* who;
        const char* message;
    } cases[] = {
        {readCharEx, {closed}, "", "read-char", "port is closed"},
        {readEx, {makeStringInputPort(CodePointString::fromCString("(1 2"))}, "&lexical", "read", ""},
        {portEofPEx, {out}, "&assertion", "port-eof?", "port required, but got "},
        {writeEx, {fx(1), fx(2)}, "&assertion", "write", "textual-output-port required, but got 2"},
        {bufferModePEx, {str("x")}, "&assertion", "buffer-mode?", "symbol required, but got "},
        {closeInputPortEx, {out}, "&assertion", "close-input-port", "input port required"},
        {closeOutputPortEx, {closed}, "&assertion", "close-output-port", "output port required"},
        {flushOutputPortEx, {fx(1)}, "&assertion", "flush-output-port", "output-port required"},
        {setCurrentInputPortBangEx, {out}, "&assertion", "set-current-input-port!", "textual-input-port required"},
    };
    for (const auto& c : cases) {
        // A new recording for each case keeps the expected size at one and the index at 0.
        ConditionRecording recording;
        // A builtin that raises here still returns to its caller, with the unspecified value.
        EXPECT_EQ(call(c.f, c.args), UnspecifiedValue);
        ASSERT_EQ(recording.conditions.size(), 1u) << c.who;
        const RecordedCondition& r = recording.conditions[0];
        if (c.type[0]) {
            // Comparing just the leading part lets "&lexical" stand for a longer type name that
            // begins with it.
            EXPECT_EQ(r.type.substr(0, std::string(c.type).size()), c.type) << c.who;
        }
        EXPECT_EQ(shown(r.whoObject, r.who), c.who);
        const std::string expected(c.message);
        // `substr` cuts the reported text to the expected length, and a shorter report simply
        // compares unequal.
        EXPECT_EQ(shown(r.messageObject, r.message).substr(0, expected.size()), expected) << c.who;
    }
}

}  // namespace
}  // namespace scheme
