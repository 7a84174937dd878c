// Socket: a thin, blocking wrapper over BSD sockets.
//
// A Socket is a descriptor (-1 when closed), the errno of its last failed
// operation, a printable address ("host:service" of the peer for client and
// accepted sockets, of the bound address for servers; empty when unknown)
// and its type (0 client, 1 server or accepted). Operations report failure
// by plain results (-1, null, an error flag with a message); nothing here
// raises or escapes: the builtins and the socket port decide.
//
// Invariants:
// - SIGPIPE is ignored once the socket layer is in use and every send
//   passes MSG_NOSIGNAL, so writing to a closed peer is an EPIPE error, never
//   the death of the process.
// - Every call is retried on EINTR; address lookups are retried a bounded
//   number of times on EAI_AGAIN.
// - Accepted peers are named numerically: no reverse lookup per accept.
// - A Socket is collector memory with a finaliser: one collected while open
//   closes its descriptor. Several ports may share one Socket; the port does
//   not own it.
// - Host and service names must be ASCII; anything else is refused before
//   any lookup.
#ifndef SCHEME_PLATFORM_SOCKET_H
#define SCHEME_PLATFORM_SOCKET_H

#include <cstddef>
#include <cstdint>

#include <gc/gc_cpp.h>

struct sockaddr;

namespace scheme {

class CodePointString;

// Ignores SIGPIPE for the process. Idempotent; start-up calls it, and the
// socket makers call it again on first use.
void initSocketLayer();

class Socket : public gc_cleanup {
public:
    enum Type : int { Client = 0, Server = 1 };

    Socket(int handle, int type, const char* address);
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A new Socket for the next connection, or null (lastError set).
    Socket* accept();
    // Sends everything, looping over partial sends: the total, or -1.
    // A length of 0 makes no call and answers 0.
    int64_t send(const void* data, int64_t length, int flags);
    // One receive: the count, 0 when the peer has closed, -1 on failure.
    // lastError is stored after every call.
    int64_t receive(void* buffer, int64_t size, int flags);
    // how: 0 receive, 1 send, 2 both. -1 when closed.
    int shutdown(int how);
    // Shuts down sending, then closes. -1 when already closed.
    int close();

    bool isOpen() const { return handle_ != -1; }
    int handle() const { return handle_; }
    int type() const { return type_; }
    int lastError() const { return lastError_; }
    const char* lastErrorText() const;
    CodePointString lastErrorMessage() const;
    const char* addressText() const { return address_; }
    // The local port number, or -1 (tests use it to find an ephemeral port).
    int localPort() const;
    // "<socket>", or "<socket client host:service>" / "<socket server ...>".
    const char* toStringText() const;
    CodePointString toString() const;

private:
    int handle_;
    int lastError_;
    char* address_;  // collector memory, never null
    int type_;
};

// Resolves node and service and connects to the first address that
// accepts. On failure: null, isErrorOccured set to true (never cleared) and
// errorMessage the reason (a gai_strerror text for lookup failures).
Socket* createClientSocket(const char* node, const char* service, int family, int socketType,
                           int flags, int protocol, bool& isErrorOccured, const char*& errorMessage);
// Resolves a passive address for service (on node when given, else every
// local address), binds with SO_REUSEADDR and, for stream sockets, listens
// with a backlog of 5. Failure as for createClientSocket.
Socket* createServerSocket(const char* service, int family, int socketType, int protocol,
                           bool& isErrorOccured, const char*& errorMessage, const char* node = nullptr);

// The same with the message in the system's string type (PlatformText.cpp). The
// builtins make node and service with encodeSocketName and raise
// themselves when it refuses a name.
Socket* createClientSocket(const char* node, const char* service, int family, int socketType,
                           int flags, int protocol, bool& isErrorOccured, CodePointString& errorMessage);
Socket* createServerSocket(const char* service, int family, int socketType, int protocol,
                           bool& isErrorOccured, CodePointString& errorMessage, const char* node = nullptr);

// Host and service names for the makers: the ASCII bytes of the text, or
// null when it holds anything outside U+0001..U+007F (PlatformText.cpp).
char* encodeSocketName(const CodePointString& text);

// "host:service" for a socket address; numericHost skips the reverse lookup.
// A failed lookup gives ":".
char* socketAddressText(const struct sockaddr* address, size_t length, bool numericHost);

}  // namespace scheme

#endif  // SCHEME_PLATFORM_SOCKET_H
