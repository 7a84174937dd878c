// FileBinaryOutputPort (unbuffered), the line- and block-buffered output
// ports, and the standard output and error ports.
#include <sys/stat.h>

#include <cstring>

#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "io/FilePortSupport.h"
#include "io/FilePorts.h"
#include "io/IoText.h"
#include "platform/File.h"

namespace scheme {

// FileBinaryOutputPort --------------------------------------------------------

FileBinaryOutputPort::FileBinaryOutputPort(const CodePointString& path, int options)
    : file_(makeFile()), name_(path), closed_(false), pseudoClosed_(false), position_(0)
{
    file_->open(path, options | OpenRead | OpenWrite | OpenCreate);
}

// The File is taken over, not just borrowed: both close() and the destructor close it.
// StandardErrorPort therefore replaces close() and marks itself closed in its destructor.
FileBinaryOutputPort::FileBinaryOutputPort(File* file)
    : file_(file), name_(ioTextFromAscii("<unknown file>")), closed_(false), pseudoClosed_(false), position_(0)
{
}

FileBinaryOutputPort::~FileBinaryOutputPort()
{
    if (!closed_) {
        closed_ = true;
        file_->close();
    }
}

Object FileBinaryOutputPort::position() { return positionObject(position_); }

int FileBinaryOutputPort::close()
{
    if (!closed_) {
        closed_ = true;
        file_->close();
    }
    return 0;
}

bool FileBinaryOutputPort::setPosition(int64_t offset)
{
    // A seek counts as successful only when the File answers with the very offset asked for;
    // otherwise position_ keeps its old value.
    if (offset < 0 || file_->seek(offset, 0) != offset) return false;
    position_ = offset;
    return true;
}

CodePointString FileBinaryOutputPort::toString() { return portName("<binary-output-port ", name_); }
bool FileBinaryOutputPort::hasInvalidHandle() { return !file_->isOpen(); }
// Makes isClosed() answer true while the File stays open. The later close() or destructor tests
// closed_ alone, so it still closes the File.
int FileBinaryOutputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}
CodePointString FileBinaryOutputPort::lastErrorMessage() { return file_->lastErrorMessage(); }

// Goes through the virtual putBytes, so a single byte on StandardErrorPort also flushes standard
// output first.
int FileBinaryOutputPort::putU8(uint8_t v) { return static_cast<int>(putBytes(&v, 1)); }

int64_t FileBinaryOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    if (count <= 0) return 0;
    // File::write loops over short writes, so a short total means a later
    // chunk failed: the bytes that went out are counted, the rest reported.
    const int64_t n = file_->write(data, count);
    // Must come before the escape, which does not return. With count 100 and n 60, position_ grows
    // by 60 and then the error escapes; a negative n leaves it alone.
    if (n > 0) position_ += n;
    if (n < count) escapeWithFileError(IoErrorWrite, file_);
    return n;
}

int64_t FileBinaryOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}

int64_t FileBinaryOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    return putBytes(bv->data() + start, count);
}

// StandardErrorPort -------------------------------------------------------------

StandardErrorPort::StandardErrorPort() : FileBinaryOutputPort(&standardErrorFile) {}

StandardErrorPort::~StandardErrorPort()
{
    // Runs before the base destructor, which closes the File only while closed_ is false.
    closed_ = true;  // the shared File stays open for everyone else
}

int StandardErrorPort::close()
{
    closed_ = true;
    return 0;
}

int64_t StandardErrorPort::putBytes(const uint8_t* data, int64_t count)
{
    // Does not escape, so a failing standard output cannot keep the error text from being written.
    flushStandardOutputPorts();
    return FileBinaryOutputPort::putBytes(data, count);
}

CodePointString StandardErrorPort::toString() { return ioTextFromAscii("standard-error-port"); }

// BufferedFileBinaryOutputPort --------------------------------------------------------

BufferedFileBinaryOutputPort::BufferedFileBinaryOutputPort(const CodePointString& path)
    : file_(makeFile()), name_(path), closed_(false), pseudoClosed_(false), buffer_(nullptr), index_(0),
      position_(0)
{
    file_->open(path, OpenWrite | OpenCreate | OpenTruncate);
    // Has to follow open(): init() asks the File whether it is open and what kind of file it is.
    init();
}

