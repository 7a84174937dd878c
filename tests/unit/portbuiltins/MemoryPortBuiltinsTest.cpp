// String and bytevector ports, codecs, transcoders and conversions.
#include "PortBuiltinsTestSupport.h"

#include "io/Codec.h"
#include "io/Transcoder.h"

namespace scheme {
namespace {

using MemoryPorts = PortBuiltinsTest;

// Exercises ports that live in memory and the transcoders that sit between characters and bytes.
// Bytes or text go in through one builtin and are taken out through another, then compared as int
// lists or characters. Raised conditions are gathered by a ConditionRecording created just before
// the failing calls, and the builtin itself then returns UnspecifiedValue.
TEST_F(MemoryPorts, BytevectorPorts)
{
    Object out = call(sysOpenBytevectorOutputPortEx, {});
    call(putU8Ex, {out, fx(7)});
    // Start 2 and count 3 select 3, 4, 5. The next call starts at 5, the length itself, which is
    // allowed and adds nothing.
    call(putBytevectorEx, {out, bytes({1, 2, 3, 4, 5}), fx(2), fx(3)});
    call(putBytevectorEx, {out, bytes({1, 2, 3, 4, 5}), fx(5)});
    EXPECT_EQ(contents(call(sysGetBytevectorEx, {out})), (std::vector<int>{7, 3, 4, 5}));
    // Taking the contents empties the port, so a second call finds no bytes.
    EXPECT_EQ(contents(call(sysGetBytevectorEx, {out})), (std::vector<int>{}));

    Object textual = call(sysOpenBytevectorOutputPortEx, {call(nativeTranscoderEx, {})});
    call(sysDisplayEx, {str("h\xc3\xa9"), textual});
    EXPECT_EQ(contents(call(sysGetBytevectorEx, {textual})), (std::vector<int>{104, 0xC3, 0xA9}));

    // A bytevector input port reads the bytevector in place.
    Object bv = bytes({1, 2, 3});
    Object in = call(openBytevectorInputPortEx, {bv});
    bv.toByteVector()->u8Set(0, 9);
    EXPECT_EQ(contents(call(getBytevectorSomeEx, {in})), (std::vector<int>{9, 2, 3}));
    EXPECT_EQ(call(getBytevectorSomeEx, {in}), EofObject);
    // With no bytes at all the answer is the end-of-file object, not an empty bytevector.
    EXPECT_EQ(call(getBytevectorAllEx, {call(openBytevectorInputPortEx, {bytes({})})}), EofObject);

    // transcoded-port leaves the binary port closed for the builtins.
    Object binary = call(openBytevectorInputPortEx, {bytes({65, 66})});
    Object text = call(transcodedPortEx, {binary, call(nativeTranscoderEx, {})});
    ConditionRecording recording;
    EXPECT_EQ(call(portEofPEx, {binary}), UnspecifiedValue);
    EXPECT_EQ(recording.conditions.size(), 1u);
    // The text port takes over at the first byte, 65, so the refused call on the binary port
    // consumed nothing.
    EXPECT_EQ(call(readCharEx, {text}), Object::makeChar('A'));

    // A string input port keeps its text when the string changes.
    Object s = str("ab");
    Object sin = call(openStringInputPortEx, {s});
    call(stringSetBangEx, {s, fx(0), Object::makeChar('x')});
    EXPECT_EQ(call(readCharEx, {sin}), Object::makeChar('a'));
}

TEST_F(MemoryPorts, CodecsAndConversions)
{
    Object t = call(nativeTranscoderEx, {});
    Object c1 = call(transcoderCodecEx, {t});
    Object c2 = call(transcoderCodecEx, {t});
    // Each call wraps the codec in a new object, so identity has to be compared on the codec
    // underneath.
    EXPECT_NE(c1, c2);
    EXPECT_EQ(c1.toCodec(), c2.toCodec());
    EXPECT_EQ(call(transcoderEolStyleEx, {t}), sym("lf"));
    EXPECT_EQ(call(transcoderErrorHandlingModeEx, {t}), sym("replace"));  // bad input is never dropped
    // By contrast, utf8CodecEx makes a new codec each time.
    EXPECT_NE(call(utf8CodecEx, {}).toCodec(), call(utf8CodecEx, {}).toCodec());

    Object crlf = makeTranscoder(new UTF8Codec(), EolCrLf, ReplaceErrorMode);
    EXPECT_EQ(contents(call(stringToBytevectorEx, {str("\n"), crlf})), (std::vector<int>{13, 10}));
    Object none = makeTranscoder(new UTF8Codec(), EolNone, ReplaceErrorMode);
    EXPECT_EQ(contents(call(stringToBytevectorEx, {str("\n"), none})), (std::vector<int>{10}));
    Object latinReplace = makeTranscoder(new Latin1Codec(), EolLf, ReplaceErrorMode);
    // The bytes c4 80 are U+0100, one past the last Latin-1 character, so the encoder has to
    // replace it.
    EXPECT_EQ(contents(call(stringToBytevectorEx, {str("\xc4\x80"), latinReplace})), (std::vector<int>{'?'}));
    // 255, 254 is the little-endian byte order mark. It decides that 65, 0 is 'A' and is not part
    // of the result.
    EXPECT_EQ(text(call(bytevectorToStringEx, {bytes({255, 254, 65, 0}), makeTranscoderFromCodec(new UTF16Codec())})), "A");

    ConditionRecording recording;
    Object latinRaise = makeTranscoder(new Latin1Codec(), EolLf, RaiseErrorMode);
    EXPECT_EQ(call(stringToBytevectorEx, {str("\xc4\x80"), latinRaise}), UnspecifiedValue);
    Object utf8Raise = makeTranscoder(new UTF8Codec(), EolLf, RaiseErrorMode);
    // 65 decodes, but 255 can never occur in UTF-8, so the whole conversion is given up without a
    // partial string.
    EXPECT_EQ(call(bytevectorToStringEx, {bytes({65, 255}), utf8Raise}), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 2u);
    EXPECT_NE(recording.conditions[0].type.find("encoding"), std::string::npos) << recording.conditions[0].type;
    EXPECT_NE(recording.conditions[1].type.find("decoding"), std::string::npos) << recording.conditions[1].type;
    ASSERT_TRUE(recording.conditions[1].irritantsObject.isPair());
    // The decoding condition names the transcoder as its first irritant.
    EXPECT_EQ(recording.conditions[1].irritantsObject.car(), utf8Raise);
}

}  // namespace
}  // namespace scheme
