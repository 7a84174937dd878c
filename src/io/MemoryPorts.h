// Memory ports: string and bytevector ports.
//
//   StringTextualInputPort     reads a copy of a text            kind 43
//   StringTextualOutputPort    accumulates a text                kind 55
//   ByteArrayBinaryInputPort   reads the caller's bytes in place kind 59
//   ByteArrayBinaryOutputPort  accumulates bytes                 kind 63
//
// All four are positionable and never fail. Positions run from 0 to the
// length inclusive, so any position a port reported can be restored; setting
// a position never cuts what follows it: a later write overwrites in place,
// and an output position beyond the end pads (spaces for text, zero bytes)
// only when something is written there. Closing sets a flag and nothing else.
//
// The byte-array input port keeps only a pointer: it never copies or frees
// the bytes, and the port object (a scanned collector block) keeps a
// collected byte block alive. Both byte ports may also be temporaries with
// automatic storage inside conversion routines; those have no finaliser.
#ifndef SCHEME_IO_MEMORYPORTS_H
#define SCHEME_IO_MEMORYPORTS_H

#include <gc/gc_allocator.h>

#include <vector>

#include "io/Port.h"

namespace scheme {

class StringTextualInputPort : public TextualInputPort {
public:
    explicit StringTextualInputPort(const CodePointString& text);
    ~StringTextualInputPort() override;

    Object position() override;
    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    bool setPosition(int64_t offset) override;
    int close() override;
    bool isClosed() override { return isClosed_; }
    CodePointString toString() override;

    CodePoint getChar() override;
    int lineNumber() override { return lineNumber_; }
    void unGetChar(CodePoint c) override;
    Transcoder* transcoder() override;
    // Any character before the end (nothing here can fail).
    CodePoint quickChar(bool peek) override
    {
        if (isClosed_ || index_ >= static_cast<int32_t>(buffer_.size())) return -2;
        return peek ? buffer_[index_] : getChar();
    }

private:
    bool isClosed_;
    CodePointString buffer_;
    int32_t index_;
    int lineNumber_;
};

class StringTextualOutputPort : public TextualOutputPort {
public:
    StringTextualOutputPort();
    ~StringTextualOutputPort() override;

    Object position() override;
    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    bool setPosition(int64_t offset) override;
    int close() override;
    bool isClosed() override { return isClosed_; }
    CodePointString toString() override;

    void putChar(CodePoint c) override;
    void flush() override {}
    Transcoder* transcoder() override;
    bool quickPutChar(CodePoint c) override
    {
        putChar(c);
        return true;
    }
    bool flushesAfterDisplay() override { return false; }
    bool outputCanFail() override { return false; }

    // A copy of the whole accumulated text, whatever the position.
    CodePointString getString() { return buffer_; }
    // Empties the text and sets the position to 0.
    void reset();

private:
    bool isClosed_;
    CodePointString buffer_;
    int32_t index_;
};

class ByteArrayBinaryInputPort : public BinaryInputPort {
public:
    ByteArrayBinaryInputPort(const uint8_t* buf, int64_t size);
    ~ByteArrayBinaryInputPort() override;

    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    Object position() override;
    int close() override;
    bool isClosed() override { return isClosed_ || isPseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override;

    bool hasInvalidHandle() override { return false; }
    int pseudoClose() override;
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override { return CodePointString(); }

    int getU8() override;
    int lookaheadU8() override;
    int64_t readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured) override;
    int64_t readSome(uint8_t** buf, bool& isErrorOccured) override;
    int64_t readAll(uint8_t** buf, bool& isErrorOccured) override;

private:
    const uint8_t* buf_;
    int64_t size_;
    int64_t index_;
    bool isClosed_;
    bool isPseudoClosed_;
};

using OctetVector = std::vector<uint8_t, gc_allocator<uint8_t>>;

class ByteArrayBinaryOutputPort : public BinaryOutputPort {
public:
    ByteArrayBinaryOutputPort();
    ~ByteArrayBinaryOutputPort() override;

    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    Object position() override;
    int close() override;
    bool isClosed() override { return isClosed_ || isPseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override;

    bool hasInvalidHandle() override { return false; }
    int pseudoClose() override;
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override { return CodePointString(); }

    int putU8(uint8_t v) override;
    int64_t putBytes(const uint8_t* data, int64_t count) override;
    int64_t putByteVector(ByteVector* bv, int64_t start) override;
    int64_t putByteVectorRange(ByteVector* bv, int64_t start, int64_t count) override;
    void flush() override {}

    // The bytes accumulated so far, without copying (valid until the next write).
    const uint8_t* data() const { return buffer_.data(); }
    int64_t size() const { return static_cast<int64_t>(buffer_.size()); }
    // A new ByteVector payload holding a copy of the accumulated bytes; the
    // port is emptied and its position set to 0.
    ByteVector* getByteVector();

private:
    OctetVector buffer_;
    int64_t index_;
    bool isClosed_;
    bool isPseudoClosed_;
};

}  // namespace scheme

#endif  // SCHEME_IO_MEMORYPORTS_H
