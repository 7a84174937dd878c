// Socket builtins: client and server sockets, accept, send and receive,
// shutdown and close, and a binary port over a socket.
//
// Host and service names must be ASCII without U+0000: anything else is
// refused before the address lookup sees it.
#include <gc/gc.h>

#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "io/FilePortMakers.h"
#include "io/PortMakers.h"
#include "io/SocketPort.h"
#include "platform/Socket.h"

namespace scheme {

namespace {

// Connects Scheme's socket procedures to the Socket class. Each builtin first checks its argument
// count and types, then unwraps the arguments and makes a Socket call, wraps a Socket in a port
// or, for socket?, just tests the type. Bad arguments raise wrong-type or assertion conditions,
// while failures reported by a socket go through socketIoError with that socket's own message. The
// two constructors share socketName for turning names into C strings and madeSocket for turning
// the outcome into a Scheme object. The checks must come first because the conversions after them
// test nothing here.
bool checkSocket(VM* vm, const char* who, Object o) { return checkType(vm, who, "socket", o, o.isSocket()); }

bool checkStringOrFalse(VM* vm, const char* who, Object o)
{
    // #f is how a caller leaves out a host or a service; socketName later turns it into a null
    // pointer.
    return checkType(vm, who, "string or #f", o, o == FalseValue || o.isString());
}

// The name for the platform: null for #f; false (after raising) for a name
// that is not plain ASCII.
bool socketName(VM* vm, const char* who, Object o, Object irritants, const char*& name)
{
    // name ends up null both for #f and for a refused name, so callers must go by the returned
    // bool and not by the pointer.
    name = nullptr;
    if (o == FalseValue) return true;
    // toString is applied without a test here, so checkStringOrFalse must have accepted o
    // beforehand.
    name = encodeSocketName(o.toString()->data());
    if (!name) {
        raiseAssertionViolation(vm, who, "host and service names must be ASCII", irritants);
        return false;
    }
    return true;
}

Object socketIoError(VM* vm, const char* who, const CodePointString& message, Object irritants)
{
    // Failures of the socket itself are raised as I/O errors, which keeps them apart from the
    // assertion violations used for bad arguments. The C string and the message become Scheme
    // strings for the condition.
    return raiseIoError(vm, makeStringFromCString(who), makeStringFromCodePointString(message), irritants);
}

Object madeSocket(VM* vm, const char* who, Socket* socket, bool failed, const CodePointString& error, Object irritants)
{
    // failed is tested before the pointer, so when creation reports failure the text comes from
    // error whatever socket holds.
    if (failed) return socketIoError(vm, who, error, irritants);
    // A creation that did not report failure can still give no socket or one that is not open. The
    // message then comes from the socket when there is one, and from error otherwise. Past this
    // test only an open socket is wrapped.
    if (!socket || !socket->isOpen()) {
        return socketIoError(vm, who, socket ? socket->lastErrorMessage() : error, irritants);
    }
    return wrapSocket(socket);
}

}  // namespace

Object socketPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "socket?", argc, 1));
    return makeBoolean(argv[0].isSocket());
}

Object makeClientSocketEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-client-socket";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 6));
    KELP_CHECK(checkStringOrFalse(vm, who, argv[0]));
    KELP_CHECK(checkStringOrFalse(vm, who, argv[1]));
    // Four fixnums follow the two names; all are checked before any is unwrapped in the
    // createClientSocket call.
    for (int i = 2; i < 6; i++) KELP_CHECK(checkFixnum(vm, who, argv[i]));
    // The list is built once, before the names are encoded, so a refused name and a failed
    // connection both report the host and service as the caller gave them.
    const Object irritants = makeList2(argv[0], argv[1]);
    const char* node;
    const char* service;
    KELP_CHECK(socketName(vm, who, argv[0], irritants, node));
    KELP_CHECK(socketName(vm, who, argv[1], irritants, service));
    bool failed = false;
    CodePointString error;
    Socket* socket = createClientSocket(node, service, static_cast<int>(argv[2].toFixnum()), static_cast<int>(argv[3].toFixnum()),
                                        static_cast<int>(argv[4].toFixnum()), static_cast<int>(argv[5].toFixnum()), failed, error);
    return madeSocket(vm, who, socket, failed, error, irritants);
}

Object makeServerSocketEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-server-socket";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 4));
    KELP_CHECK(checkStringOrFalse(vm, who, argv[0]));
    for (int i = 1; i < 4; i++) KELP_CHECK(checkFixnum(vm, who, argv[i]));
    // A server socket has no host argument, so the service is the only irritant.
    const Object irritants = makeList1(argv[0]);
    const char* service;
    KELP_CHECK(socketName(vm, who, argv[0], irritants, service));
    bool failed = false;
    CodePointString error;
    Socket* socket = createServerSocket(service, static_cast<int>(argv[1].toFixnum()), static_cast<int>(argv[2].toFixnum()),
                                        static_cast<int>(argv[3].toFixnum()), failed, error);
    return madeSocket(vm, who, socket, failed, error, irritants);
}

