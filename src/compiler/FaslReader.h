// FaslReader: reads one fasl stream (FaslFormat.h) into an Object.
//
// The reader trusts nothing it reads: table uids, lengths, counts, tags,
// nesting depth, code points, opcodes, record descriptors and field counts
// are all checked, and corrupt or truncated input ends the read with an
// error (failed(), errorMessage()) instead of an object. It never allocates
// more than the input can justify: a count or length read from the stream
// only bounds a loop that must consume input for every step, so a claim of
// four billion elements fails at the end of the input, not in the
// allocator.
//
// End of input before the stream's first byte is not an error: get()
// answers EofObject, which is how fasl-read reports the end of a file.
//
// State belongs to one get() call. The class is trivially destructible and
// keeps its tables in collector memory, so a port error that long-jumps
// out of a read (a socket port's failed receive) leaves nothing behind.
#ifndef SCHEME_COMPILER_FASLREADER_H
#define SCHEME_COMPILER_FASLREADER_H

#include <cstddef>
#include <cstdint>

#include "compiler/IdentityMap.h"
#include "core/Object.h"

namespace scheme {

class VM;

// A source of bytes: next() gives 0..255, or -1 at the end.
// The bytes a reader takes: those at hand in [cursor_, end_) first, then
// one at a time from more() (-1 at the end). A memory input has all its
// bytes at hand; a port input has none, so it never reads past the datum.
class FaslInput {
public:
    int next() { return cursor_ < end_ ? *cursor_++ : more(); }

protected:
    FaslInput(const uint8_t* cursor, const uint8_t* end) : cursor_(cursor), end_(end) {}
    ~FaslInput() = default;
    virtual int more() = 0;

    const uint8_t* cursor_;
    const uint8_t* end_;
};

class MemoryFaslInput final : public FaslInput {
public:
    MemoryFaslInput(const uint8_t* data, size_t size) : FaslInput(data, data + size), data_(data) {}
    size_t position() const { return static_cast<size_t>(cursor_ - data_); }

private:
    int more() override { return -1; }
    const uint8_t* data_;
};

class FaslReader {
public:
    // vm serves the record-type descriptor lookups; it may be null, and
    // then every descriptor entry reads as FalseValue.
    FaslReader(VM* vm, FaslInput* input);

    // One whole stream: the object, EofObject at the end of input, or
    // FalseValue with failed() set.
    Object get();

    bool failed() const { return error_ != nullptr; }
    const char* errorMessage() const { return error_; }
    // Bytes consumed when the error was found.
    uint64_t errorOffset() const { return errorOffset_; }

private:
    int readU8();
    uint32_t readU32();
    uint64_t readU64();
    Object fail(const char* message);

    bool readObjectTable();
    bool readEntry();
    Object readDatum(int depth);
    Object readRecord(int depth);
    Object readHashTable(int depth);
    Object readVector(uint32_t n, int depth);
    Object readByteVector(uint32_t n);
    Object readRegexp(uint32_t n);
    bool readCount(int depth, int64_t* count);

    Object slot(uint32_t uid) const;
    void setSlot(uint32_t uid, Object value);

    VM* vm_;
    FaslInput* input_;
    uint64_t consumed_;
    const char* error_;
    uint64_t errorOffset_;
    uint32_t tableSize_;
    // Slots below denseSize_ in one array; higher uids (a huge claimed
    // table) in a map, so the claim itself costs nothing.
    Object* dense_;
    uint32_t denseSize_;
    IdentityMap sparse_;
};

// Reads one stream from memory. On failure returns FalseValue and sets
// *error (when given) to the reason.
Object faslReadBytes(VM* vm, const uint8_t* data, size_t size, const char** error);

// A boot image: the code Vector of the one stream that fills the bytes
// exactly, or FalseValue when the bytes are anything else.
Object readFaslImage(VM* vm, const uint8_t* bytes, size_t size);

}  // namespace scheme

#endif  // SCHEME_COMPILER_FASLREADER_H
