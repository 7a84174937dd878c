// Each codec under each error mode over well-formed and malformed input.
#include <gtest/gtest.h>

#include "core/Raise.h"
#include "io/Codec.h"
#include "io/MemoryPorts.h"
#include "io/Transcoder.h"
#include "IoTestSupport.h"

namespace scheme {
namespace {

using iotest::Bytes;
using iotest::Chars;

// Runs tables of input through the codecs and compares the results under three error modes:
// ignore, raise and replace. A Which value in a row picks the codec, and makeCodec builds a new
// one for each run, so nothing carries over between runs. Decoding goes through a transcoder
// reading a byte port, while encoding calls the codec directly on an output port. When a codec
// escapes, control comes back to the error site, and what was produced up to then is still
// returned and compared. The last test covers names, kinds and byte-order mark detection.
enum class Which { Utf8, Utf16Detect, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Latin1 };

Codec* makeCodec(Which w)
{
    switch (w) {
    case Which::Utf8: return new UTF8Codec();
    // With no argument the byte order comes from the mark. Without a mark it is big-endian, so 00
    // 41 decodes to 'A'.
    case Which::Utf16Detect: return new UTF16Codec();
    // The argument is 1 for little-endian and 0 for big-endian. With the order fixed, a leading
    // mark is not skipped but decoded as U+FEFF.
    case Which::Utf16Le: return new UTF16Codec(1);
    case Which::Utf16Be: return new UTF16Codec(0);
    case Which::Utf32Le: return new UTF32Codec(1);
    case Which::Utf32Be: return new UTF32Codec(0);
    case Which::Latin1: return new Latin1Codec();
    }
    return nullptr;
}

// Decodes all of bytes through a fresh transcoder read state (so a byte-order
// mark is looked for at the start). RaiseMarker stands for an escape.
constexpr CodePoint RaiseMarker = -100;

Chars decodeAll(Which w, int mode, const Bytes& bytes)
{
    Codec* codec = makeCodec(w);
    Transcoder transcoder(codec, EolNone, mode);
    ByteArrayBinaryInputPort port(bytes.data(), static_cast<int64_t>(bytes.size()));
    TranscoderReadState state;
    Chars out;
    // The block runs only when a getChar below escapes. The characters decoded before that are
    // still in out, so 41 FF 42 in raise mode gives 'A' and then the marker.
    KELP_IO_ERROR_SITE(site)
    {
        EXPECT_EQ(pendingIoError.kind, IoErrorDecoding);
        out.push_back(RaiseMarker);
        return out;
    }
    // The value -1 means end of input, so a codec must never hand it out as a character. The row
    // with four FF bytes checks this: they count as one bad unit, not as the end.
    for (CodePoint c = transcoder.getChar(&port, state); c != -1; c = transcoder.getChar(&port, state)) out.push_back(c);
    return out;
}

// The caller may leave raised null when the mode is not expected to escape; otherwise it is set on
// both paths.
Bytes encodeAll(Which w, int mode, const Chars& chars, bool* raised = nullptr)
{
    Codec* codec = makeCodec(w);
    ByteArrayBinaryOutputPort port;
    if (raised) *raised = false;
    KELP_IO_ERROR_SITE(site)
    {
        EXPECT_EQ(pendingIoError.kind, IoErrorEncoding);
        if (raised) *raised = true;
        // The bytes already written are returned even after an escape, so the raise column can
        // show how far the codec got.
        return Bytes(port.data(), port.data() + port.size());
    }
    // No transcoder is involved, so the port receives just what the codec writes for each
    // character. The detecting UTF-16 codec, for example, writes big-endian units with no mark in
    // front.
    for (CodePoint c : chars) codec->putCharToPort(&port, c, mode);
    return Bytes(port.data(), port.data() + port.size());
}

constexpr CodePoint R = ReplacementCharacter;
constexpr CodePoint X = RaiseMarker;

// One input with the characters expected in each mode. Bad input disappears in the first list,
// ends the second with X, and becomes R in the third.
struct DecodeCase {
    const char* name;
    Which codec;
    Bytes input;
    Chars ignore;   // mode 0
    Chars raise;    // mode 1: ends in X when the codec escaped
    Chars replace;  // mode 2
};

// The number of R entries shows how much input one error consumes. In UTF-8 a valid start that is
// cut short counts once, so F0 9F 98 at the end gives one R. In E0 80 80 the second byte cannot
// follow E0, so each of the three bytes is bad by itself and gives its own R. In UTF-16 a pair is
// joined as 10000 + (3D << 10) + 200 = 1F600 in hex, for the units D83D DE00.
const DecodeCase decodeCases[] = {
    {"utf8 ascii", Which::Utf8, {0x41, 0x42}, {'A', 'B'}, {'A', 'B'}, {'A', 'B'}},
    {"utf8 two three four", Which::Utf8, {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80},
     {0xE9, 0x20AC, 0x1F600}, {0xE9, 0x20AC, 0x1F600}, {0xE9, 0x20AC, 0x1F600}},
    {"utf8 limits", Which::Utf8, {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xF4, 0x8F, 0xBF, 0xBF},
     {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10FFFF}, {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10FFFF},
     {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10FFFF}},
    // A mark is skipped at the start of a stream only; a broken one is a bad sequence.
    {"utf8 bom skipped", Which::Utf8, {0xEF, 0xBB, 0xBF, 0x41}, {'A'}, {'A'}, {'A'}},
    {"utf8 bom later kept", Which::Utf8, {0x41, 0xEF, 0xBB, 0xBF}, {'A', 0xFEFF}, {'A', 0xFEFF}, {'A', 0xFEFF}},
    {"utf8 bom broken", Which::Utf8, {0xEF, 0xBB, 0x41}, {'A'}, {X}, {R, 'A'}},
    // A bad sequence never swallows the good bytes after it.
    {"utf8 truncated before ascii", Which::Utf8, {0xE2, 0x41, 0x42}, {'A', 'B'}, {X}, {R, 'A', 'B'}},
    {"utf8 bad byte between", Which::Utf8, {0x41, 0xFF, 0x42}, {'A', 'B'}, {'A', X}, {'A', R, 'B'}},
    {"utf8 overlong", Which::Utf8, {0xE0, 0x80, 0x80}, {}, {X}, {R, R, R}},
    {"utf8 surrogate", Which::Utf8, {0xED, 0xA0, 0x80}, {}, {X}, {R, R, R}},
    {"utf8 above range", Which::Utf8, {0xF4, 0x90, 0x80, 0x80}, {}, {X}, {R, R, R, R}},
    {"utf8 C0 80", Which::Utf8, {0xC0, 0x80}, {}, {X}, {R, R}},
    {"utf8 F5", Which::Utf8, {0xF5, 0x80, 0x80, 0x80}, {}, {X}, {R, R, R, R}},
    {"utf8 end inside", Which::Utf8, {0xE2}, {}, {X}, {R}},
    {"utf8 end after two", Which::Utf8, {0x41, 0xF0, 0x9F, 0x98}, {'A'}, {'A', X}, {'A', R}},

    {"utf16 detect le", Which::Utf16Detect, {0xFF, 0xFE, 0x41, 0x00}, {'A'}, {'A'}, {'A'}},
    {"utf16 detect be", Which::Utf16Detect, {0xFE, 0xFF, 0x00, 0x41}, {'A'}, {'A'}, {'A'}},
    {"utf16 detect none", Which::Utf16Detect, {0x00, 0x41}, {'A'}, {'A'}, {'A'}},
    {"utf16 fixed sees bom", Which::Utf16Le, {0xFF, 0xFE, 0x41, 0x00}, {0xFEFF, 'A'}, {0xFEFF, 'A'}, {0xFEFF, 'A'}},
    {"utf16 later bom is a char", Which::Utf16Detect, {0xFE, 0xFF, 0xFE, 0xFF}, {0xFEFF}, {0xFEFF}, {0xFEFF}},
    {"utf16 pair", Which::Utf16Be, {0xD8, 0x3D, 0xDE, 0x00, 0xDB, 0xFF, 0xDF, 0xFF}, {0x1F600, 0x10FFFF},
     {0x1F600, 0x10FFFF}, {0x1F600, 0x10FFFF}},
    {"utf16 odd byte", Which::Utf16Le, {0x41, 0x00, 0x42}, {'A'}, {'A', X}, {'A', R}},
    {"utf16 lone low", Which::Utf16Be, {0xDC, 0x00, 0x00, 0x41}, {'A'}, {X}, {R, 'A'}},
    // The unit after an unpaired high surrogate is kept, not swallowed.
    {"utf16 high then ascii", Which::Utf16Be, {0xD8, 0x00, 0x00, 0x41}, {'A'}, {X}, {R, 'A'}},
    {"utf16 high high low", Which::Utf16Le, {0x00, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}, {0x1F600}, {X}, {R, 0x1F600}},
    {"utf16 high at end", Which::Utf16Be, {0x00, 0x41, 0xD8, 0x00}, {'A'}, {'A', X}, {'A', R}},

    {"utf32 le", Which::Utf32Le, {0x00, 0xF6, 0x01, 0x00, 0x41, 0, 0, 0}, {0x1F600, 'A'}, {0x1F600, 'A'}, {0x1F600, 'A'}},
    {"utf32 be", Which::Utf32Be, {0x00, 0x01, 0xF6, 0x00}, {0x1F600}, {0x1F600}, {0x1F600}},
    {"utf32 trailing bytes", Which::Utf32Le, {0x41, 0, 0, 0, 0x42, 0}, {'A'}, {'A', X}, {'A', R}},
    {"utf32 above range", Which::Utf32Be, {0x00, 0x11, 0x00, 0x00, 0, 0, 0, 0x41}, {'A'}, {X}, {R, 'A'}},
    {"utf32 minus one is data", Which::Utf32Le, {0xFF, 0xFF, 0xFF, 0xFF}, {}, {X}, {R}},
    {"utf32 surrogate", Which::Utf32Le, {0x00, 0xD8, 0, 0}, {}, {X}, {R}},

    {"latin1", Which::Latin1, {0x41, 0xE9, 0xFF}, {'A', 0xE9, 0xFF}, {'A', 0xE9, 0xFF}, {'A', 0xE9, 0xFF}},
};

TEST(CodecTest, DecodesUnderEachMode)
{
    for (const DecodeCase& c : decodeCases) {
        EXPECT_EQ(decodeAll(c.codec, IgnoreErrorMode, c.input), c.ignore) << c.name << " ignore";
        // Raise mode stops at the first error, so good bytes after it are not in the expected
        // list: E2 41 42 gives only X.
        EXPECT_EQ(decodeAll(c.codec, RaiseErrorMode, c.input), c.raise) << c.name << " raise";
        EXPECT_EQ(decodeAll(c.codec, ReplaceErrorMode, c.input), c.replace) << c.name << " replace";
    }
}

// The escape needs a flag of its own here, because every byte value is possible output and none
// could serve as a marker in the list.
struct EncodeCase {
    const char* name;
    Which codec;
    Chars input;
    Bytes ignore;
    Bytes raise;  // bytes written before the escape; raised tells whether it escaped
    bool raises;
    Bytes replace;
};

// In replace mode the Unicode codecs write U+FFFD in their own form: EF BF BD in UTF-8, FF FD in
// big-endian UTF-16. Latin-1 cannot express that character and writes '?'. The surrogates DC7F and
// DD00 lie just outside the range that is written back as single bytes, so they are errors like
// D800.
const EncodeCase encodeCases[] = {
    {"utf8 widths", Which::Utf8, {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF},
     {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF},
     {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF},
     false,
     {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}},
    {"utf8 out of range", Which::Utf8, {'a', 0x110000, 'b'}, {'a', 'b'}, {'a'}, true, {'a', 0xEF, 0xBF, 0xBD, 'b'}},
    // U+DC80-U+DCFF are platform bytes that were not UTF-8: written back as those bytes.
    {"utf8 platform bytes", Which::Utf8, {0xDC80, 0xDCE9, 0xDCFF}, {0x80, 0xE9, 0xFF}, {0x80, 0xE9, 0xFF}, false,
     {0x80, 0xE9, 0xFF}},
    {"utf8 other surrogates", Which::Utf8, {'a', 0xD800, 0xDC7F, 0xDD00}, {'a'}, {'a'}, true,
     {'a', 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},
    {"utf16 le pair", Which::Utf16Le, {'A', 0x1F600}, {0x41, 0, 0x3D, 0xD8, 0x00, 0xDE}, {0x41, 0, 0x3D, 0xD8, 0x00, 0xDE},
     false, {0x41, 0, 0x3D, 0xD8, 0x00, 0xDE}},
    {"utf16 be out of range", Which::Utf16Be, {0x110000, 'A'}, {0, 0x41}, {}, true, {0xFF, 0xFD, 0, 0x41}},
    {"utf16 detect writes be", Which::Utf16Detect, {0x10FFFF}, {0xDB, 0xFF, 0xDF, 0xFF}, {0xDB, 0xFF, 0xDF, 0xFF}, false,
     {0xDB, 0xFF, 0xDF, 0xFF}},
    {"utf32 both orders", Which::Utf32Be, {0x1F600}, {0, 1, 0xF6, 0}, {0, 1, 0xF6, 0}, false, {0, 1, 0xF6, 0}},
    {"utf32 le", Which::Utf32Le, {0x1F600}, {0, 0xF6, 1, 0}, {0, 0xF6, 1, 0}, false, {0, 0xF6, 1, 0}},
    {"latin1", Which::Latin1, {0xE9, 0x100, 'z'}, {0xE9, 'z'}, {0xE9}, true, {0xE9, '?', 'z'}},
};

TEST(CodecTest, EncodesUnderEachMode)
{
    for (const EncodeCase& c : encodeCases) {
        bool raised = false;
        EXPECT_EQ(encodeAll(c.codec, IgnoreErrorMode, c.input), c.ignore) << c.name << " ignore";
        EXPECT_EQ(encodeAll(c.codec, RaiseErrorMode, c.input, &raised), c.raise) << c.name << " raise";
        // The bytes alone could not prove the escape: for the big-endian row that starts with
        // 110000 the raise list is simply empty.
        EXPECT_EQ(raised, c.raises) << c.name;
        EXPECT_EQ(encodeAll(c.codec, ReplaceErrorMode, c.input), c.replace) << c.name << " replace";
    }
}

TEST(CodecTest, NamesKindsAndByteOrderMarks)
{
    // A UTF32Codec built without an argument has the same name as one built with 1, while 0 adds
    // "(big)". The kind is the same for all three.
    struct Row {
        Codec* codec;
        const char* name;
        int kind;
    } rows[] = {
        {new UTF8Codec(), "utf-8-codec", 0},          {new UTF16Codec(), "<utf-16-codec>", 1},
        {new UTF32Codec(1), "utf-32-codec", 2},       {new UTF32Codec(0), "utf-32-codec(big)", 2},
        {new UTF32Codec(), "utf-32-codec", 2},        {new Latin1Codec(), "latin-1-codec", 3},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(iotest::ascii(r.codec->getCodecName()), r.name);
        EXPECT_EQ(r.codec->getCodecKind(), r.kind) << r.name;
    }
    // The little-endian UTF-32 mark begins with the two bytes of the UTF-16 one, so the bytes
    // alone do not tell the encodings apart; the caller chooses which detector to ask.
    const uint8_t be16[] = {0xFE, 0xFF}, le16[] = {0xFF, 0xFE}, be32[] = {0, 0, 0xFE, 0xFF}, le32[] = {0xFF, 0xFE, 0, 0};
    EXPECT_EQ(UTF16Codec::detectByteOrderMark(be16, 2), Codec::BigEndianMark);
    EXPECT_EQ(UTF16Codec::detectByteOrderMark(le16, 2), Codec::LittleEndianMark);
    // A mark cut short is no mark. The length has to be respected, since be16 holds only two bytes
    // and the UTF-32 detector must not look for four in it.
    EXPECT_EQ(UTF16Codec::detectByteOrderMark(le16, 1), Codec::NoMark);
    EXPECT_EQ(UTF32Codec::detectByteOrderMark(be32, 4), Codec::BigEndianMark);
    EXPECT_EQ(UTF32Codec::detectByteOrderMark(le32, 4), Codec::LittleEndianMark);
    EXPECT_EQ(UTF32Codec::detectByteOrderMark(le32, 3), Codec::NoMark);
    EXPECT_EQ(UTF32Codec::detectByteOrderMark(be16, 2), Codec::NoMark);
}

}  // namespace
}  // namespace scheme