Object socketAcceptEx(VM* vm, int argc, Object* argv)
{
    const char* who = "socket-accept";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkSocket(vm, who, argv[0]));
    Socket* listening = argv[0].toSocket();
    Socket* accepted = listening->accept();
    // With no accepted socket to ask, the reason is read from the listening one, which is also the
    // irritant.
    if (!accepted) return socketIoError(vm, who, listening->lastErrorMessage(), makeList1(argv[0]));
    return wrapSocket(accepted);
}

Object socketRecvEx(VM* vm, int argc, Object* argv)
{
    const char* who = "socket-recv";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 3));
    KELP_CHECK(checkSocket(vm, who, argv[0]));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    KELP_CHECK(checkFixnum(vm, who, argv[2]));
    const int64_t length = argv[1].toFixnum();
    // This must precede the cast to size_t below, where -1 would turn into a huge allocation size.
    if (length < 0) return raiseAssertionViolation(vm, who, "length must be non-negative", makeList1(argv[1]));
    // The buffer holds plain bytes and no pointers, so it comes from the allocator for memory the
    // collector need not scan. A length of 0 still allocates one byte, while receive is passed the
    // real length.
    auto* buffer = static_cast<uint8_t*>(allocateAtomic(static_cast<size_t>(length > 0 ? length : 1)));
    Socket* socket = argv[0].toSocket();
    const int64_t n = socket->receive(buffer, length, static_cast<int>(argv[2].toFixnum()));
    if (n < 0) return socketIoError(vm, who, socket->lastErrorMessage(), makeList3(argv[0], argv[1], argv[2]));
    // The result is as long as what arrived, not as what was asked for: a request for 1024 bytes
    // that receives 10 gives a bytevector of length 10, and 0 received bytes give an empty one.
    return wrapByteVector(gcNew<ByteVector>(buffer, static_cast<size_t>(n)));
}

Object socketRecvBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "socket-recv!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 5));
    KELP_CHECK(checkSocket(vm, who, argv[0]));
    KELP_CHECK(checkByteVector(vm, who, argv[1]));
    for (int i = 2; i < 5; i++) KELP_CHECK(checkFixnum(vm, who, argv[i]));
    ByteVector* bv = argv[1].toByteVector();
    const int64_t start = argv[2].toFixnum();
    const int64_t length = argv[3].toFixnum();
    // The signs are tested first, so the sum is compared only for non-negative values. With a
    // bytevector of 10 bytes, start 4 and length 6 pass because 10 is not greater than 10, while
    // length 7 is refused.
    if (start < 0 || length < 0 || start + length > static_cast<int64_t>(bv->length())) {
        return raiseAssertionViolation(vm, who, "bytevector size is not enough", makeList1(argv[0]));
    }
    Socket* socket = argv[0].toSocket();
    // Bytes go straight into the caller's bytevector from start on, so no new one is made. The
    // returned count tells the caller how much of the requested range was filled.
    const int64_t n = socket->receive(bv->data() + start, length, static_cast<int>(argv[4].toFixnum()));
    if (n < 0) return socketIoError(vm, who, socket->lastErrorMessage(), makeList3(argv[0], argv[1], argv[2]));
    return Object::makeFixnum(n);
}

Object socketSendEx(VM* vm, int argc, Object* argv)
{
    const char* who = "socket-send";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 3));
    KELP_CHECK(checkSocket(vm, who, argv[0]));
    KELP_CHECK(checkByteVector(vm, who, argv[1]));
    KELP_CHECK(checkFixnum(vm, who, argv[2]));
    Socket* socket = argv[0].toSocket();
    ByteVector* bv = argv[1].toByteVector();
    // send is called once and its count is returned as it is. A caller that must send everything
    // compares the count with the length of the bytevector.
    const int64_t n = socket->send(bv->data(), static_cast<int64_t>(bv->length()), static_cast<int>(argv[2].toFixnum()));
    if (n < 0) {
        return socketIoError(vm, who, socket->lastErrorMessage(), makeList3(argv[0], argv[1], argv[2]));
    }
    return Object::makeFixnum(n);
}

Object socketShutdownEx(VM* vm, int argc, Object* argv)
{
    const char* who = "socket-shutdown";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkSocket(vm, who, argv[0]));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    argv[0].toSocket()->shutdown(static_cast<int>(argv[1].toFixnum()));
    return UnspecifiedValue;
}

Object socketCloseEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "socket-close", argc, 1));
    KELP_CHECK(checkSocket(vm, "socket-close", argv[0]));
    argv[0].toSocket()->close();
    return UnspecifiedValue;
}

Object socketPortEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "socket-port", argc, 1));
    KELP_CHECK(checkSocket(vm, "socket-port", argv[0]));
    // The port is built on the same Socket that argv[0] wraps, not on a second connection, so
    // closing the socket object also affects the port.
    return wrapBinaryInputOutputPort(new SocketBinaryInputOutputPort(argv[0].toSocket()));
}

}  // namespace scheme
