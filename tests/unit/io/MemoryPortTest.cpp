// Positions and contents of string and bytevector ports.
#include <gtest/gtest.h>

#include <string>

#include "core/ByteVector.h"
#include "io/MemoryPorts.h"
#include "IoTestSupport.h"

namespace scheme {
namespace {

using iotest::Bytes;

// A script of operations on a string output port and the text after it.
struct TextOutputCase {
    const char* name;
    // Steps: "w<text>" writes, "p<n>" sets the position (expecting success).
    std::vector<std::string> steps;
    // The whole text of the port, whatever the position is at the end.
    const char* text;
    // The position after the last step, which may lie beyond the end of the text.
    int64_t position;
};

// In the first row "hello" is written, the position goes back to 2, and X replaces the first l,
// leaving "heXlo" and position 3. Moving past the end changes nothing until something is written.
// Then the gap is filled with spaces, so position 3 and "a" give three spaces, the letter, and
// position 4.
const TextOutputCase textOutputCases[] = {
    {"overwrite in place keeps the rest", {"whello", "p2", "wX"}, "heXlo", 3},
    {"moving forward cuts nothing", {"whello", "p2", "wX", "p4"}, "heXlo", 4},
    {"write after moving forward", {"whello", "p2", "wX", "p4", "w!"}, "heXl!", 5},
    {"pad beyond the end", {"p3", "wa"}, "   a", 4},
    {"end position restores append", {"wab", "p0", "p2", "wc"}, "abc", 3},
    {"position past end without write", {"wab", "p9"}, "ab", 9},
};

TEST(MemoryPortTest, StringOutputPositions)
{
    for (const TextOutputCase& c : textOutputCases) {
        StringTextualOutputPort port;
        for (const std::string& step : c.steps) {
            // The first character of a step is the operation and the rest is its argument: text
            // for w, a decimal number for p.
            if (step[0] == 'w') port.putString(step.c_str() + 1);
            else EXPECT_TRUE(port.setPosition(std::stoll(step.substr(1)))) << c.name;
        }
        EXPECT_EQ(iotest::ascii(port.getString()), c.text) << c.name;
        EXPECT_EQ(port.position(), Object::makeFixnum(c.position)) << c.name;
    }
    StringTextualOutputPort port;
    EXPECT_FALSE(port.setPosition(-1));
    port.putString("abc");
    // Resetting drops the text and also moves the position back to 0; otherwise the next write
    // would be padded with three spaces.
    port.reset();
    EXPECT_EQ(port.getString().size(), 0u);
    EXPECT_EQ(port.position(), Object::makeFixnum(0));
    EXPECT_EQ(iotest::ascii(port.toString()), "<string-output-port>");
    EXPECT_EQ(port.bufferMode(), 0);
}

TEST(MemoryPortTest, StringInputPositionsAndLines)
{
    StringTextualInputPort empty(CodePointString{});
    EXPECT_EQ(empty.getChar(), -1);
    // Reading at the end does not move the position.
    EXPECT_EQ(empty.position(), Object::makeFixnum(0));
    EXPECT_TRUE(empty.setPosition(0));  // the end is a position
    EXPECT_FALSE(empty.setPosition(1));
    EXPECT_FALSE(empty.setPosition(-1));

    StringTextualInputPort port(iotest::text("a\nbc"));
    EXPECT_EQ(port.getChar(), 'a');
    EXPECT_EQ(port.getChar(), '\n');
    EXPECT_EQ(port.lineNumber(), 2);
    // Giving back a newline takes the line count from 2 to 1. Without that, reading it again would
    // make it 3.
    port.unGetChar('\n');
    EXPECT_EQ(port.lineNumber(), 1);
    EXPECT_EQ(port.getChar(), '\n');
    EXPECT_EQ(port.lineNumber(), 2);  // counted once
    EXPECT_EQ(port.position(), Object::makeFixnum(2));
    // The text has four characters, so 4 is the end and still a valid position, while 5 is
    // refused.
    EXPECT_TRUE(port.setPosition(4));
    EXPECT_EQ(port.getChar(), -1);
    EXPECT_FALSE(port.setPosition(5));
    EXPECT_TRUE(port.setPosition(3));
    EXPECT_EQ(port.getChar(), 'c');
    EXPECT_EQ(iotest::ascii(port.toString()), "<string-input-port>");
    port.close();
    EXPECT_TRUE(port.isClosed());
    EXPECT_TRUE(port.setPosition(0));
    EXPECT_EQ(port.getChar(), 'a');  // a closed port still reads; builtins refuse it
}

TEST(MemoryPortTest, StringInputServices)
{
    StringTextualInputPort port(iotest::text("abc"));
    // A request for no characters gives an empty text, not end of file.
    EXPECT_EQ(port.getString(0).size(), 0u);
    EXPECT_EQ(port.lookaheadChar(), 'a');
    EXPECT_EQ(port.lookaheadChar(), 'a');
    // The lookahead took nothing, so the text still starts with 'a'. Asking for 5 when 3 are left
    // gives those 3.
    EXPECT_EQ(iotest::ascii(port.getString(5)), "abc");
    EXPECT_EQ(port.lookaheadChar(), -1);
    // At the end getLine returns the end-of-file object, which keeps it distinct from an empty
    // line.
    EXPECT_EQ(port.getLine(), EofObject);
    EXPECT_EQ(port.error(), EmptyList);
}

TEST(MemoryPortTest, ByteInputPositions)
{
    const uint8_t data[] = {1, 2, 3};
    ByteArrayBinaryInputPort port(data, 3);
    EXPECT_EQ(port.lookaheadU8(), 1);
    EXPECT_EQ(port.getU8(), 1);
    EXPECT_EQ(port.position(), Object::makeFixnum(1));
    uint8_t* all = nullptr;
    bool error = false;
    // Only what follows the position is returned: one of the three bytes has been read, so two are
    // left.
    EXPECT_EQ(port.readAll(&all, error), 2);
    EXPECT_EQ(all[0], 2);
    EXPECT_EQ(all[1], 3);
    // Nothing left is a count of 0 with error still false, so a caller can tell the end from a
    // failure.
    EXPECT_EQ(port.readAll(&all, error), 0);
    EXPECT_FALSE(error);
    EXPECT_TRUE(port.setPosition(3));
    EXPECT_FALSE(port.setPosition(4));
    EXPECT_FALSE(port.setPosition(-1));
    EXPECT_TRUE(port.setPosition(2));
    EXPECT_EQ(port.getU8(), 3);
    EXPECT_EQ(port.getU8(), -1);
    EXPECT_TRUE(port.setPosition(0));
    uint8_t buf[8];
    EXPECT_EQ(port.readBytes(buf, 2, error), 2);
    EXPECT_EQ(port.readBytes(buf, 0, error), 0);
    // Two of the three bytes were just read, so a request for 8 gives the last one.
    EXPECT_EQ(port.readBytes(buf, 8, error), 1);
    EXPECT_EQ(port.readSome(&all, error), 0);
    EXPECT_FALSE(port.hasInvalidHandle());
    EXPECT_EQ(port.getFile(), nullptr);
    EXPECT_EQ(port.lastErrorMessage().size(), 0u);
    EXPECT_EQ(iotest::ascii(port.toString()), "<byte-array-input-port>");
    port.pseudoClose();
    EXPECT_TRUE(port.isClosed());
    EXPECT_TRUE(port.setPosition(0));
    EXPECT_EQ(port.getU8(), 1);  // still works for whoever holds it
}

struct ByteOutputCase {
    const char* name;
    // One int holds both operations: -1 sets position 0 and -5 sets position 4, so position 0 can
    // be expressed too.
    std::vector<int> steps;  // >= 0 writes that byte, < 0 sets the position to -1 - n
    Bytes bytes;
    int64_t position;
};

// In the first row -2 moves to position 1, where 9 replaces the 2, leaving 1 9 3 and position 2.
// In the last row -4 moves to position 3, but with no write after it the content stays one byte
// long.
const ByteOutputCase byteOutputCases[] = {
    {"overwrite in place keeps the rest", {1, 2, 3, -2, 9}, {1, 9, 3}, 2},
    {"gap filled with zeros", {-5, 7}, {0, 0, 0, 0, 7}, 5},
    {"position past end without write", {1, -4}, {1}, 3},
};

TEST(MemoryPortTest, ByteOutputPositions)
{
    for (const ByteOutputCase& c : byteOutputCases) {
        ByteArrayBinaryOutputPort port;
        for (int step : c.steps) {
            if (step >= 0) EXPECT_EQ(port.putU8(static_cast<uint8_t>(step)), 1);
            else EXPECT_TRUE(port.setPosition(-1 - step));
        }
        EXPECT_EQ(Bytes(port.data(), port.data() + port.size()), c.bytes) << c.name;
        EXPECT_EQ(port.position(), Object::makeFixnum(c.position)) << c.name;
    }
    ByteArrayBinaryOutputPort port;
    EXPECT_FALSE(port.setPosition(-1));
    const uint8_t run[] = {4, 5, 6};
    EXPECT_EQ(port.putBytes(run, 3), 3);
    EXPECT_EQ(port.size(), 3);
    EXPECT_EQ(iotest::ascii(port.toString()), "<bytevector-output-port>");
    EXPECT_EQ(port.bufferMode(), 0);
    // There is nothing behind this port to flush to, so the bytes must stay until they are
    // extracted.
    port.flush();
    EXPECT_EQ(port.size(), 3);
    // Extraction copies and empties; a later write starts afresh.
    ByteVector* first = port.getByteVector();
    ASSERT_EQ(first->length(), 3u);
    EXPECT_EQ(first->u8Ref(2), 6);
    EXPECT_EQ(port.getByteVector()->length(), 0u);
    port.putU8(5);
    ByteVector* third = port.getByteVector();
    ASSERT_EQ(third->length(), 1u);
    EXPECT_EQ(third->u8Ref(0), 5);
    // The 5 written later went to index 0 of the port, so finding 4 here shows that first does not
    // share its storage.
    EXPECT_EQ(first->u8Ref(0), 4);
}

}  // namespace
}  // namespace scheme

