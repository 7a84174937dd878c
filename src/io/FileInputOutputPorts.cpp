// FileBinaryInputOutputPort (unbuffered) and the buffered input/output
// ports with one window shared by reading and writing (see FilePorts.h).
#include <cstring>

#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "io/FilePortSupport.h"
#include "io/FilePorts.h"
#include "platform/File.h"

namespace scheme {

// FileBinaryInputOutputPort: every step is one File call; the port's
// position is the File's.

FileBinaryInputOutputPort::FileBinaryInputOutputPort(const CodePointString& path, int options)
    : file_(makeFile()), name_(path), closed_(false), pseudoClosed_(false)
{
    file_->open(path, options | OpenRead | OpenWrite | OpenCreate);
}

FileBinaryInputOutputPort::~FileBinaryInputOutputPort()
{
    if (!closed_) {
        closed_ = true;
        file_->close();
    }
}

Object FileBinaryInputOutputPort::position() { return positionObject(file_->seek(0, 1)); }

int FileBinaryInputOutputPort::close()
{
    if (!closed_) {
        closed_ = true;
        file_->close();
    }
    return 0;
}

bool FileBinaryInputOutputPort::setPosition(int64_t offset)
{
    return offset >= 0 && file_->seek(offset, 0) == offset;
}

CodePointString FileBinaryInputOutputPort::toString() { return portName("<binary-input/output-port ", name_); }
bool FileBinaryInputOutputPort::hasInvalidHandle() { return !file_->isOpen(); }
int FileBinaryInputOutputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}
CodePointString FileBinaryInputOutputPort::lastErrorMessage() { return file_->lastErrorMessage(); }

int FileBinaryInputOutputPort::getU8()
{
    uint8_t b;
    const int64_t n = file_->read(&b, 1);
    if (n < 0) escapeWithFileError(IoErrorRead, file_);
    return n == 1 ? b : -1;
}

// Peeks by reading one byte and seeking back to the offset noted first, because this port has no
// field to hold a byte. At the end of the file nothing was consumed, so no seek back is needed.
int FileBinaryInputOutputPort::lookaheadU8()
{
    const int64_t here = file_->seek(0, 1);
    uint8_t b;
    const int64_t n = file_->read(&b, 1);
    if (n < 0) escapeWithFileError(IoErrorRead, file_);
    if (n == 1) file_->seek(here, 0);
    return n == 1 ? b : -1;
}

// Makes one read call, so the result may be below count. A failure sets the flag instead of
// escaping as getU8() does; the flag is not cleared here, so the caller must start it at false.
int64_t FileBinaryInputOutputPort::readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured)
{
    if (count <= 0) return 0;
    const int64_t n = file_->read(buf, count);
    if (n < 0) {
        isErrorOccured = true;
        return 0;
    }
    return n;
}

int64_t FileBinaryInputOutputPort::readSome(uint8_t** buf, bool& isErrorOccured) { return readAll(buf, isErrorOccured); }

int64_t FileBinaryInputOutputPort::readAll(uint8_t** buf, bool& isErrorOccured)
{
    const int64_t size = file_->size();
    const int64_t here = file_->seek(0, 1);
    // The size hint is what lies between here and the end: size 100 at offset 40 gives 60, and -1
    // says that either number is unknown. No held bytes are passed, since this port keeps none.
    return readFileToEnd(file_, nullptr, 0, size >= 0 && here >= 0 ? size - here : -1, buf, isErrorOccured);
}

int FileBinaryInputOutputPort::putU8(uint8_t v) { return static_cast<int>(putBytes(&v, 1)); }

int64_t FileBinaryInputOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    if (count <= 0) return 0;
    const int64_t n = file_->write(data, count);
    if (n < count) escapeWithFileError(IoErrorWrite, file_);  // short only on a failure
    return n;
}

int64_t FileBinaryInputOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}

int64_t FileBinaryInputOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    return putBytes(bv->data() + start, count);
}

// BufferedFileBinaryInputOutputPort ----------------------------------------------------

BufferedFileBinaryInputOutputPort::BufferedFileBinaryInputOutputPort(const CodePointString& path, int options)
    : file_(makeFile()), name_(path), buffer_(nullptr), dirty_(false), position_(0), closed_(false),
      pseudoClosed_(false), size_(0), index_(0)
{
    file_->open(path, options | OpenRead | OpenWrite | OpenCreate);
    buffer_ = allocateBytes(FilePortBufferSize);
    if (file_->isOpen()) linkForExitFlush(exitLink_, this);
}

BufferedFileBinaryInputOutputPort::~BufferedFileBinaryInputOutputPort()
{
    unlinkFromExitFlush(exitLink_);
    if (!closed_) {
        flushWithoutEscape();  // finalisation must not escape
        closed_ = true;
        file_->close();
    }
}

