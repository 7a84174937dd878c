// File binary input/output ports: the shared read/write window, line and
// block write-outs, positions, the unbuffered form.
#include <gtest/gtest.h>

#include "fileports/FilePortTestSupport.h"

namespace scheme {
namespace {

using namespace scheme::testing;

// The form numbers match what bufferMode() answers: 0 unbuffered, 1 line, 2 block. Any other
// number gives the block form. With the default options of 0 an existing file keeps its contents.
BinaryInputOutputPort* openIo(int form, const std::string& f, int options = 0)
{
    switch (form) {
    case 0: return new FileBinaryInputOutputPort(path(f), options);
    case 1: return new LineBufferedFileBinaryInputOutputPort(path(f), options);
    default: return new BlockBufferedFileBinaryInputOutputPort(path(f), options);
    }
}

TEST(FileInputOutputPorts, LineFormWritesOutAfterLinefeed)
{
    TempDir dir;
    const std::string f = dir.file("io");
    BinaryInputOutputPort* p = openIo(1, f);
    EXPECT_EQ(p->bufferMode(), 1);
    p->putU8(0x61);
    // No linefeed yet, so the byte is only in the window.
    EXPECT_EQ(readFileBytes(f), "");
    p->putU8(0x0a);
    // The linefeed sends out everything waiting, including the earlier 'a'.
    EXPECT_EQ(readFileBytes(f), "a\n");
    EXPECT_EQ(positionOf(p), 2);
    // A UTF-16 linefeed: the 00 after the 0A waits.
    const uint8_t utf16[] = {0x0a, 0x00};
    // The write-out stops right after the last linefeed byte instead of emptying the window, so
    // one of the two bytes stays behind until close.
    p->putBytes(utf16, 2);
    EXPECT_EQ(readFileBytes(f), std::string("a\n\n", 3));
    p->close();
    // The explicit length matters: built from the literal alone, the string would end at the zero
    // byte and the comparison would miss it.
    EXPECT_EQ(readFileBytes(f), std::string("a\n\n\0", 4));
}

TEST(FileInputOutputPorts, BlockFormWritesFullWindows)
{
    TempDir dir;
    const std::string f = dir.file("io");
    BinaryInputOutputPort* p = openIo(2, f);
    EXPECT_EQ(p->bufferMode(), 2);
    // 8200 is one full window of 8192 plus 8 bytes. The full window goes to the file during the
    // put, and the 8 wait for the flush.
    const std::string data = patterned(8200);
    p->putBytes(bytes(data), 8200);
    EXPECT_EQ(readFileBytes(f), data.substr(0, 8192));
    p->flush();
    EXPECT_EQ(readFileBytes(f), data);
    // Counts what was put and does not depend on how much had been written out.
    EXPECT_EQ(positionOf(p), 8200);
    p->close();
}

TEST(FileInputOutputPorts, SharedWindow)
{
    TempDir dir;
    const std::string f = dir.file("io");
    // Longer than one 8192-byte window, so the buffered forms must load a second one to reach the
    // end.
    const std::string original = patterned(9000);
    for (int form : {0, 1, 2}) {
        SCOPED_TRACE("form " + std::to_string(form));
        bool error = false;
        uint8_t buf[8200];

        // Reads cross the window's end.
        writeFileBytes(f, original);
        BinaryInputOutputPort* p = openIo(form, f);
        // Moves the start off the window boundary. The next 8190 bytes then run from 10 to 8200, 8
        // bytes past the first window.
        EXPECT_EQ(p->readBytes(buf, 10, error), 10);
        int64_t n = 0;
        while (n < 8190) n += p->readBytes(buf + n, 8190 - n, error);  // the unbuffered form may read short
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8190), original.substr(10, 8190));
        EXPECT_EQ(positionOf(p), 8200);
        p->close();

        // Put 3 into a fresh port, then read: the byte at offset 3.
        writeFileBytes(f, original);
        p = openIo(form, f);
        // Nothing has been read yet, so the put starts on an empty window. The read after it has
        // to fetch the file's byte at offset 3, not one of the bytes just put and not the byte at
        // offset 0.
        p->putBytes(bytes("ABC"), 3);
        EXPECT_EQ(positionOf(p), 3);
        EXPECT_EQ(p->getU8(), static_cast<uint8_t>(original[3]));
        EXPECT_EQ(positionOf(p), 4);
        p->close();
        std::string expected = original;
        expected.replace(0, 3, "ABC");
        EXPECT_EQ(readFileBytes(f), expected);

