// Socket on loopback only (127.0.0.1 and ::1), ephemeral ports, bounded time.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <fcntl.h>
#include <vector>

#include <gc/gc.h>

#include "platform/Socket.h"

namespace scheme {
namespace {

// No test may block for long: every socket a test reads from gets a
// receive time-out.
void boundReceive(const Socket* s)
{
    // Five seconds and no microseconds. A receive that gets no data then fails and the test goes
    // on.
    struct timeval t = {5, 0};
    setsockopt(s->handle(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

// Members stay null from the step that failed onwards, so tests check accepted and client before
// using them. Nothing is closed by this struct; the tests close the sockets themselves.
struct Loopback {
    Socket* server = nullptr;
    Socket* client = nullptr;
    Socket* accepted = nullptr;
};

// Listens, connects and accepts in that order on one thread. This does not deadlock, because the
// kernel completes a connection to a listening socket before accept is called. On failure the
// partly filled struct is returned.
Loopback connectLoopback(const char* host, int family)
{
    Loopback l;
    bool error = false;
    const char* message = nullptr;
    // Port "0" lets the system pick a free port, which localPort reports afterwards, so concurrent
    // runs do not compete for a fixed number.
    l.server = createServerSocket("0", family, SOCK_STREAM, 0, error, message, host);
    if (!l.server) {
        // A fatal ASSERT needs a function returning void, so the failure is recorded and the
        // function returns by hand.
        ADD_FAILURE() << "server: " << message;
        return l;
    }
    const std::string port = std::to_string(l.server->localPort());
    l.client = createClientSocket(host, port.c_str(), family, SOCK_STREAM, 0, 0, error, message);
    if (!l.client) {
        ADD_FAILURE() << "client: " << message;
        return l;
    }
    l.accepted = l.server->accept();
    EXPECT_NE(l.accepted, nullptr);
    if (l.accepted) boundReceive(l.accepted);
    boundReceive(l.client);
    EXPECT_FALSE(error);
    return l;
}

// Being able to parse ::1 does not prove that the machine has the address, so a socket is actually
// bound to it.
bool hasIpv6Loopback()
{
    struct addrinfo hints = {};
    hints.ai_family = AF_INET6;
    hints.ai_flags = AI_NUMERICHOST;
    struct addrinfo* list = nullptr;
    if (getaddrinfo("::1", "0", &hints, &list) != 0) return false;
    const int fd = socket(AF_INET6, SOCK_STREAM, 0);
    // The descriptor is tested first, so bind is not tried on -1. Port 0 keeps the probe from
    // colliding with a port in use.
    const bool ok = fd >= 0 && bind(fd, list->ai_addr, list->ai_addrlen) == 0;
    if (fd >= 0) close(fd);
    // Released only now because bind reads the address out of this list.
    freeaddrinfo(list);
    return ok;
}

TEST(Socket, BytesBothWaysAndPeerClose)
{
    struct Case {
        const char* host;
        int family;
    };
    for (Case c : {Case{"127.0.0.1", AF_INET}, Case{"::1", AF_INET6}}) {
        SCOPED_TRACE(c.host);
        // Without an IPv6 loopback the case is passed over without a failure.
        if (c.family == AF_INET6 && !hasIpv6Loopback()) continue;
        const auto start = std::chrono::steady_clock::now();
        Loopback l = connectLoopback(c.host, c.family);
        ASSERT_TRUE(l.accepted && l.client);
        EXPECT_EQ(l.client->send("hello", 5, 0), 5);
        char buf[16];
        EXPECT_EQ(l.accepted->receive(buf, sizeof buf, 0), 5);
        EXPECT_EQ(std::string(buf, 5), "hello");
        EXPECT_EQ(l.accepted->send("ok", 2, 0), 2);
        EXPECT_EQ(l.client->receive(buf, sizeof buf, 0), 2);
        // Sending nothing is a success with count 0. A stream carries no empty messages, so the
        // peer does not notice it.
        EXPECT_EQ(l.client->send("", 0, 0), 0);
        // Peer close: end of stream, then sends fail instead of killing us.
        EXPECT_EQ(l.client->close(), 0);
        // The first close gave up the descriptor, so a second one reports failure.
        EXPECT_EQ(l.client->close(), -1);
        EXPECT_EQ(l.accepted->receive(buf, sizeof buf, 0), 0);
        int64_t r = 0;
        // The first send after the peer has closed can still succeed, because the kernel learns of
        // the reset only from the peer's reply. The loop repeats until a send fails, at most 50
        // times.
        for (int i = 0; i < 50 && r >= 0; i++) r = l.accepted->send("xxxxxxxx", 8, 0);
        EXPECT_EQ(r, -1);
        // Which of the two errors appears depends on whether the reset is reported by this send or
        // was already consumed.
        EXPECT_TRUE(l.accepted->lastError() == EPIPE || l.accepted->lastError() == ECONNRESET)
            << l.accepted->lastError();
        EXPECT_STRNE(l.accepted->lastErrorText(), "");
        EXPECT_EQ(l.accepted->close(), 0);
        EXPECT_EQ(l.server->close(), 0);
        EXPECT_EQ(l.server->shutdown(2), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

TEST(Socket, PrintedForms)
{
    Loopback l = connectLoopback("127.0.0.1", AF_INET);
    ASSERT_TRUE(l.accepted && l.client);
    const std::string port = std::to_string(l.server->localPort());
    EXPECT_EQ(l.server->type(), Socket::Server);
    EXPECT_EQ(l.client->type(), Socket::Client);
    // An accepted connection has the type Server too, so the type does not tell it from the
    // listener.
    EXPECT_EQ(l.accepted->type(), Socket::Server);
    const std::string server = l.server->toStringText();
    const std::string client = l.client->toStringText();
    const std::string accepted = l.accepted->toStringText();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(server.rfind("<socket server ", 0), 0u) << server;
    EXPECT_NE(server.find(":" + port + ">"), std::string::npos) << server;
    EXPECT_EQ(client.rfind("<socket client ", 0), 0u) << client;
    // The client prints the port it connected to, the server's, and not its own local one.
    EXPECT_NE(client.find(":" + port + ">"), std::string::npos) << client;
    // Accepted peers are named numerically.
    EXPECT_EQ(accepted.rfind("<socket server 127.0.0.1:", 0), 0u) << accepted;
    // With descriptor -1 and an empty address, neither the type nor an address is printed.
    Socket empty(-1, Socket::Client, "");
    EXPECT_STREQ(empty.toStringText(), "<socket>");
    l.client->close();
    l.accepted->close();
    l.server->close();
}

TEST(Socket, CreationFailures)
{
    bool error = false;
    const char* message = nullptr;
    // A numeric-only lookup of a malformed address fails without the network.
    EXPECT_EQ(createClientSocket("999.1.1.1", "80", AF_INET, SOCK_STREAM, AI_NUMERICHOST, 0, error, message),
              nullptr);
    EXPECT_TRUE(error);
    EXPECT_STREQ(message, gai_strerror(EAI_NONAME));

    error = false;
    // Failure is reported in two ways, a null result and the error flag. Here the host name cannot
    // be encoded; below it is the service name.
    EXPECT_EQ(createClientSocket("h\xc3\xa9", "80", AF_INET, SOCK_STREAM, 0, 0, error, message), nullptr);
    EXPECT_TRUE(error);
    error = false;
    EXPECT_EQ(createServerSocket("8\xc3\xa9", AF_INET, SOCK_STREAM, 0, error, message), nullptr);
    EXPECT_TRUE(error);

    // Nobody listens on a port we just released.
    error = false;
    // This listener stays open for the second bind and is closed before the refused connection, so
    // one port number serves both checks.
    Socket* s = createServerSocket("0", AF_INET, SOCK_STREAM, 0, error, message, "127.0.0.1");
    ASSERT_NE(s, nullptr);
    const std::string port = std::to_string(s->localPort());
    // A second listener on the same port: bind fails on every address.
    error = false;
    EXPECT_EQ(createServerSocket(port.c_str(), AF_INET, SOCK_STREAM, 0, error, message, "127.0.0.1"), nullptr);
    EXPECT_TRUE(error);
    EXPECT_STREQ(message, strerror(EADDRINUSE));
    // From here on nothing listens on the port, so the connect below is refused at once.
    s->close();
    error = false;
    EXPECT_EQ(createClientSocket("127.0.0.1", port.c_str(), AF_INET, SOCK_STREAM, 0, 0, error, message), nullptr);
    EXPECT_TRUE(error);
    EXPECT_STREQ(message, strerror(ECONNREFUSED));

    // The flag is only ever set by the makers, never cleared.
    error = true;
    // Callers must therefore clear the flag before each call, as the steps above do, or judge by
    // the returned pointer.
    Socket* ok = createServerSocket("0", AF_INET, SOCK_STREAM, 0, error, message, "127.0.0.1");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(error);
    ok->close();
}

TEST(Socket, OperationsOnClosedSocketFail)
{
    // Descriptor -1 stands for a closed socket, so the failures can be checked without opening
    // one. accept answers null where the others answer -1.
    Socket s(-1, Socket::Client, "x:1");
    char buf[4];
    EXPECT_EQ(s.receive(buf, 4, 0), -1);
    EXPECT_EQ(s.lastError(), EBADF);
    EXPECT_EQ(s.send("a", 1, 0), -1);
    EXPECT_EQ(s.accept(), nullptr);
    EXPECT_EQ(s.close(), -1);
    EXPECT_EQ(s.shutdown(1), -1);
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

// Sockets nobody references any more; their descriptors are returned.
__attribute__((noinline)) std::vector<int> abandonSockets(int n)
{
    std::vector<int> fds;
    for (int i = 0; i < n; i++) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The pointer is dropped at once, which leaves the finalizer as the only way for this
        // descriptor to be closed.
        new Socket(fd, Socket::Client, "x:1");
        fds.push_back(fd);
    }
    return fds;
}

TEST(Socket, CollectedSocketClosesItsDescriptor)
{
    const std::vector<int> fds = abandonSockets(20);
    // A collection finds the unreachable sockets and queues their finalizers; the second call runs
    // them. Further rounds give sockets missed earlier another chance.
    for (int i = 0; i < 3; i++) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    int closed = 0;
    // F_GETFD fails on a closed descriptor. Nothing may open descriptors between the collection
    // and this count, since a reused number would look as if it were still open.
    for (int fd : fds) closed += fcntl(fd, F_GETFD) == -1 ? 1 : 0;
    // The collector is conservative: a stray word may keep one or two alive.
    EXPECT_GE(closed, 15);
}

}  // namespace
}  // namespace scheme