Object BufferedFileBinaryInputOutputPort::position() { return positionObject(position_); }

// Ends the current window. A clean one is just dropped together with bytes read ahead; the next
// fill() gets them again from position_.
bool BufferedFileBinaryInputOutputPort::writeOut()
{
    if (!dirty_) {
        dropWindow();
        return true;
    }
    // position_ belongs to buffer_[index_], so the window begins index_ bytes earlier. If it was
    // filled at 100, then 3 bytes read and 2 overwritten, index_ is 5 and position_ 105: five
    // bytes go out at 100, the first three unchanged.
    const int64_t start = position_ - index_;
    if (file_->seek(start, 0) != start) return false;
    // Short only on a failure; the window is kept whole then, so a later
    // write-out starts at its start again and nothing is lost.
    if (file_->write(buffer_, index_) != index_) return false;
    dirty_ = false;
    dropWindow();
    return true;
}

void BufferedFileBinaryInputOutputPort::writeOutOrEscape()
{
    if (!writeOut()) escapeWithFileError(IoErrorWrite, file_);
}

bool BufferedFileBinaryInputOutputPort::flushWithoutEscape() { return writeOut(); }

std::string BufferedFileBinaryInputOutputPort::exitFlushErrorText() { return exitFlushText(toString(), file_); }

void BufferedFileBinaryInputOutputPort::flush() { writeOutOrEscape(); }

// Returns true when at least one byte came. False with failed untouched means end of file; failed
// is set when the seek or the first read fails. An error after some bytes is not reported, so
// those bytes are delivered first and the next fill() meets the error if it lasts.
bool BufferedFileBinaryInputOutputPort::fill(bool& failed)
{
    // The window is empty here; it starts at the first byte not yet
    // delivered.
    if (file_->seek(position_, 0) != position_) {
        failed = true;
        return false;
    }
    int64_t total = 0;
    while (total < FilePortBufferSize) {
        const int64_t n = file_->read(buffer_ + total, FilePortBufferSize - total);
        if (n < 0) {
            if (total == 0) failed = true;
            break;
        }
        if (n == 0) break;
        total += n;
    }
    size_ = total;
    index_ = 0;
    return total > 0;
}

// Copies up to k bytes, moving index_ and position_ together so that position_ - index_ stays the
// window's start. With 2 bytes left and k 5, it copies 2, ends the window, fills a new one at
// position_ and copies 3. A result below k means end of file, or a failure when the flag is set.
int64_t BufferedFileBinaryInputOutputPort::take(uint8_t* dst, int64_t k, bool& isErrorOccured)
{
    int64_t delivered = 0;
    while (delivered < k) {
        // Writing moves index_ but not size_, so index_ can pass size_: fill 3 bytes, write 5 from
        // the start, and the plain difference would be -2.
        const int64_t available = index_ < size_ ? size_ - index_ : 0;
        const int64_t wanted = k - delivered;
        if (available >= wanted) {
            memcpy(dst + delivered, buffer_ + index_, static_cast<size_t>(wanted));
            index_ += wanted;
            position_ += wanted;
            return k;
        }
        if (available > 0) {
            memcpy(dst + delivered, buffer_ + index_, static_cast<size_t>(available));
            index_ += available;
            position_ += available;
            delivered += available;
        }
        writeOutOrEscape();  // or drop a clean window
        bool failed = false;
        if (!fill(failed)) {
            if (failed) isErrorOccured = true;
            return delivered;
        }
    }
    return delivered;
}

int BufferedFileBinaryInputOutputPort::close()
{
    if (closed_) return 0;
    const bool ok = writeOut();
    // The text is fetched before file_->close(), which could replace the File's last error.
    Object message = ok ? Object() : makeStringFromCodePointString(file_->lastErrorMessage());
    closed_ = true;
    unlinkFromExitFlush(exitLink_);
    file_->close();
    // Escapes last: by now the port is marked closed, unlinked and its File closed, so a repeated
    // close() returns 0 instead of trying the write again.
    if (!ok) escapeWithIoError(IoErrorWrite, message, EmptyList);
    return 0;
}

bool BufferedFileBinaryInputOutputPort::setPosition(int64_t offset)
{
    // Must come before position_ changes, since writeOut() derives the window's place in the file
    // from it. If the seek then fails, position_ is kept and the next fill() seeks back there.
    writeOutOrEscape();
    if (offset < 0 || file_->seek(offset, 0) != offset) return false;
    position_ = offset;
    return true;
}

