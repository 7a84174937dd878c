// The file-port and socket makers: kinds, and the loader's UTF-8 port.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "fileports/FilePortTestSupport.h"
#include "io/FilePortMakers.h"
#include "platform/File.h"
#include "platform/Socket.h"

namespace scheme {
namespace {

using namespace scheme::testing;

// Checks that the makers return objects of the expected port kind and that characters and bytes
// come through them unchanged. One source file is read through both UTF-8 input makers, one given
// a C string and the other a code point string. A binary output port then writes a second file,
// which a binary input port reads back once the writer is closed. The socket case wraps a
// listening socket and expects the same pointer back.
TEST(FilePortMakers, KindsAndContents)
{
    TempDir dir;
    const std::string f = dir.file("src.scm");
    // The bytes CE BB are one character, U+03BB, so they appear as the single 955 in the list
    // below.
    writeFileBytes(f, "(display \"\xce\xbb\")\n");
    struct Case {
        Object port;
    };
    const Case loaders[] = {{makeUtf8FileInputPortFromCString(f.c_str())},
                            {makeUtf8FileInputPort(path(f).nulTerminatedCopy())}};
    for (const Case& c : loaders) {
        ASSERT_TRUE(c.port.isTextualInputPort());
        TextualInputPort* in = c.port.toTextualInputPort();
        std::string seen;
        for (CodePoint ch; (ch = in->getChar()) != -1;) seen += std::to_string(ch) + ",";
        EXPECT_EQ(seen, "40,100,105,115,112,108,97,121,32,34,955,34,41,10,");
        EXPECT_EQ(in->lineNumber(), 2);
        in->close();
    }
    File* out = makeFile();
    ASSERT_TRUE(out->open(dir.file("o").c_str(), 50));
    Object o = makeFileBinaryOutputPort(out);
    ASSERT_TRUE(o.isBinaryOutputPort());
    o.toBinaryOutputPort()->putBytes(bytes("xyz"), 3);
    EXPECT_EQ(o.toBinaryOutputPort()->toString(), path("<binary-output-port <unknown file>>"));
    // The writer is closed before the file is opened again, so the three bytes are there to read.
    o.toBinaryOutputPort()->close();
    File* in = makeFile();
    ASSERT_TRUE(in->open(dir.file("o").c_str(), 1));
    Object i = makeFileBinaryInputPort(in);
    ASSERT_TRUE(i.isBinaryInputPort());
    EXPECT_EQ(allOf(i.toBinaryInputPort()), "xyz");
    i.toBinaryInputPort()->close();
}

TEST(FilePortMakers, SocketCell)
{
    bool error = false;
    const char* message = nullptr;
    Socket* s = createServerSocket("0", AF_INET, SOCK_STREAM, 0, error, message, "127.0.0.1");
    ASSERT_NE(s, nullptr);
    Object cell = wrapSocket(s);
    ASSERT_TRUE(cell.isSocket());
    EXPECT_EQ(cell.toSocket(), s);
    s->close();
}

}  // namespace
}  // namespace scheme
