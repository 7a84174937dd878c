// End-of-line styles in both directions, line counting, push-back, and the
// per-port read state of transcoded ports.
#include <gtest/gtest.h>

#include "io/MemoryPorts.h"
#include "io/TranscodedPorts.h"
#include "io/Transcoder.h"
#include "IoTestSupport.h"

namespace scheme {
namespace {

using iotest::Bytes;
using iotest::Chars;

// Moves text through a Transcoder in both directions over in-memory byte ports and compares the
// exact bytes or characters. On output, characters pass through the transcoder, which expands
// linefeeds by its style, into a binary port whose buffer is then inspected. On input, a textual
// port draws bytes from a binary port and folds line ends, while keeping its own push-back and
// line count. Later tests share one transcoder or one port between several users to show which
// state belongs to whom. Ports and transcoders refer to each other by pointer, so the wrapped
// objects are declared first and outlive their users.
Bytes encodeWithStyle(int style, const Chars& chars)
{
    Transcoder transcoder(new UTF8Codec(), style, ReplaceErrorMode);
    ByteArrayBinaryOutputPort port;
    transcoder.putString(&port, iotest::text(chars));
    // Copies the bytes out, since the port and its buffer are local to this call.
    return Bytes(port.data(), port.data() + port.size());
}

TEST(TranscoderTest, ExpandsLinefeedByStyle)
{
    // The final carriage return is a control: a style changes only linefeeds, so it must come out
    // as it went in on every row. The next-line character U+0085 takes the two bytes C2 85 in
    // UTF-8, and the line separator U+2028 takes the three bytes E2 80 A8.
    const Chars input = {'a', '\n', 'b', '\r'};
    struct Row {
        int style;
        Bytes bytes;
    } rows[] = {
        {EolLf, {'a', '\n', 'b', '\r'}},
        {EolNone, {'a', '\n', 'b', '\r'}},
        {EolCr, {'a', '\r', 'b', '\r'}},
        {EolCrLf, {'a', '\r', '\n', 'b', '\r'}},
        {EolNel, {'a', 0xC2, 0x85, 'b', '\r'}},
        {EolCrNel, {'a', '\r', 0xC2, 0x85, 'b', '\r'}},
        {EolLs, {'a', 0xE2, 0x80, 0xA8, 'b', '\r'}},
    };
    for (const Row& r : rows) EXPECT_EQ(encodeWithStyle(r.style, input), r.bytes) << std::hex << r.style;
}

struct FoldCase {
    const char* name;
    int style;
    Bytes input;
    Chars output;
    // Lines are counted from 1 and grow by one for each linefeed delivered, so this is 1 plus the
    // number of '\n' in output. Under EolNone, a lone carriage return or U+0085 passes through
    // uncounted.
    int finalLine;
};

// A carriage return can be settled only by looking at what follows: with a linefeed or U+0085 it
// forms one line end, otherwise it is a line end by itself. So CR CR LF gives two linefeeds, the
// first from the lone CR and the second from the CR LF pair, and the line count ends at 3. The
// crlf row contains a bare linefeed as well, to show that the style does not limit which line ends
// are recognised.
const FoldCase foldCases[] = {
    {"every line end", EolLf,
     {'a', '\r', '\n', 'b', '\r', 'c', 0xC2, 0x85, 'd', 0xE2, 0x80, 0xA8, 'e'},
     {'a', '\n', 'b', '\n', 'c', '\n', 'd', '\n', 'e'}, 5},
    {"crlf style reads the same", EolCrLf, {'a', '\r', '\n', 'b', '\n'}, {'a', '\n', 'b', '\n'}, 3},
    {"cr nel", EolLf, {'\r', 0xC2, 0x85, 'x'}, {'\n', 'x'}, 2},
    {"cr at end", EolLf, {'a', '\r'}, {'a', '\n'}, 2},
    {"cr cr lf", EolLf, {'\r', '\r', '\n'}, {'\n', '\n'}, 3},
    {"paragraph separator is a character", EolLf, {0xE2, 0x80, 0xA9}, {0x2029}, 1},
    {"none folds nothing", EolNone, {'\r', '\n', 0xC2, 0x85}, {'\r', '\n', 0x85}, 2},
};

TEST(TranscoderTest, FoldsLineEndsAndCountsLines)
{
    for (const FoldCase& c : foldCases) {
        Transcoder transcoder(new UTF8Codec(), c.style, ReplaceErrorMode);
        ByteArrayBinaryInputPort bytes(c.input.data(), static_cast<int64_t>(c.input.size()));
        TranscodedTextualInputPort port(&bytes, &transcoder);
        EXPECT_EQ(port.lineNumber(), 1) << c.name;
        Chars got;
        // Reads one character per call, so whatever the port looked at after a carriage return has
        // to survive until the next call. The value -1 marks the end of input.
        for (CodePoint ch = port.getChar(); ch != -1; ch = port.getChar()) got.push_back(ch);
        EXPECT_EQ(got, c.output) << c.name;
        EXPECT_EQ(port.lineNumber(), c.finalLine) << c.name;
    }
}

TEST(TranscoderTest, PushBackAndLineNumbers)
{
    const Bytes input = {'a', '\n', 'b', '\n'};
    Transcoder transcoder(new UTF8Codec());
    ByteArrayBinaryInputPort bytes(input.data(), 4);
    TranscodedTextualInputPort port(&bytes, &transcoder);
    EXPECT_EQ(port.getChar(), 'a');
    EXPECT_EQ(port.getChar(), '\n');
    EXPECT_EQ(port.lineNumber(), 2);
    // Pushing a linefeed back also takes back the line it counted; otherwise reading it again
    // would count it twice.
    port.unGetChar('\n');
    EXPECT_EQ(port.lineNumber(), 1);
    EXPECT_EQ(port.getChar(), '\n');
    EXPECT_EQ(port.lineNumber(), 2);  // counted once
    port.unGetChar('x');
    port.unGetChar('y');
    // The end marker must not be stored. The characters come back last in, first out, so the next
    // read has to give y, not -1.
    port.unGetChar(-1);
    EXPECT_EQ(port.getChar(), 'y');
    EXPECT_EQ(port.getChar(), 'x');
    EXPECT_EQ(port.lookaheadChar(), 'b');
    EXPECT_EQ(port.lookaheadChar(), 'b');
    // The b seen by lookaheadChar has not been consumed, so it must still open the remaining text.
    EXPECT_EQ(iotest::ascii(port.getStringAll()), "b\n");
    EXPECT_EQ(port.lineNumber(), 3);
    EXPECT_EQ(port.lookaheadChar(), -1);
    EXPECT_EQ(port.getStringAll().size(), 0u);
}

// Two ports made from one transcoder keep their own look-ahead and lines.
TEST(TranscoderTest, ReadStateBelongsToEachPort)
{
    const Bytes first = {'a', '\n', 'b'}, second = {'x', 'y'};
    Transcoder* shared = new Transcoder(new UTF8Codec());
    ByteArrayBinaryInputPort b1(first.data(), 3), b2(second.data(), 2);
    TranscodedTextualInputPort p1(&b1, shared), p2(&b2, shared);
    EXPECT_EQ(p1.getChar(), 'a');
    EXPECT_EQ(p1.getChar(), '\n');
    // From here p1 holds a pushed-back character while p2 reads through the same transcoder. If
    // that state lived in the transcoder, p2 would receive the linefeed or report a changed line
    // count.
    p1.unGetChar('\n');
    EXPECT_EQ(p2.getChar(), 'x');
    EXPECT_EQ(p2.lineNumber(), 1);
    EXPECT_EQ(p1.getChar(), '\n');
    EXPECT_EQ(p1.lineNumber(), 2);
    EXPECT_EQ(p2.getChar(), 'y');
    // A write through another port made from the same transcoder leaves the
    // push-back alone.
    p1.unGetChar('q');
    ByteArrayBinaryOutputPort out;
    TranscodedTextualOutputPort writer(&out, shared);
    writer.putChar('z');
    EXPECT_EQ(p1.getChar(), 'q');
}

TEST(TranscoderTest, TranscodedPortsForwardToTheBinaryPort)
{
    ByteArrayBinaryOutputPort bytes;
    Transcoder transcoder(new UTF8Codec(), EolCrLf, ReplaceErrorMode);
    TranscodedTextualOutputPort port(&bytes, &transcoder);
    // The style is EolCrLf, so the one linefeed reaches the binary port as two bytes.
    port.putString("a\n");
    port.flush();
    EXPECT_EQ(Bytes(bytes.data(), bytes.data() + bytes.size()), (Bytes{'a', '\r', '\n'}));
    EXPECT_EQ(iotest::ascii(port.toString()), "<transcoded-textual-output-port <bytevector-output-port>>");
    EXPECT_EQ(port.bufferMode(), 0);
    EXPECT_FALSE(port.hasPortPosition());
    EXPECT_EQ(port.position(), UnspecifiedValue);
    EXPECT_EQ(port.transcoder(), &transcoder);
    // Closing the textual port closes the binary port it wraps as well, so the caller must be
    // finished with both.
    port.close();
    EXPECT_TRUE(port.isClosed());
    EXPECT_TRUE(bytes.isClosed());

    const Bytes input = {'a'};
    ByteArrayBinaryInputPort in(input.data(), 1);
    TranscodedTextualInputPort reader(&in, &transcoder);
    EXPECT_EQ(iotest::ascii(reader.toString()), "<transcoded-textual-input-port <byte-array-input-port>>");
    EXPECT_FALSE(reader.setPosition(0));
}

// A minimal in-memory binary input/output port for the textual
// input/output port: reads one buffer, appends writes to another.
class MemoryBinaryInputOutputPort : public BinaryInputOutputPort {
public:
    // Takes the buffer by value and moves it in, so the port owns its input and a temporary may be
    // passed.
    explicit MemoryBinaryInputOutputPort(Bytes input) : input_(std::move(input)) {}
    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    int close() override { closed_ = true; return 0; }
    bool isClosed() override { return closed_; }
    bool setPosition(int64_t) override { return false; }
    CodePointString toString() override { return iotest::text("<memory>"); }
    bool hasInvalidHandle() override { return false; }
    int pseudoClose() override { return 0; }
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override { return CodePointString(); }
    // At the end it returns -1 and leaves the index where it is, so repeated calls keep reporting
    // the end. lookaheadU8 gives the same byte without advancing.
    int getU8() override { return index_ < input_.size() ? input_[index_++] : -1; }
    int lookaheadU8() override { return index_ < input_.size() ? input_[index_] : -1; }
    // The bulk reads deliver nothing, so text read through this port can arrive only by way of
    // getU8 and lookaheadU8.
    int64_t readBytes(uint8_t*, int64_t, bool&) override { return 0; }
    int64_t readSome(uint8_t**, bool&) override { return 0; }
    int64_t readAll(uint8_t**, bool&) override { return 0; }
    int putU8(uint8_t v) override { output.push_back(v); return 1; }
    int64_t putBytes(const uint8_t* d, int64_t n) override { output.insert(output.end(), d, d + n); return n; }
    int64_t putByteVector(ByteVector*, int64_t) override { return 0; }
    int64_t putByteVectorRange(ByteVector*, int64_t, int64_t) override { return 0; }
    void flush() override {}
    Bytes output;

private:
    Bytes input_;
    size_t index_ = 0;
    bool closed_ = false;
};

TEST(TranscoderTest, InputOutputPortSharesOnePort)
{
    MemoryBinaryInputOutputPort bytes({'a', '\n', 'b', '\n'});
    Transcoder transcoder(new UTF8Codec());
    TranscodedTextualInputOutputPort port(&bytes, &transcoder);
    EXPECT_EQ(port.lineNumber(), 1);
    EXPECT_EQ(iotest::ascii(port.getStringAll()), "a\nb\n");
    EXPECT_EQ(port.lineNumber(), 3);
    port.putString("hi\n");
    EXPECT_EQ(bytes.output, (Bytes{'h', 'i', '\n'}));
    EXPECT_EQ(port.bufferMode(), 0);
    EXPECT_EQ(iotest::ascii(port.toString()), "<transcoded-textual-input/output-port <memory>>");
    // Two views of the same object, one for each direction. Closing through the output view must
    // show in the input view and in the binary port, because there is only one open state.
    TextualInputPort* in = &port;
    TextualOutputPort* out = &port;
    out->close();
    EXPECT_TRUE(in->isClosed());
    EXPECT_TRUE(bytes.isClosed());
}

TEST(TranscoderTest, SymbolsOfStylesAndModes)
{
    // Starts at a value that shows whether a failed lookup writes to it: an argument that is not a
    // symbol must return false and leave code at -1.
    int code = -1;
    EXPECT_FALSE(Transcoder::eolStyleFromSymbol(Object::makeFixnum(1), code));
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(Transcoder::errorHandlingModeFromSymbol(FalseValue, code));
    EXPECT_EQ(Transcoder::nativeEolStyle(), 0x0A);
    // The constructor accepts a mode that matches no symbol. The mismatch shows only when the
    // symbol is asked for, and the answer is then the unspecified value.
    Transcoder t(new UTF8Codec(), EolLf, 7);
    EXPECT_EQ(t.errorHandlingModeSymbol(), UnspecifiedValue);
    Transcoder defaults(new UTF8Codec());
    EXPECT_EQ(defaults.eolStyle(), EolLf);
    EXPECT_EQ(defaults.errorHandlingMode(), ReplaceErrorMode);
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

TEST(TranscoderTest, FormatLinefeedFollowsTheStyle)
{
    ByteArrayBinaryOutputPort bytes;
    Transcoder transcoder(new UTF8Codec(), EolCrLf, ReplaceErrorMode);
    TranscodedTextualOutputPort port(&bytes, &transcoder);
    // The line end made by ~% takes the same path through the transcoder as an ordinary linefeed,
    // so under EolCrLf it becomes two bytes.
    port.format(iotest::text("a~%b"), EmptyList);
    EXPECT_EQ(Bytes(bytes.data(), bytes.data() + bytes.size()), (Bytes{'a', '\r', '\n', 'b'}));
}

}  // namespace
}  // namespace scheme
