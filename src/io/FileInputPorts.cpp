// FileBinaryInputPort (unbuffered, one byte of lookahead),
// BufferedFileBinaryInputPort (8192-byte buffer) and StandardInputPort
// (buffered).
#include <cstring>

#include "core/Raise.h"
#include "io/FilePortSupport.h"
#include "io/FilePorts.h"
#include "io/IoText.h"
#include "platform/File.h"

namespace scheme {

// FileBinaryInputPort ----------------------------------------------------------

FileBinaryInputPort::FileBinaryInputPort(const CodePointString& path)
    : file_(makeFile()), name_(path), closed_(false), pseudoClosed_(false), lookahead_(-1), position_(0)
{
    file_->open(path, OpenRead);
}

// Takes over a File that is already set up: close() or the destructor closes it, and position_
// counts from 0.
FileBinaryInputPort::FileBinaryInputPort(File* file)
    : file_(file), name_(ioTextFromAscii("<unknown file>")), closed_(false), pseudoClosed_(false),
      lookahead_(-1), position_(0)
{
}

FileBinaryInputPort::~FileBinaryInputPort()
{
    if (!closed_) {
        closed_ = true;
        file_->close();
    }
}

// position_ counts bytes handed to the caller, not bytes read: after lookaheadU8() has read a byte
// the File stands one further on, so its own offset would be one too high.
Object FileBinaryInputPort::position() { return positionObject(position_); }

int FileBinaryInputPort::close()
{
    if (!closed_) {
        closed_ = true;
        file_->close();
    }
    return 0;
}

// State changes only after the seek has worked. The held byte belongs to the old place, so keeping
// it would make the next read return a wrong byte.
bool FileBinaryInputPort::setPosition(int64_t offset)
{
    if (offset < 0 || file_->seek(offset, 0) != offset) return false;
    position_ = offset;
    lookahead_ = -1;
    return true;
}

CodePointString FileBinaryInputPort::toString() { return portName("<binary-input-port ", name_); }
bool FileBinaryInputPort::hasInvalidHandle() { return !file_->isOpen(); }
int FileBinaryInputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}
CodePointString FileBinaryInputPort::lastErrorMessage() { return file_->lastErrorMessage(); }

int FileBinaryInputPort::getU8()
{
    if (lookahead_ != -1) {
        const int b = lookahead_;
        lookahead_ = -1;
        position_++;
        return b;
    }
    uint8_t b;
    beforeReading(file_);
    const int64_t n = file_->read(&b, 1);
    if (n < 0) escapeWithFileError(IoErrorRead, file_);
    if (n == 0) return -1;  // end of file: the position stays
    position_++;
    return b;
}

// Leaves position_ alone; the byte is counted when getU8(), readBytes() or readAll() delivers it.
// The end of the file is not remembered, so the next call asks the File again.
int FileBinaryInputPort::lookaheadU8()
{
    if (lookahead_ != -1) return lookahead_;
    uint8_t b;
    beforeReading(file_);
    const int64_t n = file_->read(&b, 1);
    if (n < 0) escapeWithFileError(IoErrorRead, file_);
    if (n == 0) return -1;
    lookahead_ = b;
    return b;
}

// The held byte goes out first and at most one read follows, so the result may be below count. If
// that read fails, the held byte is still counted and returned along with the flag. With count 1
// and a held byte the File is not touched.
int64_t FileBinaryInputPort::readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured)
{
    if (count <= 0) return 0;
    int64_t placed = 0;
    if (lookahead_ != -1) {
        buf[0] = static_cast<uint8_t>(lookahead_);
        lookahead_ = -1;
        placed = 1;
    }
    if (count > placed) {
        beforeReading(file_);
        const int64_t n = file_->read(buf + placed, count - placed);
        if (n < 0) {
            isErrorOccured = true;
        } else {
            placed += n;
        }
    }
    position_ += placed;
    return placed;
}

