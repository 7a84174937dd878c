// File binary input ports: buffering at 8192, lookahead, positions, readAll
// that does not trust the file size.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fileports/FilePortTestSupport.h"
#include "platform/File.h"

namespace scheme {
namespace {

using namespace scheme::testing;

// The ways to drain a port. Chunks of 7 do not divide the 8192-byte buffer (7 * 1170 = 8190), so
// one chunk straddles its end, while chunks of 8192 match it exactly.
enum class Reader { GetU8, Chunks7, Chunks8192, ReadAll, ReadSome };

BinaryInputPort* openInput(bool buffered, const std::string& p)
{
    if (buffered) return new BufferedFileBinaryInputPort(path(p));
    return new FileBinaryInputPort(path(p));
}

// Reads until the port reports its end and returns all that came. Every reader must give the same
// string for the same file.
std::string readWith(BinaryInputPort* port, Reader how)
{
    std::string out;
    bool error = false;
    switch (how) {
    case Reader::GetU8:
        // getU8 answers an int, so a byte of 255 stays distinct from the -1 that marks the end.
        for (int b; (b = port->getU8()) != -1;) out.push_back(static_cast<char>(b));
        break;
    case Reader::Chunks7:
    case Reader::Chunks8192: {
        const int64_t k = how == Reader::Chunks7 ? 7 : 8192;
        uint8_t buf[8192];
        // A count of 0 stops the loop both at end of file and on failure. The check of `error` at
        // the bottom tells the two apart.
        for (int64_t n; (n = port->readBytes(buf, k, error)) > 0;) out.append(reinterpret_cast<char*>(buf), n);
        break;
    }
    case Reader::ReadAll:
        out = allOf(port);
        break;
    case Reader::ReadSome: {
        uint8_t* data;
        // `data` is set by the port, not allocated here, so the bytes are copied out before the
        // next call can reuse that memory.
        for (int64_t n; (n = port->readSome(&data, error)) > 0;) out.append(reinterpret_cast<char*>(data), n);
        break;
    }
    }
    EXPECT_FALSE(error);
    return out;
}

TEST(FileInputPorts, EveryReaderAtEverySize)
{
    TempDir dir;
    // 8191, 8192 and 8193 sit around the buffer size, where off-by-one mistakes show. 10000 and
    // 20000 need two and three buffer fills.
    for (size_t size : {0, 1, 8191, 8192, 8193, 10000, 20000}) {
        const std::string content = patterned(size);
        writeFileBytes(dir.file("f"), content);
        for (bool buffered : {false, true}) {
            for (Reader how : {Reader::GetU8, Reader::Chunks7, Reader::Chunks8192, Reader::ReadAll, Reader::ReadSome}) {
                if (!buffered && how == Reader::ReadSome && size > 8193) continue;  // one byte a call: slow
                SCOPED_TRACE("size " + std::to_string(size) + (buffered ? " buffered" : " unbuffered") + " reader " +
                             std::to_string(static_cast<int>(how)));
                BinaryInputPort* port = openInput(buffered, dir.file("f"));
                ASSERT_FALSE(port->hasInvalidHandle());
                EXPECT_EQ(readWith(port, how), content);
                // All bytes were delivered, so the position equals the size however they were
                // read.
                EXPECT_EQ(positionOf(port), static_cast<int64_t>(size));
                // Reads at end of file do not move the position.
                EXPECT_EQ(port->getU8(), -1);
                EXPECT_EQ(port->getU8(), -1);
                EXPECT_EQ(port->lookaheadU8(), -1);
                EXPECT_EQ(positionOf(port), static_cast<int64_t>(size));
                EXPECT_EQ(allOf(port), "");
                port->close();
            }
        }
    }
}

TEST(FileInputPorts, LookaheadAndPositions)
{
    TempDir dir;
    writeFileBytes(dir.file("f"), "0123456789");
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        BinaryInputPort* p = openInput(buffered, dir.file("f"));
        EXPECT_EQ(p->lookaheadU8(), '0');
        EXPECT_EQ(p->lookaheadU8(), '0');
        // Looking ahead may already have taken the byte from the file, but the position must not
        // show it.
        EXPECT_EQ(positionOf(p), 0);
        uint8_t b[4];
        bool error = false;
        // Must hand over the byte held by the lookahead before reading anything new.
        EXPECT_EQ(p->readBytes(b, 1, error), 1);
        EXPECT_EQ(b[0], '0');
        EXPECT_EQ(positionOf(p), 1);
        EXPECT_EQ(p->lookaheadU8(), '1');
        EXPECT_EQ(allOf(p), "123456789");
        EXPECT_EQ(positionOf(p), 10);

        EXPECT_TRUE(p->setPosition(0));
        EXPECT_EQ(p->lookaheadU8(), '0');
        // The lookahead just above left '0' held. Moving has to drop it, or getU8 would answer '0'
        // instead of '5'.
        EXPECT_TRUE(p->setPosition(5));
        EXPECT_EQ(p->getU8(), '5');
        EXPECT_EQ(positionOf(p), 6);
        // A refused move changes nothing: the position stays 6 and the next byte is '6'.
        EXPECT_FALSE(p->setPosition(-1));
        EXPECT_EQ(positionOf(p), 6);
        EXPECT_EQ(p->getU8(), '6');
        EXPECT_TRUE(p->setPosition(20));  // past the end: reads give end of file
        EXPECT_EQ(p->getU8(), -1);
        EXPECT_EQ(positionOf(p), 20);
        EXPECT_TRUE(p->hasPortPosition());
        EXPECT_TRUE(p->hasSetPortPosition());
        EXPECT_EQ(p->toString(), path("<binary-input-port " + dir.file("f") + ">"));
        EXPECT_FALSE(p->isClosed());
        p->pseudoClose();
        EXPECT_TRUE(p->isClosed());
        EXPECT_TRUE(p->setPosition(0));
        EXPECT_EQ(p->getU8(), '0');  // a pseudo-closed port keeps working
        p->close();
        p->close();
        EXPECT_TRUE(p->hasInvalidHandle());
    }
}

TEST(FileInputPorts, ReadSomeSizes)
{
    TempDir dir;
    writeFileBytes(dir.file("f"), patterned(10000));
    bool error = false;
    uint8_t* data;
    FileBinaryInputPort unbuffered(path(dir.file("f")));
    EXPECT_EQ(unbuffered.readSome(&data, error), 8192);  // one read
    // Comparing with patterned(8193) relies on patterned giving the same leading bytes for every
    // length. The file itself was made with patterned(10000).
    EXPECT_EQ(unbuffered.lookaheadU8(), static_cast<uint8_t>(patterned(8193)[8192]));
    // The held byte is returned by itself, without a further read to fill up the answer.
    EXPECT_EQ(unbuffered.readSome(&data, error), 1);  // the byte looked at, alone
    BufferedFileBinaryInputPort buffered(path(dir.file("f")));
    // Taking one byte fills the whole buffer, which leaves 8192 - 1 = 8191 for the next call.
    EXPECT_EQ(buffered.getU8(), static_cast<uint8_t>(patterned(1)[0]));
    EXPECT_EQ(buffered.readSome(&data, error), 8191);  // the rest of the buffer
    // The second fill stops at the file's end, with 1808 bytes. After that, 0 means end of file.
    EXPECT_EQ(buffered.readSome(&data, error), 10000 - 8192);
    EXPECT_EQ(buffered.readSome(&data, error), 0);
    unbuffered.close();
    buffered.close();
}

TEST(FileInputPorts, ReadsCrossTheBufferEnd)
{
    TempDir dir;
    const std::string content = patterned(9000);
    writeFileBytes(dir.file("f"), content);
    BufferedFileBinaryInputPort p(path(dir.file("f")));
    uint8_t buf[8200];
    bool error = false;
    EXPECT_EQ(p.readBytes(buf, 10, error), 10);
    // 8182 bytes are left in the buffer, so the last 8 must come from a second fill within the
    // same call.
    EXPECT_EQ(p.readBytes(buf, 8190, error), 8190);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8190), content.substr(10, 8190));
    EXPECT_EQ(positionOf(&p), 8200);
    p.close();
}

