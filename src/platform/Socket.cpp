// BSD-socket implementation of Socket. errno is captured into lastError_
// (or the caller's message) right after each failing call.
#include "platform/Socket.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace scheme {

namespace {

// Temporary lookup failures (EAI_AGAIN) are retried this many times in
// all, with a short pause between, so a flaky resolver cannot hang us.
constexpr int LookupAttempts = 3;

// Copies text out of static, stack or resolver storage that will not outlive the call. The n + 1
// bytes include the terminator, and the memory is not scanned for pointers.
char* collectorCopy(const char* text)
{
    const size_t n = strlen(text);
    char* p = static_cast<char*>(GC_malloc_atomic(n + 1));
    memcpy(p, text, n + 1);
    return p;
}

void pauseBeforeRetry()
{
    // 50 million nanoseconds, that is 50 ms.
    struct timespec t = {0, 50 * 1000 * 1000};
    nanosleep(&t, nullptr);
}

bool isAsciiName(const char* s)
{
    // A null name means "not given", as with a server's default node, and passes the test.
    if (!s) return true;
    for (; *s; s++)
        if (static_cast<unsigned char>(*s) >= 0x80) return false;
    return true;
}

// Returns getaddrinfo's code, 0 on success, when the caller must free *result. Any code but
// EAI_AGAIN ends the loop at once.
int lookup(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    int r = 0;
    for (int attempt = 0; attempt < LookupAttempts; attempt++) {
        r = getaddrinfo(node, service, hints, result);
        if (r != EAI_AGAIN) break;
        // No pause follows the last attempt, so three attempts wait at most twice, about 100 ms in
        // all.
        if (attempt + 1 < LookupAttempts) pauseBeforeRetry();
    }
    return r;
}

// EAI_SYSTEM only says that the reason is in errno, so its text comes from strerror; other codes
// have their own gai_strerror text.
const char* lookupErrorText(int code, int savedErrno)
{
    return collectorCopy(code == EAI_SYSTEM ? strerror(savedErrno) : gai_strerror(code));
}

// Disposes of a descriptor that never became a Socket. errno is restored so that the cleanup does
// not hide the error that led to it.
void closeQuietly(int fd)
{
    const int saved = errno;
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    errno = saved;
}

}  // namespace

void initSocketLayer()
{
    static bool done = false;
    if (done) return;
    done = true;
    // The setting holds for the whole process, so writes to broken pipes elsewhere also fail with
    // EPIPE instead of ending it.
    signal(SIGPIPE, SIG_IGN);
}

char* socketAddressText(const struct sockaddr* address, size_t length, bool numericHost)
{
    char host[1025] = "";
    char service[32] = "";
    // Ports are always given as numbers; only the host may be looked up by name.
    const int flags = NI_NUMERICSERV | (numericHost ? NI_NUMERICHOST : 0);
    for (int attempt = 0; attempt < LookupAttempts; attempt++) {
        const int r = getnameinfo(address, static_cast<socklen_t>(length), host, sizeof host, service,
                                  sizeof service, flags);
        if (r == 0) break;
        // Both buffers are emptied so that a failed attempt leaves no partial text; if no attempt
        // succeeds, the result is ":".
        host[0] = service[0] = '\0';
        if (r != EAI_AGAIN) break;
    }
    // Fits the longest case: 1024 host characters, the colon, 31 service characters and the
    // terminator make 1057.
    char text[1058];
    snprintf(text, sizeof text, "%s:%s", host, service);
    return collectorCopy(text);
}

// Takes over the descriptor: from here on close or the finaliser releases it. The address is
// copied, and null becomes the empty text.
Socket::Socket(int handle, int type, const char* address)
    : handle_(handle), lastError_(0), address_(collectorCopy(address ? address : "")), type_(type)
{
}