int64_t FileBinaryInputPort::readSome(uint8_t** buf, bool& isErrorOccured)
{
    // The byte already looked at answers on its own: reading more could
    // wait for input the caller does not need.
    const int64_t room = lookahead_ != -1 ? 1 : FilePortBufferSize;
    uint8_t* data = allocateBytes(room);
    *buf = data;
    return readBytes(data, room, isErrorOccured);
}

int64_t FileBinaryInputPort::readAll(uint8_t** buf, bool& isErrorOccured)
{
    uint8_t held = 0;
    int64_t heldCount = 0;
    if (lookahead_ != -1) {
        held = static_cast<uint8_t>(lookahead_);
        lookahead_ = -1;
        heldCount = 1;
    }
    const int64_t size = file_->size();
    const int64_t here = file_->seek(0, 1);
    // The File is already past the held byte, so the hint covers only what is still unread: in a
    // 100-byte file at position 10 with one byte held, here is 11, the hint 89, and the total 90.
    const int64_t hint = size >= 0 && here >= 0 ? size - here : -1;
    const int64_t n = readFileToEnd(file_, &held, heldCount, hint, buf, isErrorOccured);
    position_ += n;
    return n;
}

// StandardInputPort ----------------------------------------------------------------

StandardInputPort::StandardInputPort() : BufferedFileBinaryInputPort(&standardInputFile) {}

StandardInputPort::~StandardInputPort()
{
    closed_ = true;  // the base destructor must not close the shared File
}

// Only marks the port closed: the File is shared, and the base close() would close it for its
// other users too.
int StandardInputPort::close()
{
    closed_ = true;
    return 0;
}

CodePointString StandardInputPort::toString() { return ioTextFromAscii("<standard input port>"); }

// BufferedFileBinaryInputPort ---------------------------------------------------------

BufferedFileBinaryInputPort::BufferedFileBinaryInputPort(const CodePointString& path)
    : file_(makeFile()), name_(path), closed_(false), pseudoClosed_(false), buffer_(nullptr), size_(0),
      index_(0), position_(0)
{
    file_->open(path, OpenRead);
    buffer_ = allocateBytes(FilePortBufferSize);
}

BufferedFileBinaryInputPort::BufferedFileBinaryInputPort(const char* path)
    : file_(makeFile()), name_(CodePointString::fromCString(path)), closed_(false), pseudoClosed_(false),
      buffer_(nullptr), size_(0), index_(0), position_(0)
{
    file_->open(path, OpenRead);
    buffer_ = allocateBytes(FilePortBufferSize);
}

BufferedFileBinaryInputPort::BufferedFileBinaryInputPort(File* file)
    : file_(file), name_(ioTextFromAscii("<unknown file>")), closed_(false), pseudoClosed_(false),
      buffer_(allocateBytes(FilePortBufferSize)), size_(0), index_(0), position_(0)
{
}

BufferedFileBinaryInputPort::~BufferedFileBinaryInputPort()
{
    if (!closed_) {
        closed_ = true;
        file_->close();
    }
}

Object BufferedFileBinaryInputPort::position() { return positionObject(position_); }

int BufferedFileBinaryInputPort::close()
{
    if (!closed_) {
        closed_ = true;
        file_->close();
    }
    return 0;
}

bool BufferedFileBinaryInputPort::setPosition(int64_t offset)
{
    if (offset < 0 || file_->seek(offset, 0) != offset) return false;
    position_ = offset;
    // The buffered bytes belong to the old place; emptying the buffer makes the next read start at
    // the new offset. After a failed seek, buffer and position_ stay as they were.
    size_ = index_ = 0;
    return true;
}

CodePointString BufferedFileBinaryInputPort::toString() { return portName("<binary-input-port ", name_); }
bool BufferedFileBinaryInputPort::hasInvalidHandle() { return !file_->isOpen(); }
int BufferedFileBinaryInputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}
CodePointString BufferedFileBinaryInputPort::lastErrorMessage() { return file_->lastErrorMessage(); }