TEST(FileInputPorts, MissingFileAndDirectory)
{
    TempDir dir;
    for (bool buffered : {false, true}) {
        BinaryInputPort* missing = openInput(buffered, dir.file("missing"));
        EXPECT_TRUE(missing->hasInvalidHandle());
        // The constructor does not escape when opening fails. It leaves an invalid handle and the
        // system's message for the caller to look at.
        EXPECT_EQ(missing->lastErrorMessage(), path(strerror(ENOENT)));
        EXPECT_FALSE(missing->getFile()->isProtectionError());
        // A plain read-only open() of a directory succeeds on Linux. The test requires the port to
        // turn it away at opening, not at the first read.
        BinaryInputPort* directory = openInput(buffered, dir.path());
        EXPECT_TRUE(directory->hasInvalidHandle());
    }
}

TEST(FileInputPorts, ReadAllOnFifoAndProc)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Must stay a multiple of 1000, because the writer below sends whole blocks of 1000: here 30
    // of them.
    const std::string content = patterned(30000);
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        // Needs its own thread: opening a FIFO for one direction blocks until the other end is
        // opened too.
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            for (size_t at = 0; at < content.size(); at += 1000) (void)!write(fd, content.data() + at, 1000);
            // Closing the last write end is what gives the reader its end of file. Without it
            // allOf would keep waiting.
            close(fd);
        });
        BinaryInputPort* p = openInput(buffered, fifo);
        ASSERT_FALSE(p->hasInvalidHandle());
        EXPECT_EQ(p->lookaheadU8(), static_cast<uint8_t>(content[0]));
        // The byte already looked at must be included, and reading must go on past short reads,
        // since a FIFO has no size to go by.
        EXPECT_EQ(allOf(p), content);
        writer.join();
        p->close();
    }
    // Files under /proc report a size of 0 but do have contents, so a readAll that trusted the
    // size would return nothing.
    for (bool buffered : {false, true}) {
        BinaryInputPort* p = openInput(buffered, "/proc/self/status");
        const std::string status = allOf(p);
        EXPECT_NE(status.find("Name:"), std::string::npos);
        EXPECT_GT(status.size(), 200u);
        p->close();
    }
}

