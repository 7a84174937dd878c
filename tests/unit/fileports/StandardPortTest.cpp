// The standard ports on pipes put in place of descriptors 0, 1 and 2:
// UTF-8 bytes both ways, line-buffered output, unbuffered error, and no
// closing of the descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "fileports/FilePortTestSupport.h"
#include "io/StandardPorts.h"
#include "platform/File.h"

namespace scheme {
namespace {

using namespace scheme::testing;

// Puts a pipe's write end (or read end for fd 0) in place of fd for the
// life of the object. Nothing may be printed by the test while it lives.
class Redirect {
public:
    explicit Redirect(int fd) : fd_(fd)
    {
        // Text still held by stdio must go out before the descriptor is swapped, or a later flush
        // would put it into the pipe and drain would return it.
        fflush(stdout);
        fflush(stderr);
        if (pipe(pipe_) != 0) abort();
        saved_ = dup(fd);
        // For descriptor 0 the ports read, so the read end goes there and feed writes to the other
        // end. For 1 and 2 the write end goes there and drain reads.
        dup2(fd == 0 ? pipe_[0] : pipe_[1], fd);
    }
    ~Redirect()
    {
        restore();
        close(pipe_[0]);
        if (pipe_[1] >= 0) close(pipe_[1]);
    }
    void restore()
    {
        // A second call does nothing, so the destructor may follow an explicit restore without
        // using the closed saved_ again.
        if (saved_ < 0) return;
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    // Everything in the pipe so far (output redirections).
    std::string drain()
    {
        std::string out;
        // The write end is still open, so a blocking read would hang once the pipe is empty.
        // Without blocking it returns -1, the loop ends, and an empty pipe gives an empty string.
        fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        char buf[4096];
        for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;) out.append(buf, n);
        return out;
    }
    void feed(const std::string& s)
    {
        (void)!write(pipe_[1], s.data(), s.size());
        // Closing the only write end is what lets the reader see end of file. The -1 keeps the
        // destructor from closing it twice, and it means feed can be used once per object.
        close(pipe_[1]);
        pipe_[1] = -1;
    }

private:
    int fd_;
    int pipe_[2];
    int saved_;
};

TEST(StandardPorts, OutputIsLineBufferedUtf8)
{
    // Results are collected here and compared after r is gone, because a failing check prints to
    // descriptor 1, which is the pipe until then.
    std::string beforeFlush, afterFlush, afterClose;
    bool stillOpen = false;
    Object port;
    {
        Redirect r(1);
        port = makeStandardTextualOutputPort();
        TextualOutputPort* out = port.toTextualOutputPort();
        for (CodePoint c : {0x3bb, 0x61, 0x0a}) out->putChar(c);
        // The newline written last has not pushed the text out: the pipe stays empty until flush.
        beforeFlush = r.drain();
        out->flush();
        afterFlush = r.drain();
        out->putChar('z');
        out->close();  // flushes; the descriptor stays open
        afterClose = r.drain();
        // This has to be asked while r lives, since restore puts an open descriptor back at 1
        // whatever close did.
        stillOpen = fcntl(1, F_GETFD) != -1 && standardOutputFile.isOpen();
    }
    EXPECT_EQ(beforeFlush, "");
    EXPECT_EQ(afterFlush, "\xce\xbb" "a\n");
    EXPECT_EQ(afterClose, "z");
    EXPECT_TRUE(stillOpen);
}

TEST(StandardPorts, BinaryOutputPortObject)
{
    std::string written;
    Object a, b;
    {
        Redirect r(1);
        a = standardBinaryOutputPortObject();
        b = standardBinaryOutputPortObject();
        BinaryOutputPort* p = a.toBinaryOutputPort();
        p->putBytes(bytes("bin"), 3);
        p->close();
        // The object is shared, so closing it must not stop later writers: this byte still arrives
        // after "bin".
        p->putBytes(bytes("!"), 1);
        p->flush();
        written = r.drain();
    }
    EXPECT_EQ(a, b);  // one object, made once
    BinaryOutputPort* p = a.toBinaryOutputPort();
    EXPECT_EQ(written, "bin!");
    EXPECT_EQ(p->toString(), path("standard-out-port"));
    EXPECT_EQ(p->bufferMode(), 1);
    EXPECT_FALSE(p->hasPortPosition());
    EXPECT_EQ(p->position(), UnspecifiedValue);
    EXPECT_FALSE(p->setPosition(0));
}

TEST(StandardPorts, ErrorIsUnbufferedUtf8)
{
    std::string written;
    bool stillOpen = false;
    Object port;
    {
        Redirect r(2);
        port = makeStandardTextualErrorPort();
        TextualOutputPort* err = port.toTextualOutputPort();
        err->putChar(0x1f419);
        // No flush comes before this drain, so the four bytes of U+1F419 must have been written by
        // putChar itself.
        written = r.drain();
        err->close();
        stillOpen = fcntl(2, F_GETFD) != -1 && standardErrorFile.isOpen();
    }
    EXPECT_EQ(written, "\xf0\x9f\x90\x99");
    EXPECT_TRUE(stillOpen);
    Object binary = standardBinaryErrorPortObject();
    EXPECT_EQ(binary, standardBinaryErrorPortObject());
    EXPECT_EQ(binary.toBinaryOutputPort()->toString(), path("standard-error-port"));
    EXPECT_EQ(binary.toBinaryOutputPort()->bufferMode(), 0);
}

TEST(StandardPorts, InputReadsUtf8ToEndOfFile)
{
    std::string chars;
    bool stillOpen = false;
    CodePointString name;
    {
        Redirect r(0);
        r.feed("h\xc3\xa9\n\xce\xbb");
        Object port = makeStandardTextualInputPort();
        TextualInputPort* in = port.toTextualInputPort();
        for (CodePoint c; (c = in->getChar()) != -1;) chars += std::to_string(c) + " ";
        Object binary = standardBinaryInputPortObject();
        BinaryInputPort* b = binary.toBinaryInputPort();
        name = b->toString();
        // The loop above has read the pipe to its end and feed has closed the write end, so the
        // binary port meets end of file at once.
        EXPECT_EQ(b->getU8(), -1);
        b->close();
        stillOpen = fcntl(0, F_GETFD) != -1 && standardInputFile.isOpen();
        EXPECT_FALSE(b->hasPortPosition());
        EXPECT_EQ(b->position(), UnspecifiedValue);
    }
    EXPECT_EQ(chars, "104 233 10 955 ");
    EXPECT_EQ(name, path("<standard input port>"));
    EXPECT_TRUE(stillOpen);
}

}  // namespace
}  // namespace scheme