#include "io/Printer.h"

namespace scheme {
namespace {

// The port hands itself to the datum reader; what the reader looked ahead
// at comes back, so the next datum starts right after the last.
TEST(MemoryPortTest, DataReadThroughAStringPort)
{
    StringTextualInputPort port(iotest::text("(1) (b c) x"));
    bool error = false;
    EXPECT_EQ(iotest::ascii(writeToText(port.getDatum(error))), "(1)");
    EXPECT_EQ(iotest::ascii(writeToText(port.getDatum(error))), "(b c)");
    EXPECT_FALSE(error);
    // The space after "(b c)" must still be unread, although the reader may have looked past the
    // closing parenthesis.
    EXPECT_EQ(port.getChar(), ' ');
    EXPECT_EQ(iotest::ascii(writeToText(port.getDatum(error))), "x");
    // Running out of input between data gives the end-of-file object and is not an error.
    EXPECT_EQ(port.getDatum(error), EofObject);
    EXPECT_FALSE(error);

    // A closing parenthesis with nothing open is a read error: the flag is set and the port keeps
    // an error object, where a port without errors returns EmptyList.
    StringTextualInputPort bad(iotest::text(")"));
    bad.getDatum(error);
    EXPECT_TRUE(error);
    EXPECT_NE(bad.error(), EmptyList);
}

}  // namespace
}  // namespace scheme