TEST(FileInputPorts, BufferedReadSomeDoesNotWaitOnAPipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Three bytes fit into the pipe's own buffer, so this write does not block although nobody is
    // reading yet.
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    // The read end as a path: the port opens its own descriptor on it.
    const std::string p = "/proc/self/fd/" + std::to_string(fds[0]);
    BufferedFileBinaryInputPort port(path(p));
    ASSERT_FALSE(port.hasInvalidHandle());
    uint8_t* data;
    bool error = false;
    EXPECT_EQ(port.readSome(&data, error), 3);  // returns without the writer closing
    // This was the only write end. While it was open, the getU8 below would have blocked instead
    // of answering -1.
    close(fds[1]);
    EXPECT_EQ(port.getU8(), -1);
    port.close();
    close(fds[0]);
}

TEST(FileInputPorts, ReadFailureEscapesOrFlags)
{
    // Reading a write-only descriptor fails with EBADF.
    TempDir dir;
    File* f = makeFile();
    ASSERT_TRUE(f->open(dir.file("w").c_str(), 18));
    FileBinaryInputPort p(f);
    // getU8 has no error argument, so the failure has to escape.
    EXPECT_EQ(escapeKind([&] { p.getU8(); }), IoErrorRead);
    // The escape leaves the system's error text behind as the pending message.
    EXPECT_EQ(pendingMessage(), strerror(EBADF));
    uint8_t buf[4];
    bool error = false;
    // readBytes does have an error argument, so the same failure comes back as a count of 0 with
    // the flag set, and nothing escapes.
    EXPECT_EQ(p.readBytes(buf, 4, error), 0);
    EXPECT_TRUE(error);
    p.close();
}

}  // namespace
}  // namespace scheme