        // Read 5, put 2, close: bytes 5 and 6 replaced, the rest unchanged.
        writeFileBytes(f, original);
        p = openIo(form, f);
        EXPECT_EQ(p->readBytes(buf, 5, error), 5);
        // A buffered form has by now read far beyond offset 5. The put must land at the port's
        // logical position, not where the file descriptor stands.
        p->putBytes(bytes("xy"), 2);
        EXPECT_EQ(positionOf(p), 7);
        // Switches back to reading while the two put bytes may still be waiting. The lookahead
        // must see byte 7 and leave the position at 7.
        EXPECT_EQ(p->lookaheadU8(), static_cast<uint8_t>(original[7]));
        EXPECT_EQ(positionOf(p), 7);
        p->close();
        expected = original;
        expected.replace(5, 2, "xy");
        EXPECT_EQ(readFileBytes(f), expected);

        // Interleaved puts and reads across several windows.
        writeFileBytes(f, original);
        p = openIo(form, f);
        expected = original;
        // Runs for offsets 0, 1000 and so on up to 8000.
        for (int64_t at = 0; at + 20 < 9000; at += 1000) {
            // Moves away while the last "<>" may still be unwritten. Those bytes must reach their
            // old offset and not be dropped or carried along.
            EXPECT_TRUE(p->setPosition(at));
            p->putBytes(bytes("<>"), 2);
            expected.replace(at, 2, "<>");
            EXPECT_EQ(p->getU8(), static_cast<uint8_t>(expected[at + 2]));
            EXPECT_EQ(positionOf(p), at + 3);
        }
        EXPECT_TRUE(p->setPosition(0));
        // Reads everything back through the same port, so a put lost or misplaced in any round
        // shows up here.
        EXPECT_EQ(allOf(p), expected);
        EXPECT_EQ(positionOf(p), 9000);
        // End of file: nothing moves.
        EXPECT_EQ(p->lookaheadU8(), -1);
        EXPECT_EQ(p->getU8(), -1);
        EXPECT_EQ(allOf(p), "");
        EXPECT_EQ(positionOf(p), 9000);
        // Appending at the end.
        p->putBytes(bytes("END"), 3);
        p->close();
        EXPECT_EQ(readFileBytes(f), expected + "END");
    }
}

TEST(FileInputOutputPorts, UnbufferedForm)
{
    TempDir dir;
    const std::string f = dir.file("io");
    writeFileBytes(f, "0123456789");
    BinaryInputOutputPort* p = openIo(0, f);
    EXPECT_EQ(p->bufferMode(), 0);
    p->putBytes(bytes("abcd"), 4);
    EXPECT_EQ(positionOf(p), 4);
    EXPECT_EQ(readFileBytes(f), "abcd456789");  // no buffer: already there
    uint8_t* data;
    bool error = false;
    // The put moved the position to 4, so "456789" is left: 10 - 4 = 6 bytes.
    EXPECT_EQ(p->readSome(&data, error), 6);  // everything to the end
    EXPECT_EQ(p->toString(), path("<binary-input/output-port " + f + ">"));
    EXPECT_FALSE(p->setPosition(-1));
    p->close();
}

TEST(FileInputOutputPorts, TruncateOption)
{
    TempDir dir;
    const std::string f = dir.file("io");
    for (int form : {0, 1, 2}) {
        writeFileBytes(f, "0123456789");
        // Option 32 empties the file at opening. Without it the result would be "ab23456789".
        BinaryInputOutputPort* p = openIo(form, f, 32);
        p->putBytes(bytes("ab"), 2);
        p->close();
        EXPECT_EQ(readFileBytes(f), "ab");
    }
}

TEST(FileInputOutputPorts, WriteOutFailureEscapes)
{
    // /dev/full can be opened, but writing to it fails with ENOSPC.
    BlockBufferedFileBinaryInputOutputPort p(path("/dev/full"), 0);
    ASSERT_FALSE(p.hasInvalidHandle());
    // Fits in the window, so nothing is written yet and nothing fails.
    p.putBytes(bytes("abc"), 3);
    EXPECT_EQ(escapeKind([&] { p.flush(); }), IoErrorWrite);
    // The failed flush kept its bytes, so close tries them again and escapes too. The handle must
    // be released all the same, as the next line checks.
    EXPECT_EQ(escapeKind([&] { p.close(); }), IoErrorWrite);
    EXPECT_TRUE(p.hasInvalidHandle());
    FileBinaryInputOutputPort u(path("/dev/full"), 0);
    EXPECT_EQ(escapeKind([&] { u.putU8(1); }), IoErrorWrite);
    // Called without escapeKind because nothing is waiting in an unbuffered port, so this close
    // has nothing left to write.
    u.close();
}

}  // namespace
}  // namespace scheme
