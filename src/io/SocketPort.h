// SocketBinaryInputOutputPort: a connected Socket as a binary input/output
// port. It reads and writes straight through the socket, buffering nothing
// but one byte of lookahead; it has no position. A failed receive escapes
// with kind 2 (IoErrorRead), a failed send with kind 3 (IoErrorWrite), both
// with the system's text; callers arm the port-error site first.
//
// readBytes and readSome do one receive each, so request/response
// protocols never wait for more than the peer has sent (readSome receives
// into room for the largest datagram, so none is cut short); readAll reads
// until the peer closes. A zero-length receive is never issued (it could discard
// a datagram). The port does not own its Socket: several ports and the
// socket builtins may share one, and collecting the port leaves it open.
#ifndef SCHEME_IO_SOCKETPORT_H
#define SCHEME_IO_SOCKETPORT_H

#include "io/Port.h"

namespace scheme {

class Socket;

class SocketBinaryInputOutputPort : public BinaryInputOutputPort, private FinalizedPort {
public:
    explicit SocketBinaryInputOutputPort(Socket* socket);

    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    // The first call closes the socket; later calls do nothing.
    int close() override;
    bool isClosed() override { return closed_ || pseudoClosed_; }
    bool setPosition(int64_t) override { return false; }
    // "<binary-input/output-port " + the socket's printed form + ">"
    CodePointString toString() override;

    bool hasInvalidHandle() override;
    int pseudoClose() override;
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override;

    int getU8() override;
    int lookaheadU8() override;
    int64_t readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured) override;
    int64_t readSome(uint8_t** buf, bool& isErrorOccured) override;
    int64_t readAll(uint8_t** buf, bool& isErrorOccured) override;

    int putU8(uint8_t v) override;
    int64_t putBytes(const uint8_t* data, int64_t count) override;
    int64_t putByteVector(ByteVector* bv, int64_t start) override;
    int64_t putByteVectorRange(ByteVector* bv, int64_t start, int64_t count) override;
    void flush() override {}

    Socket* socket() const { return socket_; }

private:
    [[noreturn]] void escapeWithSocketError(int kind);

    Socket* socket_;
    bool closed_;
    bool pseudoClosed_;
    int16_t held_;  // -1, or a byte received and not yet consumed
};

// A new port over the socket in a cell of kind 139.
Object makeSocketPort(Socket* socket);

}  // namespace scheme

#endif  // SCHEME_IO_SOCKETPORT_H