CodePointString BufferedFileBinaryInputOutputPort::toString()
{
    return portName("<binary-input/output-port ", name_);
}
bool BufferedFileBinaryInputOutputPort::hasInvalidHandle() { return !file_->isOpen(); }
int BufferedFileBinaryInputOutputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}
CodePointString BufferedFileBinaryInputOutputPort::lastErrorMessage() { return file_->lastErrorMessage(); }

int BufferedFileBinaryInputOutputPort::getU8()
{
    if (index_ < size_) {
        position_++;
        return buffer_[index_++];
    }
    uint8_t b;
    bool failed = false;
    if (take(&b, 1, failed) != 1) {
        if (failed) escapeWithFileError(IoErrorRead, file_);
        return -1;  // end of file: the position stays
    }
    return b;
}

int BufferedFileBinaryInputOutputPort::lookaheadU8()
{
    uint8_t b;
    bool failed = false;
    if (take(&b, 1, failed) != 1) {
        if (failed) escapeWithFileError(IoErrorRead, file_);
        return -1;
    }
    // A successful take() leaves index_ at 1 or more, so stepping back stays inside the window,
    // and moving both numbers keeps the window's start unchanged.
    index_--;  // the byte stays in the window
    position_--;
    return b;
}

int64_t BufferedFileBinaryInputOutputPort::readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured)
{
    if (count <= 0) return 0;
    return take(buf, count, isErrorOccured);
}

int64_t BufferedFileBinaryInputOutputPort::readSome(uint8_t** buf, bool& isErrorOccured)
{
    // Bytes left in the window are handed over without a File call, as k then equals what take()
    // finds there. With nothing left, up to a full buffer is asked for.
    const int64_t k = index_ < size_ ? size_ - index_ : FilePortBufferSize;
    uint8_t* data = allocateBytes(k);
    *buf = data;
    return take(data, k, isErrorOccured);
}

int64_t BufferedFileBinaryInputOutputPort::readAll(uint8_t** buf, bool& isErrorOccured)
{
    // Until a fill brings nothing; the file size is not trusted.
    int64_t capacity = FilePortBufferSize;
    const int64_t size = file_->size();
    // The extra byte makes the last take() come up short: 100 bytes left give capacity 101, take()
    // delivers 100 and the loop ends without doubling the block.
    if (size > position_) capacity = size - position_ + 1;
    uint8_t* data = allocateBytes(capacity);
    int64_t count = 0;
    for (;;) {
        if (count == capacity) {
            capacity *= 2;
            uint8_t* bigger = allocateBytes(capacity);
            memcpy(bigger, data, static_cast<size_t>(count));
            data = bigger;
        }
        const int64_t n = take(data + count, capacity - count, isErrorOccured);
        count += n;
        if (count < capacity) break;  // take is short only at the end or on failure
    }
    *buf = data;
    return count;
}

int BufferedFileBinaryInputOutputPort::putU8(uint8_t v) { return static_cast<int>(putBytes(&v, 1)); }

int64_t BufferedFileBinaryInputOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    return writeToBuffer(data, count);
}

int64_t BufferedFileBinaryInputOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}

int64_t BufferedFileBinaryInputOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    return putBytes(bv->data() + start, count);
}

// Writes the window out after each newline: of "ab", newline, "cd" the first three bytes go to the
// File and "cd" waits in a dirty window. Bytes are stored at index_, over those read ahead, so
// later reads from the window see the new contents behind them.
int64_t LineBufferedFileBinaryInputOutputPort::writeToBuffer(const uint8_t* data, int64_t count)
{
    if (count <= 0) return 0;
    for (int64_t i = 0; i < count; i++) {
        if (index_ == FilePortBufferSize) writeOutOrEscape();
        buffer_[index_++] = data[i];
        position_++;
        dirty_ = true;
        if (data[i] == '\n') writeOutOrEscape();
    }
    return count;
}

int64_t BlockBufferedFileBinaryInputOutputPort::writeToBuffer(const uint8_t* data, int64_t count)
{
    if (count <= 0) return 0;
    int64_t done = 0;
    while (done < count) {
        const int64_t room = FilePortBufferSize - index_;
        const int64_t remaining = count - done;
        const int64_t n = room < remaining ? room : remaining;
        memcpy(buffer_ + index_, data + done, static_cast<size_t>(n));
        index_ += n;
        position_ += n;
        done += n;
        dirty_ = true;
        // The window goes out only when bytes remain that did not fit. With 2 bytes of room and
        // count 5, two are copied, the window is written out and three follow into the empty one.
        // A count that fits exactly leaves a full window for the next call, which then copies 0
        // bytes on its first pass.
        if (room < remaining) writeOutOrEscape();
    }
    return count;
}

}  // namespace scheme