BufferedFileBinaryOutputPort::BufferedFileBinaryOutputPort(const CodePointString& path, int options)
    : file_(makeFile()), name_(path), closed_(false), pseudoClosed_(false), buffer_(nullptr), index_(0),
      position_(0)
{
    // Unlike the constructor above, this one adds no OpenTruncate; truncation happens only if
    // options asks for it.
    file_->open(path, options | OpenWrite | OpenCreate);
    init();
}

BufferedFileBinaryOutputPort::BufferedFileBinaryOutputPort(File* file)
    : file_(file), name_(ioTextFromAscii("<unknown file>")), closed_(false), pseudoClosed_(false),
      buffer_(nullptr), index_(0), position_(0)
{
    init();
}

void BufferedFileBinaryOutputPort::init()
{
    buffer_ = allocateBytes(FilePortBufferSize);
    // A port whose open failed never joins the exit list. Unlinking it later is harmless, since
    // unlinkFromExitFlush returns at once for a link that is not linked.
    if (file_->isOpen()) linkForExitFlush(exitLink_, this);
    struct stat st;
    // The handle is examined only once the File is known to be open. If fstat fails, the port
    // counts as not regular, and flushesAfterDisplay() answers true.
    regularFile_ = file_->isOpen() && fstat(file_->handle(), &st) == 0 && S_ISREG(st.st_mode);
}

BufferedFileBinaryOutputPort::~BufferedFileBinaryOutputPort()
{
    // Comes first and for closed ports too: the link is part of this object, so the list must not
    // point at it once the memory is reused.
    unlinkFromExitFlush(exitLink_);
    if (!closed_) {
        // Finalisation must not escape: a failed write is dropped here.
        flushWithoutEscape();
        closed_ = true;
        file_->close();
    }
}

Object BufferedFileBinaryOutputPort::position() { return positionObject(position_); }

bool BufferedFileBinaryOutputPort::flushWithoutEscape()
{
    int64_t written = 0;
    bool ok = true;
    if (index_ > 0) {
        // Short only on a failure (File::write loops over short writes).
        const int64_t w = file_->write(buffer_, index_);
        // A negative result leaves written at 0, so the whole buffer stays waiting.
        if (w > 0) written = w;
        ok = w == index_;
    }
    // Unwritten bytes stay waiting, in order, for a later flush.
    if (written > 0 && written < index_) memmove(buffer_, buffer_ + written, static_cast<size_t>(index_ - written));
    // With 8192 bytes waiting and 3000 written, the remaining 5192 have moved to the front, index_
    // becomes 5192 and the answer is false. Those ranges overlap, hence memmove.
    index_ -= written;
    return ok;
}

std::string BufferedFileBinaryOutputPort::exitFlushErrorText() { return exitFlushText(toString(), file_); }

void BufferedFileBinaryOutputPort::escapeWithWriteError() { escapeWithFileError(IoErrorWrite, file_); }

void BufferedFileBinaryOutputPort::flush()
{
    if (index_ > 0 && !flushWithoutEscape()) escapeWithWriteError();
}

int BufferedFileBinaryOutputPort::close()
{
    if (closed_) return 0;
    // The File is closed even when the final flush fails; the failure is
    // reported afterwards, with the text of the failed write.
    const bool ok = index_ == 0 || flushWithoutEscape();
    // The text is fetched before file_->close() below, which works on the same File and could
    // change its last error.
    Object message = ok ? Object() : makeStringFromCodePointString(file_->lastErrorMessage());
    closed_ = true;
    unlinkFromExitFlush(exitLink_);
    file_->close();
    // Last, because it does not return: by now the port is marked closed, off the exit list and
    // its File closed, so neither the destructor nor the exit flush tries the write again.
    if (!ok) escapeWithIoError(IoErrorWrite, message, EmptyList);
    return 0;
}

bool BufferedFileBinaryOutputPort::setPosition(int64_t offset)
{
    flush();  // waiting bytes land at the old place
    if (offset < 0 || file_->seek(offset, 0) != offset) return false;
    position_ = offset;
    return true;
}

CodePointString BufferedFileBinaryOutputPort::toString() { return portName("<binary-output-port ", name_); }
bool BufferedFileBinaryOutputPort::hasInvalidHandle() { return !file_->isOpen(); }
int BufferedFileBinaryOutputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}
CodePointString BufferedFileBinaryOutputPort::lastErrorMessage() { return file_->lastErrorMessage(); }

