// File binary output ports: line and block buffering at 8192, positions,
// truncation, write failures escaping with kind 3, the exit flush.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "fileports/FilePortTestSupport.h"
#include "platform/File.h"

namespace scheme {
namespace {

using namespace scheme::testing;

// What the file holds after each put, with no flush in between.
struct BufferCase {
    const char* name;
    bool line;          // line form, else block form
    bool oneAtATime;    // put byte by byte, else in one call
    size_t count;
    size_t onDisk;      // bytes in the file right after the puts
    size_t waiting;     // bytes still in the buffer
};

// A full buffer is written only when another byte needs room. So 8192 bytes leave the file empty,
// and one more sends out 8192 and leaves 1 waiting. 20000 bytes fill it twice: 2 * 8192 = 16384 on
// disk and 3616 waiting. Line and block form give the same numbers.
const BufferCase bufferCases[] = {
    {"block 8192", false, false, 8192, 0, 8192},
    {"block 8193", false, false, 8193, 8192, 1},
    {"block 10000", false, false, 10000, 8192, 1808},
    {"block 20000", false, false, 20000, 16384, 3616},
    {"block 8193 one by one", false, true, 8193, 8192, 1},
    {"line 8192 one by one", true, true, 8192, 0, 8192},
    {"line 8193 one by one", true, true, 8193, 8192, 1},
    {"line 10000", true, false, 10000, 8192, 1808},
};

TEST(FileOutputPorts, Buffering)
{
    for (const BufferCase& c : bufferCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string f = dir.file("out");
        // The common base of both forms, needed here because waitingBytes() is called below.
        BufferedFileBinaryOutputPort* p;
        if (c.line) {
            p = new LineBufferedFileBinaryOutputPort(path(f), 0);
        } else {
            p = new BlockBufferedFileBinaryOutputPort(path(f), 0);
        }
        EXPECT_EQ(p->bufferMode(), c.line ? 1 : 2);
        const std::string data = patterned(c.count);
        if (c.oneAtATime) {
            for (char b : data) EXPECT_EQ(p->putU8(static_cast<uint8_t>(b)), 1);
        } else {
            EXPECT_EQ(p->putBytes(bytes(data), static_cast<int64_t>(data.size())), static_cast<int64_t>(data.size()));
        }
        // Looks at the file itself while the port is still open, so only bytes really written out
        // are seen.
        EXPECT_EQ(readFileBytes(f), data.substr(0, c.onDisk));
        EXPECT_EQ(p->waitingBytes(), static_cast<int64_t>(c.waiting));
        EXPECT_EQ(positionOf(p), static_cast<int64_t>(c.count));  // waiting bytes count
        p->flush();
        EXPECT_EQ(readFileBytes(f), data);
        p->close();
    }
}

TEST(FileOutputPorts, LinefeedIsNotSpecialForOutputPorts)
{
    TempDir dir;
    // Differs from the line-buffered input/output port, which writes out as soon as a linefeed is
    // put. This one keeps "a\n" until the flush.
    LineBufferedFileBinaryOutputPort p(path(dir.file("o")), 0);
    const uint8_t two[] = {0x61, 0x0a};
    p.putBytes(two, 2);
    EXPECT_EQ(readFileBytes(dir.file("o")), "");
    p.flush();
    EXPECT_EQ(readFileBytes(dir.file("o")), "a\n");
    p.close();
}

TEST(FileOutputPorts, PositionsAndSetPosition)
{
    TempDir dir;
    const std::string f = dir.file("o");
    FileBinaryOutputPort u(path(f), 0);
    EXPECT_EQ(u.bufferMode(), 0);
    u.putBytes(bytes("0123456789"), 10);
    EXPECT_EQ(positionOf(&u), 10);
    // Moves back into what was written. The two bytes then replace offsets 3 and 4, and the rest
    // of the file stays.
    EXPECT_TRUE(u.setPosition(3));
    u.putBytes(bytes("ab"), 2);
    EXPECT_EQ(positionOf(&u), 5);
    EXPECT_EQ(readFileBytes(f), "012ab56789");
    // A refused move leaves the position at 5.
    EXPECT_FALSE(u.setPosition(-1));
    EXPECT_EQ(positionOf(&u), 5);
    u.close();

    // Options 0 keeps the "012ab56789" written above. "XY" replaces offsets 0 and 1, "Z" replaces
    // offset 8, and the result is "XY2ab567Z9".
    BlockBufferedFileBinaryOutputPort b(path(f), 0);
    b.putBytes(bytes("XY"), 2);
    EXPECT_TRUE(b.setPosition(8));  // waiting bytes land at the old place first
    b.putBytes(bytes("Z"), 1);
    EXPECT_EQ(positionOf(&b), 9);
    b.close();
    EXPECT_EQ(readFileBytes(f), "XY2ab567Z9");
    EXPECT_EQ(b.toString(), path("<binary-output-port " + f + ">"));
}

TEST(FileOutputPorts, CreationAndTruncation)
{
    TempDir dir;
    const std::string f = dir.file("o");
    const std::string hundred = patterned(100);
    struct Case {
        const char* name;
        // Kind 0 uses the constructor without options, so the `options` value in its row is not
        // used.
        int kind;  // 0 one-argument buffered, 1 buffered with options, 2 unbuffered
        int options;
        size_t lengthAfter;
    };
    // Three bytes are put into a 100-byte file. A length of 3 afterwards means the old contents
    // were dropped at opening, and 100 means they were overwritten in place.
    const Case cases[] = {
        {"open-output-file form truncates", 0, 0, 3},
        {"buffered, options 0, keeps", 1, 0, 100},
        {"buffered, truncate", 1, 32, 3},
        {"unbuffered, options 0, keeps", 2, 0, 100},
        {"unbuffered, truncate", 2, 32, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the case before may have truncated it.
        writeFileBytes(f, hundred);
        BinaryOutputPort* p;
        if (c.kind == 0) {
            p = new BlockBufferedFileBinaryOutputPort(path(f));
        } else if (c.kind == 1) {
            p = new BlockBufferedFileBinaryOutputPort(path(f), c.options);
        } else {
            p = new FileBinaryOutputPort(path(f), c.options);
        }
        ASSERT_FALSE(p->hasInvalidHandle());
        p->putBytes(bytes("abc"), 3);
        p->close();
        const std::string after = readFileBytes(f);
        EXPECT_EQ(after.size(), c.lengthAfter);
        EXPECT_EQ(after.substr(0, 3), "abc");
        if (c.lengthAfter == 100) {
            // Only the first three bytes may have changed.
            EXPECT_EQ(after.substr(3), hundred.substr(3));
        }
    }
    // A missing file is created; a missing directory fails quietly.
    BlockBufferedFileBinaryOutputPort created(path(dir.file("new")), 0);
    EXPECT_FALSE(created.hasInvalidHandle());
    EXPECT_TRUE(fileExistsOnDisk(dir.file("new")));
    created.close();
    // The directory "no" does not exist, so the file cannot be created. As with input ports, this
    // shows as an invalid handle and a message, not as an escape.
    FileBinaryOutputPort failed(path(dir.file("no/such")), 0);
    EXPECT_TRUE(failed.hasInvalidHandle());
    EXPECT_EQ(failed.lastErrorMessage(), path(strerror(ENOENT)));
}

TEST(FileOutputPorts, WriteFailuresEscapeWithKind3)
{
    // Copied into a string at once, because later strerror calls may reuse the buffer it returns.
    const std::string enospc = strerror(ENOSPC);
    {
        // Buffered: the flush escapes, the bytes stay waiting in order.
        BlockBufferedFileBinaryOutputPort p(path("/dev/full"), 0);
        ASSERT_FALSE(p.hasInvalidHandle());
        p.putBytes(bytes("abc"), 3);
        EXPECT_EQ(escapeKind([&] { p.flush(); }), IoErrorWrite);
        EXPECT_EQ(pendingMessage(), enospc);
        // The failed flush must not drop the bytes, so a later flush can try them again.
        EXPECT_EQ(p.waitingBytes(), 3);
        // A put that fills the buffer escapes from inside the put.
        const std::string big = patterned(9000);
        // 3 waiting bytes plus 9000 exceed 8192, so the put itself has to write, and fails.
        EXPECT_EQ(escapeKind([&] { p.putBytes(bytes(big), 9000); }), IoErrorWrite);
        // close: the File is closed even though the final flush fails.
        EXPECT_EQ(escapeKind([&] { p.close(); }), IoErrorWrite);
        EXPECT_TRUE(p.isClosed());
        EXPECT_TRUE(p.hasInvalidHandle());
        // escapeKind answers -1 when nothing escapes. The first close has given up the waiting
        // bytes, so the second has nothing to fail on.
        EXPECT_EQ(escapeKind([&] { p.close(); }), -1);  // once only
    }
    {
        LineBufferedFileBinaryOutputPort p(path("/dev/full"), 0);
        // One byte more than the buffer holds: the first 8192 puts succeed, and the last one must
        // write and so escapes.
        const std::string big = patterned(8193);
        EXPECT_EQ(escapeKind([&] {
                      for (char b : big) p.putU8(static_cast<uint8_t>(b));
                  }),
                  IoErrorWrite);
        EXPECT_EQ(escapeKind([&] { p.close(); }), IoErrorWrite);
    }
    {
        // Unbuffered: the write escapes instead of being dropped.
        FileBinaryOutputPort p(path("/dev/full"), 0);
        EXPECT_EQ(escapeKind([&] { p.putU8('x'); }), IoErrorWrite);
        EXPECT_EQ(pendingMessage(), enospc);
        EXPECT_EQ(escapeKind([&] { p.putBytes(bytes(""), 0); }), -1);  // nothing to write
        p.close();
    }
}

TEST(FileOutputPorts, ExitFlushReachesTheFile)
{
    TempDir dir;
    // All three ports have bytes put into them and none is flushed by hand. Only `closed` is
    // closed before the exit flush is called.
    auto* open = new BlockBufferedFileBinaryOutputPort(path(dir.file("open")), 0);
    auto* closed = new BlockBufferedFileBinaryOutputPort(path(dir.file("closed")), 0);
    auto* io = new BlockBufferedFileBinaryInputOutputPort(path(dir.file("io")), 0);
    open->putBytes(bytes("waiting"), 7);
    io->putBytes(bytes("io bytes"), 8);
    closed->putBytes(bytes("done"), 4);
    closed->close();
    closed->putBytes(bytes("late"), 4);  // put after close: never written
    // Called directly, so the flush can be checked without ending the process. It must cover
    // output ports and input/output ports.
    flushOpenFilePortsForExit();
    EXPECT_EQ(readFileBytes(dir.file("open")), "waiting");
    EXPECT_EQ(readFileBytes(dir.file("io")), "io bytes");
    EXPECT_EQ(readFileBytes(dir.file("closed")), "done");
    open->close();
    io->close();
    // Must also cope with having none of these ports left to flush.
    flushOpenFilePortsForExit();  // closed ports are off the list
}

TEST(FileOutputPorts, WaitingBytesReachTheFileAtProcessExit)
{
    TempDir dir;
    const std::string open = dir.file("open"), closed = dir.file("closed");
    // The test needs a real process exit, so a child does the exiting and the parent examines the
    // files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* o = new BlockBufferedFileBinaryOutputPort(path(open), 0);
        auto* io = new LineBufferedFileBinaryInputOutputPort(path(closed), 0);
        o->putBytes(bytes("left waiting"), 12);
        io->putBytes(bytes("kept"), 4);
        io->close();
        io->putBytes(bytes("late"), 4);  // after close: never written
        // std::exit runs the exit handlers, which _exit would skip. It does not destroy local
        // variables, so the destructor of `dir` runs only in the parent and the files are still
        // there to check.
        std::exit(0);                    // the exit list flushes `o`
    }
    int status = 0;
    // Waits for the child to end. Reading the files earlier would race with its exit flush.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFileBytes(open), "left waiting");
    EXPECT_EQ(readFileBytes(closed), "kept");
}

TEST(FileOutputPorts, CloseTwiceClosesOnce)
{
    TempDir dir;
    BlockBufferedFileBinaryOutputPort p(path(dir.file("o")), 0);
    p.putBytes(bytes("x"), 1);
    p.close();
    // Must neither escape nor write the "x" a second time.
    p.close();
    EXPECT_EQ(readFileBytes(dir.file("o")), "x");
}

}  // namespace
}  // namespace scheme
