// String and bytevector ports.
#include "io/MemoryPorts.h"

#include <gc/gc.h>

#include <cstring>

#include "core/ByteVector.h"
#include "core/Collector.h"
#include "numeric/Number.h"
#include "io/Transcoder.h"

namespace scheme {

// StringTextualInputPort -------------------------------------------------

StringTextualInputPort::StringTextualInputPort(const CodePointString& text)
    : isClosed_(false), buffer_(text), index_(0), lineNumber_(1) {}

StringTextualInputPort::~StringTextualInputPort() { buffer_ = CodePointString(); }

Object StringTextualInputPort::position() { return makeIntegerFromInt64(index_); }

bool StringTextualInputPort::setPosition(int64_t offset)
{
    // The test runs on the 64-bit offset before it is narrowed to index_, so a huge offset is
    // refused rather than wrapped. For a text of 3 characters, 3 is accepted and the next getChar
    // returns -1; 4 is refused.
    if (offset < 0 || offset > static_cast<int64_t>(buffer_.size())) return false;
    index_ = static_cast<int32_t>(offset);
    return true;
}

int StringTextualInputPort::close()
{
    isClosed_ = true;
    return 0;
}

CodePointString StringTextualInputPort::toString() { return ioTextFromAscii("<string-input-port>"); }

CodePoint StringTextualInputPort::getChar()
{
    // index_ stays put at the end, so repeated reads keep returning -1.
    if (index_ >= static_cast<int32_t>(buffer_.size())) return -1;
    const CodePoint c = buffer_[index_++];
    // Lines are counted as the linefeed is consumed; quickChar relies on this by calling getChar
    // when it does not peek.
    if (c == '\n') lineNumber_++;
    return c;
}

// The port delivers its own text again, so the character given is not
// stored: callers give back only what they read, in reverse order.
void StringTextualInputPort::unGetChar(CodePoint c)
{
    // A -1 consumed nothing, so stepping back for it would deliver the last real character twice.
    // The zero test keeps index_ from going negative.
    if (c == -1 || index_ == 0) return;
    index_--;
    // Mirrors getChar by looking at the buffer, not at c: reading "a\n" takes the line from 1 to
    // 2, and giving the linefeed back returns it to 1.
    if (buffer_[index_] == '\n') lineNumber_--;
}

Transcoder* StringTextualInputPort::transcoder() { return makeUtf8Transcoder(); }

// StringTextualOutputPort ------------------------------------------------

StringTextualOutputPort::StringTextualOutputPort() : isClosed_(false), index_(0) {}

StringTextualOutputPort::~StringTextualOutputPort()
{
    isClosed_ = true;
    buffer_ = CodePointString();
}

Object StringTextualOutputPort::position() { return makeIntegerFromInt64(index_); }

bool StringTextualOutputPort::setPosition(int64_t offset)
{
    // The upper limit is the range of index_, not the text length; the text itself does not change
    // until putChar runs.
    if (offset < 0 || offset > INT32_MAX) return false;
    index_ = static_cast<int32_t>(offset);
    return true;
}

int StringTextualOutputPort::close()
{
    isClosed_ = true;
    return 0;
}

CodePointString StringTextualOutputPort::toString() { return ioTextFromAscii("<string-output-port>"); }

// Overwrites in place; a position beyond the end is padded with spaces
// when written at.
void StringTextualOutputPort::putChar(CodePoint c)
{
    // With 2 characters stored and index_ at 5, the resize adds three spaces, the character lands
    // at 5 and the length becomes 6. With index_ equal to the length this is a plain append.
    const int32_t length = static_cast<int32_t>(buffer_.size());
    if (index_ < length) {
        buffer_[index_] = c;
    } else {
        if (index_ > length) buffer_.resize(index_, ' ');
        buffer_.push_back(c);
    }
    index_++;
}

void StringTextualOutputPort::reset()
{
    buffer_ = CodePointString();
    // The position must go back together with the text, or the next putChar would pad with spaces
    // up to the old position.
    index_ = 0;
}

Transcoder* StringTextualOutputPort::transcoder() { return makeUtf8Transcoder(); }

// ByteArrayBinaryInputPort -----------------------------------------------

ByteArrayBinaryInputPort::ByteArrayBinaryInputPort(const uint8_t* buf, int64_t size)
    : buf_(buf), size_(size), index_(0), isClosed_(false), isPseudoClosed_(false) {}

ByteArrayBinaryInputPort::~ByteArrayBinaryInputPort() { isClosed_ = true; }

Object ByteArrayBinaryInputPort::position() { return makeIntegerFromInt64(index_); }

int ByteArrayBinaryInputPort::close()
{
    isClosed_ = true;
    return 0;
}

bool ByteArrayBinaryInputPort::setPosition(int64_t offset)
{
    if (offset < 0 || offset > size_) return false;
    index_ = offset;
    return true;
}

CodePointString ByteArrayBinaryInputPort::toString() { return ioTextFromAscii("<byte-array-input-port>"); }

int ByteArrayBinaryInputPort::pseudoClose()
{
    // The read methods test neither closed flag, so whoever still holds the port can go on reading
    // after this.
    isPseudoClosed_ = true;
    return 0;
}

// Bytes are unsigned, so 255 comes back as 255 and cannot be mistaken for the -1 that marks the
// end.
int ByteArrayBinaryInputPort::getU8() { return index_ < size_ ? buf_[index_++] : -1; }

int ByteArrayBinaryInputPort::lookaheadU8() { return index_ < size_ ? buf_[index_] : -1; }

int64_t ByteArrayBinaryInputPort::readBytes(uint8_t* buf, int64_t count, bool&)
{
    if (count <= 0 || index_ >= size_) return 0;
    // Limits the copy to what is left: with size_ 10, index_ 7 and count 5, k is 3.
    const int64_t k = count < size_ - index_ ? count : size_ - index_;
    std::memcpy(buf, buf_ + index_, static_cast<size_t>(k));
    index_ += k;
    return k;
}

// The whole content is already in memory, so "some" is everything left, and the port is at its end
// afterwards.
int64_t ByteArrayBinaryInputPort::readSome(uint8_t** buf, bool& isErrorOccured) { return readAll(buf, isErrorOccured); }

int64_t ByteArrayBinaryInputPort::readAll(uint8_t** buf, bool&)
{
    const int64_t k = index_ < size_ ? size_ - index_ : 0;
    // The block holds plain bytes, so the collector need not scan it for pointers. At the end of
    // input one byte is still requested, and the returned count of 0 is what tells the caller
    // nothing was read.
    uint8_t* out = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(static_cast<size_t>(k > 0 ? k : 1)));
    if (k > 0) std::memcpy(out, buf_ + index_, static_cast<size_t>(k));
    *buf = out;
    index_ = size_;
    return k;
}

