// The socket port on loopback (127.0.0.1, an ephemeral port, bounded time):
// bytes both ways, lookahead, peer close as end of file, a send after the
// peer closed escaping with kind 3 while the process survives.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include "fileports/FilePortTestSupport.h"
#include "io/SocketPort.h"
#include "platform/Socket.h"

namespace scheme {
namespace {

using namespace scheme::testing;

struct Pair {
    Socket* server;
    Socket* client;   // the test's end
    Socket* accepted; // the port's end
};

Pair connectPair()
{
    bool error = false;
    const char* message = nullptr;
    Pair p{};
    p.server = createServerSocket("0", AF_INET, SOCK_STREAM, 0, error, message, "127.0.0.1");
    if (!p.server) return p;
    const std::string port = std::to_string(p.server->localPort());
    p.client = createClientSocket("127.0.0.1", port.c_str(), AF_INET, SOCK_STREAM, 0, 0, error, message);
    if (!p.client) return p;
    p.accepted = p.server->accept();
    struct timeval t = {5, 0};  // no test may hang on a receive
    for (Socket* s : {p.client, p.accepted})
        if (s) setsockopt(s->handle(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    return p;
}

std::string receiveAll(Socket* s, size_t n)
{
    std::string out;
    char buf[256];
    while (out.size() < n) {
        const int64_t k = s->receive(buf, sizeof buf, 0);
        if (k <= 0) break;
        out.append(buf, k);
    }
    return out;
}

TEST(SocketPort, BytesThroughThePort)
{
    Pair c = connectPair();
    ASSERT_TRUE(c.server && c.client && c.accepted);
    SocketBinaryInputOutputPort port(c.accepted);
    EXPECT_FALSE(port.hasInvalidHandle());
    EXPECT_FALSE(port.hasPortPosition());
    EXPECT_EQ(port.position(), UnspecifiedValue);
    EXPECT_FALSE(port.setPosition(0));
    EXPECT_EQ(port.bufferMode(), 0);
    EXPECT_EQ(port.getFile(), nullptr);

    c.client->send("Abcd", 4, 0);
    EXPECT_EQ(port.lookaheadU8(), 'A');
    EXPECT_EQ(port.lookaheadU8(), 'A');
    uint8_t buf[100];
    bool error = false;
    // Lookahead, then a read of 4: the held byte and the three that came.
    int64_t n = port.readBytes(buf, 4, error);
    while (n < 4) n += port.readBytes(buf + n, 4 - n, error);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "Abcd");

    // A read of 100 when 10 were sent gives those 10, without waiting.
    c.client->send("0123456789", 10, 0);
    n = 0;
    while (n < 10) n += port.readBytes(buf + n, 100 - n, error);
    EXPECT_EQ(n, 10);
    EXPECT_FALSE(error);

    // readSome: one receive; with a held byte, it comes first.
    c.client->send("xyz", 3, 0);
    EXPECT_EQ(port.lookaheadU8(), 'x');
    uint8_t* some = nullptr;
    std::string got;
    while (got.size() < 3) {
        const int64_t k = port.readSome(&some, error);
        ASSERT_GT(k, 0);
        got.append(reinterpret_cast<char*>(some), k);
    }
    EXPECT_EQ(got, "xyz");

    // Output goes straight through.
    EXPECT_EQ(port.putBytes(bytes("reply"), 5), 5);
    EXPECT_EQ(port.putU8('!'), 1);
    EXPECT_EQ(receiveAll(c.client, 6), "reply!");

    // Peer close: lookahead-all, then end of file for every read.
    c.client->send("tail", 4, 0);
    c.client->close();
    EXPECT_EQ(port.lookaheadU8(), 't');
    EXPECT_EQ(allOf(&port), "tail");
    EXPECT_EQ(port.lookaheadU8(), -1);
    EXPECT_EQ(port.getU8(), -1);
    EXPECT_EQ(port.readBytes(buf, 10, error), 0);

    // Sending to the closed peer escapes with kind 3; we are still here.
    int kind = -1;
    for (int i = 0; i < 50 && kind == -1; i++) kind = escapeKind([&] { port.putBytes(bytes("ping"), 4); });
    EXPECT_EQ(kind, IoErrorWrite);
    EXPECT_FALSE(pendingMessage().empty());

    port.close();
    EXPECT_TRUE(port.isClosed());
    EXPECT_TRUE(port.hasInvalidHandle());
    port.close();  // the socket is closed once
    EXPECT_EQ(c.accepted->close(), -1);
    // Reading after close fails in the socket: kind 2.
    EXPECT_EQ(escapeKind([&] { port.getU8(); }), IoErrorRead);
    c.server->close();
}

TEST(SocketPort, PrintedFormAndPseudoClose)
{
    Pair c = connectPair();
    ASSERT_TRUE(c.server && c.client && c.accepted);
    Object cell = makeSocketPort(c.client);
    ASSERT_TRUE(cell.isBinaryInputOutputPort());
    BinaryInputOutputPort* port = cell.toBinaryInputOutputPort();
    CodePointString expected = path("<binary-input/output-port ");
    expected.append(c.client->toString());
    expected.push_back('>');
    EXPECT_EQ(port->toString(), expected);
    port->pseudoClose();
    EXPECT_TRUE(port->isClosed());
    EXPECT_TRUE(c.client->isOpen());  // the socket keeps working
    EXPECT_EQ(port->putBytes(bytes("ok"), 2), 2);
    EXPECT_EQ(receiveAll(c.accepted, 2), "ok");
    c.client->close();
    c.accepted->close();
    c.server->close();
}

TEST(SocketPort, DatagramsArriveWhole)
{
    bool error = false;
    const char* message = nullptr;
    Socket* server = createServerSocket("0", AF_INET, SOCK_DGRAM, 0, error, message, "127.0.0.1");
    ASSERT_NE(server, nullptr) << message;
    const std::string port = std::to_string(server->localPort());
    Socket* client = createClientSocket("127.0.0.1", port.c_str(), AF_INET, SOCK_DGRAM, 0, 0, error, message);
    ASSERT_NE(client, nullptr) << message;
    struct timeval t = {5, 0};
    setsockopt(server->handle(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    SocketBinaryInputOutputPort p(server);
    const std::string big = patterned(3000);
    ASSERT_EQ(client->send(big.data(), 3000, 0), 3000);
    ASSERT_EQ(client->send("second", 6, 0), 6);
    uint8_t* data = nullptr;
    bool failed = false;
    EXPECT_EQ(p.readSome(&data, failed), 3000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 3000), big);
    EXPECT_EQ(p.readSome(&data, failed), 6);
    client->close();
    p.close();
}

}  // namespace
}  // namespace scheme
