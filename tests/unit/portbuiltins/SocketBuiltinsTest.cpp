// Socket builtins over loopback: echo, peer close, errors.
#include "PortBuiltinsTestSupport.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/Socket.h"

namespace scheme {
namespace {

using SocketBuiltins = PortBuiltinsTest;

TEST_F(SocketBuiltins, EchoOverLoopback)
{
    // The whole exchange runs once per family, each with the loopback address that belongs to it.
    const struct {
        int family;
        const char* host;
    } families[] = {{2, "127.0.0.1"}, {10, "::1"}};
    for (const auto& f : families) {
        // Service "0" lets the system pick a free port, so the test cannot collide with one in
        // use. The number chosen is read back below for the client.
        Object server = call(makeServerSocketEx, {str("0"), fx(f.family), fx(1), fx(6)});
        ASSERT_TRUE(server.isSocket()) << f.host;
        const std::string service = std::to_string(server.toSocket()->localPort());
        // The connection is completed by the listening socket's queue before anyone accepts it, so
        // a single thread can connect first and accept afterwards without blocking.
        Object client = call(makeClientSocketEx, {str(f.host), str(service.c_str()), fx(f.family), fx(1), fx(0), fx(6)});
        ASSERT_TRUE(client.isSocket()) << f.host;
        Object peer = call(socketAcceptEx, {server});
        ASSERT_TRUE(peer.isSocket());

        EXPECT_EQ(call(socketSendEx, {client, bytes({1, 2, 3}), fx(0)}), fx(3));
        // A receive returns what has arrived, up to the limit: ten bytes allowed, three delivered.
        EXPECT_EQ(contents(call(socketRecvEx, {peer, fx(10), fx(0)})), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(call(socketSendEx, {client, bytes({}), fx(0)}), fx(0));

        // Through a port.
        Object port = call(socketPortEx, {peer});
        EXPECT_EQ(call(binaryPortPEx, {port}), TrueValue);
        EXPECT_EQ(call(socketPEx, {port}), FalseValue);
        call(putBytevectorEx, {port, bytes({9})});
        // The flush sends the byte on to the socket before this same thread blocks in the receive
        // below.
        call(flushOutputPortEx, {port});
        Object target = bytes({0, 0});
        // There is room for two bytes and one arrives, so the result is 1 and the second slot
        // stays 0.
        EXPECT_EQ(call(socketRecvBangEx, {client, target, fx(0), fx(2), fx(0)}), fx(1));
        EXPECT_EQ(contents(target), (std::vector<int>{9, 0}));

        call(socketCloseEx, {client});
        call(socketCloseEx, {client});  // twice is harmless
        // Once the client has closed, the peer sees the end of the stream, which shows as an empty
        // bytevector and not as a condition.
        EXPECT_EQ(contents(call(socketRecvEx, {peer, fx(10), fx(0)})), (std::vector<int>{}));

        ConditionRecording recording;
        call(socketSendEx, {client, bytes({1}), fx(0)});
        // Start 1 + count 1 = 2 does not fit in a target of one byte.
        call(socketRecvBangEx, {peer, bytes({0}), fx(1), fx(1), fx(0)});
        ASSERT_EQ(recording.conditions.size(), 2u);
        EXPECT_EQ(recording.conditions[0].type, "&i/o-error");
        EXPECT_EQ(recording.conditions[1].message, "bytevector size is not enough");
        call(socketCloseEx, {peer});
        call(socketCloseEx, {server});
    }
}

// get-bytevector-n and -n! wait for the count (or the end), not for the
// first piece: the second half is sent after the read has begun.
TEST_F(SocketBuiltins, BulkReadsWaitForTheCount)
{
    Object server = call(makeServerSocketEx, {str("0"), fx(2), fx(1), fx(6)});
    ASSERT_TRUE(server.isSocket());
    const std::string service = std::to_string(server.toSocket()->localPort());
    Object client = call(makeClientSocketEx, {str("127.0.0.1"), str(service.c_str()), fx(2), fx(1), fx(0), fx(6)});
    ASSERT_TRUE(client.isSocket());
    Object peer = call(socketAcceptEx, {server});
    ASSERT_TRUE(peer.isSocket());
    Object port = call(socketPortEx, {peer});
    Socket* sender = client.toSocket();
    // The thread body holds copies of the socket pointer and the text pointer, so it stays valid
    // after the lambda returns. It sends exactly three bytes, so the text must have at least that
    // many.
    auto sendLater = [sender](const char* text) {
        return std::thread([sender, text] {
            // The delay gives the main thread time to start its read with just the first piece
            // there. Were the read to start later, the expectations would still hold, but they
            // would no longer show the waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sender->send(reinterpret_cast<const uint8_t*>(text), 3, 0);
        });
    };

    call(socketSendEx, {client, bytes({'a', 'b', 'c'}), fx(0)});
    std::thread later = sendLater("def");
    const Object six = call(getBytevectorNEx, {port, fx(6)});
    // The join must come before `later` is assigned again below: assigning to a thread that is
    // still joinable ends the program.
    later.join();
    EXPECT_EQ(contents(six), (std::vector<int>{'a', 'b', 'c', 'd', 'e', 'f'}));

    call(socketSendEx, {client, bytes({'g'}), fx(0)});
    later = sendLater("hij");
    Object target = bytes({0, 0, 0, 0});
    // One byte is waiting and three follow, so a read that settled for the first piece would
    // return 1 instead of 4.
    EXPECT_EQ(call(getBytevectorNBangEx, {port, target, fx(0), fx(4)}), fx(4));
    later.join();
    EXPECT_EQ(contents(target), (std::vector<int>{'g', 'h', 'i', 'j'}));
    call(socketCloseEx, {client});
    call(socketCloseEx, {peer});
    call(socketCloseEx, {server});
}

TEST_F(SocketBuiltins, Errors)
{
    ConditionRecording recording;
    // The top-level name "invalid" is reserved and never resolves, so the lookup fails wherever
    // the test runs.
    call(makeClientSocketEx, {str("host.invalid"), str("80"), fx(0), fx(1), fx(0), fx(0)});
    // The host holds a non-ASCII character. That is an assertion about the argument, not an i/o
    // error like the failed lookup above.
    call(makeClientSocketEx, {str("h\xc3\xa9st"), str("80"), fx(0), fx(1), fx(0), fx(0)});
    call(socketAcceptEx, {fx(1)});
    ASSERT_EQ(recording.conditions.size(), 3u);
    EXPECT_EQ(recording.conditions[0].type, "&i/o-error");
    EXPECT_EQ(recording.conditions[1].type, "&assertion");
    EXPECT_EQ(recording.conditions[2].message.rfind("socket required", 0), 0u);
}

}  // namespace
}  // namespace scheme