Socket::~Socket()
{
    // Only a collected Socket gets here while open; it must not keep its
    // descriptor forever.
    if (handle_ != -1) {
        ::close(handle_);
        handle_ = -1;
    }
}

Socket* Socket::accept()
{
    struct sockaddr_storage peer;
    socklen_t length;
    int fd;
    do {
        // accept4 overwrites length with the size of the peer's address, so it is set again before
        // each try.
        length = sizeof peer;
        // The close-on-exec flag is not inherited from the listening socket and has to be asked
        // for on every accept.
        fd = ::accept4(handle_, reinterpret_cast<struct sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        lastError_ = errno;
        return nullptr;
    }
    // Accepted sockets carry the Server type, so toStringText prints them as "server" although the
    // address is the peer's.
    return new Socket(fd, Server, socketAddressText(reinterpret_cast<struct sockaddr*>(&peer), length, true));
}

int64_t Socket::send(const void* data, int64_t length, int flags)
{
    const char* p = static_cast<const char*>(data);
    int64_t total = 0;
    while (length > 0) {
        // The kernel may take fewer bytes than offered. If 4 of 10 are taken, total becomes 4, p
        // moves on by 4 and the next call offers the remaining 6.
        const ssize_t n = ::send(handle_, p, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            // The count of bytes already sent is lost here: -1 does not mean that the peer
            // received nothing.
            return -1;
        }
        total += n;
        p += n;
        length -= n;
    }
    return total;
}

int64_t Socket::receive(void* buffer, int64_t size, int flags)
{
    ssize_t n;
    do {
        // A negative size is treated as 0, since the cast to size_t would otherwise turn it into a
        // huge length.
        n = ::recv(handle_, buffer, static_cast<size_t>(size < 0 ? 0 : size), flags);
    } while (n < 0 && errno == EINTR);
    // Success clears the last error here, unlike in send, which leaves an older one in place.
    lastError_ = n < 0 ? errno : 0;
    return n;
}

int Socket::shutdown(int how)
{
    // On a closed Socket nothing is called and lastError_ keeps its value.
    if (handle_ == -1) return -1;
    const int r = ::shutdown(handle_, how);
    if (r < 0) lastError_ = errno;
    return r;
}

int Socket::close()
{
    if (handle_ == -1) return -1;
    ::shutdown(handle_, SHUT_WR);  // a listening socket refuses this; harmless
    const int r = ::close(handle_);
    lastError_ = r < 0 ? errno : 0;
    // Forgotten even when close reports an error, so neither a second close nor the finaliser can
    // hit a descriptor number that has since been reused.
    handle_ = -1;
    return r;
}

const char* Socket::lastErrorText() const
{
    // strerror(0) would give a text such as "Success"; no error is to read as empty.
    return lastError_ == 0 ? "" : strerror(lastError_);
}

int Socket::localPort() const
{
    struct sockaddr_storage local;
    socklen_t length = sizeof local;
    if (handle_ == -1 || getsockname(handle_, reinterpret_cast<struct sockaddr*>(&local), &length) != 0)
        return -1;
    // The port is stored in network byte order, and its place depends on the address family. Other
    // families, such as Unix sockets, have no port and give -1.
    if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<struct sockaddr_in*>(&local)->sin_port);
    if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<struct sockaddr_in6*>(&local)->sin6_port);
    return -1;
}

const char* Socket::toStringText() const
{
    if (address_[0] == '\0') return "<socket>";
    const char* kind = type_ == Server ? "server " : "client ";
    // The extra 2 are for ">" and the terminator: "client " with "localhost:80" needs 8 + 7 + 12 +
    // 2 = 29 bytes.
    const size_t n = strlen("<socket ") + strlen(kind) + strlen(address_) + 2;
    char* text = static_cast<char*>(GC_malloc_atomic(n));
    snprintf(text, n, "<socket %s%s>", kind, address_);
    return text;
}