// Replaces the buffer, so it may run only once the buffered bytes are consumed. True does not
// promise data: at the end of the file it returns true with size_ 0. False means the first read
// failed; an error after some bytes is held back so that these are delivered first.
bool BufferedFileBinaryInputPort::fill()
{
    int64_t total = 0;
    bool failed = false;
    while (total < FilePortBufferSize) {
        beforeReading(file_);
        const int64_t n = file_->read(buffer_ + total, FilePortBufferSize - total);
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        total += n;
        // A pipe or terminal delivers what it has; asking again would block
        // for more while the caller could already use these bytes.
        if (file_->size() < 0) break;
    }
    size_ = total;
    index_ = 0;
    return !(failed && total == 0);
}

// Copies up to k bytes, refilling as needed: 2 buffered bytes and k 5 give 2, a fill(), then 3. It
// does not move position_; callers add what they deliver, and lookaheadU8() adds nothing. Bytes
// copied before a failure are still returned, with the flag set.
int64_t BufferedFileBinaryInputPort::take(uint8_t* dst, int64_t k, bool& isErrorOccured)
{
    int64_t delivered = 0;
    while (delivered < k) {
        const int64_t available = size_ - index_;
        const int64_t wanted = k - delivered;
        if (available >= wanted) {
            memcpy(dst + delivered, buffer_ + index_, static_cast<size_t>(wanted));
            index_ += wanted;
            return k;
        }
        if (available > 0) {
            memcpy(dst + delivered, buffer_ + index_, static_cast<size_t>(available));
            index_ += available;
            delivered += available;
        }
        if (!fill()) {
            isErrorOccured = true;
            return delivered;
        }
        // Without this test the loop would not stop at the end of the file, where fill() succeeds
        // with nothing.
        if (size_ == 0) return delivered;  // end of file
    }
    return delivered;
}

int BufferedFileBinaryInputPort::getU8()
{
    // The common case, one byte already buffered, without the general copy.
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
    position_++;
    return b;
}

int BufferedFileBinaryInputPort::lookaheadU8()
{
    if (index_ < size_) return buffer_[index_];
    uint8_t b;
    bool failed = false;
    if (take(&b, 1, failed) != 1) {
        if (failed) escapeWithFileError(IoErrorRead, file_);
        return -1;
    }
    // take() has just moved index_ to at least 1, so this stays in range; position_ was not moved
    // and needs no undoing.
    index_--;  // the byte stays in the buffer
    return b;
}

int64_t BufferedFileBinaryInputPort::readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured)
{
    if (count <= 0) return 0;
    const int64_t n = take(buf, count, isErrorOccured);
    position_ += n;
    return n;
}

int64_t BufferedFileBinaryInputPort::readSome(uint8_t** buf, bool& isErrorOccured)
{
    // What is buffered, or else what one fill brings: never waits for more
    // than the file has ready.
    if (size_ - index_ <= 0 && !fill()) {
        isErrorOccured = true;
        *buf = allocateBytes(1);
        return 0;
    }
    // This is exactly what is buffered, so take() copies it without another fill(). At the end of
    // the file k is 0 and the result 0, with no error flagged.
    const int64_t k = size_ - index_;
    uint8_t* data = allocateBytes(k);
    *buf = data;
    const int64_t n = take(data, k, isErrorOccured);
    position_ += n;
    return n;
}

int64_t BufferedFileBinaryInputPort::readAll(uint8_t** buf, bool& isErrorOccured)
{
    const int64_t buffered = size_ - index_ > 0 ? size_ - index_ : 0;
    const int64_t size = file_->size();
    const int64_t here = file_->seek(0, 1);
    // With 8192 bytes of a 10000-byte file buffered and 100 of them delivered, here is 8192 and
    // the hint 1808; the 8092 bytes still buffered go in front, which makes 9900.
    const int64_t hint = size >= 0 && here >= 0 ? size - here : -1;
    const int64_t n = readFileToEnd(file_, buffer_ + index_, buffered, hint, buf, isErrorOccured);
    // Cleared only after the call, which is given buffer_ + index_; if left as it was, the buffer
    // would deliver the same bytes a second time.
    size_ = index_ = 0;
    position_ += n;
    return n;
}

}  // namespace scheme