// ByteArrayBinaryOutputPort ----------------------------------------------

ByteArrayBinaryOutputPort::ByteArrayBinaryOutputPort() : index_(0), isClosed_(false), isPseudoClosed_(false) {}

// Swapping with an empty temporary hands it the storage, which is released with it; clear() would
// keep the capacity.
ByteArrayBinaryOutputPort::~ByteArrayBinaryOutputPort() { OctetVector().swap(buffer_); }

Object ByteArrayBinaryOutputPort::position() { return makeIntegerFromInt64(index_); }

int ByteArrayBinaryOutputPort::close()
{
    isClosed_ = true;
    return 0;
}

bool ByteArrayBinaryOutputPort::setPosition(int64_t offset)
{
    if (offset < 0) return false;
    index_ = offset;
    return true;
}

CodePointString ByteArrayBinaryOutputPort::toString() { return ioTextFromAscii("<bytevector-output-port>"); }

int ByteArrayBinaryOutputPort::pseudoClose()
{
    isPseudoClosed_ = true;
    return 0;
}

// Overwrites in place and never cuts what follows; a gap before a write
// beyond the end is filled with zero bytes.
int64_t ByteArrayBinaryOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    // Returning before the resize means an empty write at a position beyond the end adds no
    // padding.
    if (count <= 0) return 0;
    const size_t end = static_cast<size_t>(index_ + count);
    // The buffer only ever grows here. With 4 bytes stored, index_ 6 and count 3, end is 9: bytes
    // 4 to 8 become zero, then the copy fills 6 to 8. With index_ 1 and count 2, end is 3, so
    // there is no resize and byte 3 survives.
    if (end > buffer_.size()) buffer_.resize(end, 0);
    std::memcpy(buffer_.data() + index_, data, static_cast<size_t>(count));
    index_ += count;
    return count;
}

int ByteArrayBinaryOutputPort::putU8(uint8_t v)
{
    putBytes(&v, 1);
    return 1;
}

int64_t ByteArrayBinaryOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    // A start equal to the length gives a count of 0, which putBytes turns into no write.
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}

int64_t ByteArrayBinaryOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    // start and count are used as given, so the caller must pass a range that lies inside the
    // bytevector.
    return putBytes(bv->data() + start, count);
}

ByteVector* ByteArrayBinaryOutputPort::getByteVector()
{
    // The length is taken before the swap because the new ByteVector needs it after buffer_ has
    // been emptied.
    const size_t n = buffer_.size();
    uint8_t* bytes = static_cast<uint8_t*>(allocateAtomic(n > 0 ? n : 1));
    if (n > 0) std::memcpy(bytes, buffer_.data(), n);
    OctetVector().swap(buffer_);
    // Left at its old value, the position would make the next write fill the emptied buffer with
    // zero bytes up to it.
    index_ = 0;
    return gcNew<ByteVector>(bytes, n);
}

}  // namespace scheme