Socket* createClientSocket(const char* node, const char* service, int family, int socketType,
                           int flags, int protocol, bool& isErrorOccured, const char*& errorMessage)
{
    initSocketLayer();
    if (!isAsciiName(node) || !isAsciiName(service)) {
        isErrorOccured = true;
        errorMessage = "host and service names must be ASCII";
        return nullptr;
    }
    struct addrinfo hints;
    // getaddrinfo requires the unused hint fields to be zero or null.
    memset(&hints, 0, sizeof hints);
    hints.ai_flags = flags;
    hints.ai_family = family;
    hints.ai_socktype = socketType;
    hints.ai_protocol = protocol;
    struct addrinfo* list = nullptr;
    const int r = lookup(node, service, &hints, &list);
    if (r != 0) {
        isErrorOccured = true;
        // errno is passed on before any other call can change it; lookupErrorText uses it only for
        // EAI_SYSTEM.
        errorMessage = lookupErrorText(r, errno);
        return nullptr;
    }
    // Each failed address overwrites this, so the message at the end describes the last address
    // tried, not the first.
    int lastErrno = 0;
    for (struct addrinfo* a = list; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        int c;
        do {
            c = ::connect(fd, a->ai_addr, a->ai_addrlen);
        } while (c < 0 && errno == EINTR);
        if (c == 0) {
            // The text is made before freeaddrinfo because a points into the list.
            char* text = socketAddressText(a->ai_addr, a->ai_addrlen, false);
            freeaddrinfo(list);
            return new Socket(fd, Socket::Client, text);
        }
        lastErrno = errno;
        closeQuietly(fd);
    }
    freeaddrinfo(list);
    isErrorOccured = true;
    errorMessage = collectorCopy(strerror(lastErrno));
    return nullptr;
}

Socket* createServerSocket(const char* service, int family, int socketType, int protocol,
                           bool& isErrorOccured, const char*& errorMessage, const char* node)
{
    initSocketLayer();
    if (!isAsciiName(node) || !isAsciiName(service)) {
        isErrorOccured = true;
        errorMessage = "host and service names must be ASCII";
        return nullptr;
    }
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    // With a null node, AI_PASSIVE yields the wildcard address; with a node given it has no
    // effect.
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = family;
    hints.ai_socktype = socketType;
    hints.ai_protocol = protocol;
    struct addrinfo* list = nullptr;
    const int r = lookup(node, service, &hints, &list);
    if (r != 0) {
        isErrorOccured = true;
        errorMessage = lookupErrorText(r, errno);
        return nullptr;
    }
    int lastErrno = 0;
    for (struct addrinfo* a = list; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        const int yes = 1;
        // The order matters: SO_REUSEADDR must be set before bind to have effect on it, and listen
        // needs the bound address. Datagram sockets skip listen, which they do not support. A
        // failure at any step gives up this address and tries the next.
        if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
            ::bind(fd, a->ai_addr, a->ai_addrlen) != 0 ||
            (a->ai_socktype == SOCK_STREAM && ::listen(fd, 5) != 0)) {
            lastErrno = errno;
            closeQuietly(fd);
            continue;
        }
        // The bound address as the system reports it, so an ephemeral
        // service ("0") shows the port actually chosen.
        struct sockaddr_storage bound;
        socklen_t length = sizeof bound;
        // If getsockname fails, the requested address is shown instead, with port 0 for an
        // ephemeral service.
        char* text = getsockname(fd, reinterpret_cast<struct sockaddr*>(&bound), &length) == 0
                         ? socketAddressText(reinterpret_cast<struct sockaddr*>(&bound), length, false)
                         : socketAddressText(a->ai_addr, a->ai_addrlen, false);
        freeaddrinfo(list);
        return new Socket(fd, Socket::Server, text);
    }
    freeaddrinfo(list);
    isErrorOccured = true;
    errorMessage = collectorCopy(strerror(lastErrno));
    return nullptr;
}

}  // namespace scheme