int BufferedFileBinaryOutputPort::putU8(uint8_t v)
{
    // The common case, room in the buffer, without the general copy; both
    // forms write out only when a byte arrives at a full buffer.
    if (index_ < FilePortBufferSize) {
        buffer_[index_++] = v;
        // This path bypasses putBytes, which otherwise advances position_, so the byte is counted
        // here.
        position_++;
        return 1;
    }
    return static_cast<int>(putBytes(&v, 1));
}

int64_t BufferedFileBinaryOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    const int64_t k = writeToBuffer(data, count);
    // Counts bytes accepted, not bytes in the file: 10000 bytes put into an empty port write out
    // 8192, leave 1808 waiting and advance position_ by 10000.
    position_ += k;
    return k;
}

int64_t BufferedFileBinaryOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}

int64_t BufferedFileBinaryOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    return putBytes(bv->data() + start, count);
}

int64_t LineBufferedFileBinaryOutputPort::writeToBuffer(const uint8_t* data, int64_t count)
{
    if (count <= 0) return 0;
    for (int64_t i = 0; i < count; i++) {
        // Tested before storing, so exactly 8192 bytes simply wait. flush() either empties the
        // buffer or escapes, so the store below always has room.
        if (index_ == FilePortBufferSize) flush();
        buffer_[index_++] = data[i];
    }
    return count;
}

int64_t BlockBufferedFileBinaryOutputPort::writeToBuffer(const uint8_t* data, int64_t count)
{
    if (count <= 0) return 0;
    int64_t done = 0;
    while (done < count) {
        const int64_t room = FilePortBufferSize - index_;
        const int64_t remaining = count - done;
        // Strictly less: a run that fits exactly takes the other branch and waits. With index_
        // 8000 and count 500, room is 192; these are copied and flushed, and the remaining 308
        // start the empty buffer.
        if (room < remaining) {
            memcpy(buffer_ + index_, data + done, static_cast<size_t>(room));
            index_ = FilePortBufferSize;
            done += room;
            flush();
        } else {
            memcpy(buffer_ + index_, data + done, static_cast<size_t>(remaining));
            index_ += remaining;
            done = count;
        }
    }
    return count;
}

// StandardOutputPort ---------------------------------------------------------------

namespace {

// The standard output ports alive (one for the current output port, one
// for standard-output-port): reachable anyway, so holding them here keeps
// nothing alive that would not be.
constexpr int MaxStandardOutputPorts = 8;
StandardOutputPort* standardOutputPorts[MaxStandardOutputPorts];
// Slots 0 up to this count hold live ports without gaps; the constructor appends and the
// destructor closes the hole.
int standardOutputPortCount = 0;

}  // namespace

void flushStandardOutputPorts()
{
    for (int i = 0; i < standardOutputPortCount; i++) standardOutputPorts[i]->flushWithoutEscape();
}

void beforeReading(File* file)
{
    if (file == &standardInputFile) flushStandardOutputPorts();
}

StandardOutputPort::StandardOutputPort() : LineBufferedFileBinaryOutputPort(&standardOutputFile), deferred_(false)
{
    struct stat st;
    // A port that finds the table full stays undeferred and is flushed after each display. So
    // every deferred port is in the table, where flushStandardOutputPorts can reach it.
    if (standardOutputPortCount < MaxStandardOutputPorts && fstat(file_->handle(), &st) == 0 &&
        (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode))) {
        deferred_ = true;
        standardOutputPorts[standardOutputPortCount++] = this;
    }
}

StandardOutputPort::~StandardOutputPort()
{
    for (int i = 0; i < standardOutputPortCount; i++) {
        if (standardOutputPorts[i] != this) continue;
        // The last entry fills the hole, so order is not kept: removing slot 0 of 3 moves slot 2
        // there and leaves 2. A port that was never deferred is not found and changes nothing.
        standardOutputPorts[i] = standardOutputPorts[--standardOutputPortCount];
        break;
    }
    unlinkFromExitFlush(exitLink_);
    // Done here because closed_, set next, makes the base destructor skip its own flush along with
    // the close.
    flushWithoutEscape();
    closed_ = true;  // the shared File stays open
}

int StandardOutputPort::close()
{
    // closed_ stays false and the port stays on the exit list, so bytes put after this still go
    // out at exit.
    flush();
    return 0;
}

CodePointString StandardOutputPort::toString() { return ioTextFromAscii("standard-out-port"); }

}  // namespace scheme
