/*
 * Moves bytes between a binary port and a socket. Every reader first uses up held_, the single
 * byte lookaheadU8 has taken off the socket and put back, and only then receives. All writers end
 * in putBytes, which makes one send. A negative result from the socket becomes a port-error escape
 * that does not return, except after the non-blocking receive in readSome. Closing is tracked per
 * port, even though the socket may be shared.
 */
#include "io/SocketPort.h"

#include <cstring>
#include <sys/socket.h>

#include <gc/gc.h>

#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "io/IoText.h"
#include "io/PortMakers.h"
#include "platform/Socket.h"

namespace scheme {

namespace {

// Both the size of each receive in readAll and the least free room it keeps before one.
constexpr int64_t ReceiveChunk = 1024;
constexpr int64_t DatagramLimit = 65536;

// Atomic blocks are not scanned by the collector, which suits raw bytes but would lose any object
// referenced only from them. At least one byte is requested, so an empty result still gets a block
// of its own.
uint8_t* allocateBytes(int64_t n) { return static_cast<uint8_t*>(GC_malloc_atomic(static_cast<size_t>(n > 0 ? n : 1))); }

}  // namespace

SocketBinaryInputOutputPort::SocketBinaryInputOutputPort(Socket* socket)
    : socket_(socket), closed_(false), pseudoClosed_(false), held_(-1)
{
}

Object makeSocketPort(Socket* socket) { return wrapBinaryInputOutputPort(new SocketBinaryInputOutputPort(socket)); }

void SocketBinaryInputOutputPort::escapeWithSocketError(int kind)
{
    Object message = FalseValue;
    {
        // The text becomes a Scheme string before the escape. Control never comes back from the
        // escape, so a C++ temporary still alive at that point would not be destroyed.
        message = makeStringFromCodePointString(socket_->lastErrorMessage());
    }
    escapeWithIoError(kind, message, EmptyList);
}

int SocketBinaryInputOutputPort::close()
{
    if (!closed_) {
        // Set before the socket is closed, so a repeated close() on this port skips the socket.
        closed_ = true;
        socket_->close();
    }
    return 0;
}

CodePointString SocketBinaryInputOutputPort::toString()
{
    CodePointString s = ioTextFromAscii("<binary-input/output-port ");
    s.append(socket_->toString());
    s.push_back('>');
    return s;
}

bool SocketBinaryInputOutputPort::hasInvalidHandle() { return !socket_->isOpen(); }

int SocketBinaryInputOutputPort::pseudoClose()
{
    // Only marks the port: isClosed() turns true while the socket stays open, and a later close()
    // still closes it because closed_ is untouched.
    pseudoClosed_ = true;
    return 0;
}

CodePointString SocketBinaryInputOutputPort::lastErrorMessage() { return socket_->lastErrorMessage(); }

int SocketBinaryInputOutputPort::getU8()
{
    if (held_ != -1) {
        const int b = held_;
        held_ = -1;
        return b;
    }
    uint8_t b;
    const int64_t n = socket_->receive(&b, 1, 0);
    if (n < 0) escapeWithSocketError(IoErrorRead);
    // Zero bytes received means end of input, given as -1, which no byte from 0 to 255 can equal.
    return n == 0 ? -1 : b;
}

int SocketBinaryInputOutputPort::lookaheadU8()
{
    const int c = getU8();
    // End of input is not held, so the next read asks the socket again. Looking ahead twice
    // receives once: the second getU8 takes the held byte and it is put back here.
    if (c != -1) held_ = static_cast<int16_t>(c);
    return c;
}

int64_t SocketBinaryInputOutputPort::readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured)
{
    if (count <= 0) return 0;
    int64_t placed = 0;
    if (held_ != -1) {
        buf[0] = static_cast<uint8_t>(held_);
        held_ = -1;
        placed = 1;
        // The held byte answers this read on its own: asking the socket
        // for more could wait for bytes the peer has not sent yet.
        if (count == 1) return 1;
    }
    const int64_t n = socket_->receive(buf + placed, count - placed, 0);
    if (n < 0) escapeWithSocketError(IoErrorRead);
    return placed + n;
}

int64_t SocketBinaryInputOutputPort::readSome(uint8_t** buf, bool& isErrorOccured)
{
    // One receive: a request/response peer must not be waited on until it
    // closes. The receive buffer holds the largest datagram, so none is cut
    // short; only what came is kept.
    uint8_t incoming[DatagramLimit];
    int64_t n = 0;
    int flags = 0;
    if (held_ != -1) {
        incoming[n++] = static_cast<uint8_t>(held_);
        held_ = -1;
        flags = MSG_DONTWAIT;  // whatever else has arrived, without waiting for more
    }
    const int64_t r = socket_->receive(incoming + n, DatagramLimit - n, flags);
    // With a byte already held, a negative result may just mean that nothing else has arrived. It
    // is not raised, n stays 1 and the held byte is returned alone.
    if (r < 0 && flags == 0) escapeWithSocketError(IoErrorRead);
    if (r > 0) n += r;
    // The bytes move to a collected block of their own because incoming lives on the stack and
    // ends with this call.
    uint8_t* data = allocateBytes(n);
    if (n > 0) memcpy(data, incoming, static_cast<size_t>(n));
    *buf = data;
    return n;
}

int64_t SocketBinaryInputOutputPort::readAll(uint8_t** buf, bool& isErrorOccured)
{
    int64_t capacity = 4 * ReceiveChunk;
    uint8_t* data = allocateBytes(capacity);
    int64_t count = 0;
    if (held_ != -1) {
        data[count++] = static_cast<uint8_t>(held_);
        held_ = -1;
    }
    for (;;) {
        // Keeps room for a full chunk. From 4096, a count of 3072 leaves 1024 and fits, while 3073
        // leaves 1023 and doubles capacity to 8192. One doubling always suffices, and the old
        // block is left to the collector.
        if (capacity - count < ReceiveChunk) {
            capacity *= 2;
            uint8_t* bigger = allocateBytes(capacity);
            memcpy(bigger, data, static_cast<size_t>(count));
            data = bigger;
        }
        const int64_t n = socket_->receive(data + count, ReceiveChunk, 0);
        if (n < 0) escapeWithSocketError(IoErrorRead);
        if (n == 0) break;
        count += n;
    }
    *buf = data;
    return count;
}

int SocketBinaryInputOutputPort::putU8(uint8_t v) { return static_cast<int>(putBytes(&v, 1)); }

int64_t SocketBinaryInputOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    if (count <= 0) return 0;
    // The result is the number send reports, not count, so a caller that needs everything written
    // must compare the two.
    const int64_t n = socket_->send(data, count, 0);
    if (n < 0) escapeWithSocketError(IoErrorWrite);
    return n;
}

int64_t SocketBinaryInputOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    // The length is made signed before subtracting. Length 10 with start 4 sends 6 bytes; a start
    // at or past the end gives zero or less, which putBytes answers with 0 without sending.
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}

int64_t SocketBinaryInputOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    // The range is not checked against the length here, so start and count must already lie inside
    // the bytevector.
    return putBytes(bv->data() + start, count);
}

}  // namespace scheme
