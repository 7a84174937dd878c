// FilePorts: the binary ports over a File (platform/File.h), unbuffered and
// with 8192-byte buffers, and the standard ports on the process's standard
// streams.
//
//   BinaryInputPort        FileBinaryInputPort ── StandardInputPort
//                          BufferedFileBinaryInputPort
//   BinaryOutputPort       FileBinaryOutputPort ── StandardErrorPort
//                          BufferedFileBinaryOutputPort (abstract)
//                            ├── LineBufferedFileBinaryOutputPort ── StandardOutputPort
//                            └── BlockBufferedFileBinaryOutputPort
//   BinaryInputOutputPort  FileBinaryInputOutputPort
//                          BufferedFileBinaryInputOutputPort (abstract)
//                            ├── LineBufferedFileBinaryInputOutputPort
//                            └── BlockBufferedFileBinaryInputOutputPort
//
// Invariants and conventions:
// - A constructor never fails: a File that could not be opened shows through
//   hasInvalidHandle(), which the open builtins ask at once.
// - Reads at end of file do not move the position; readAll reads until a
//   read returns 0 and never trusts the file size (pipes, terminals and /proc
//   report none).
// - Failures: a failed read escapes with kind 2 (IoErrorRead) from getU8 and
//   lookaheadU8 and sets the error flag of the block reads; a failed write
//   escapes with kind 3 (IoErrorWrite), from unbuffered and buffered ports
//   alike, with the File's error text; bytes a buffered port could not write
//   stay waiting, in order. A write that makes no progress never spins.
//   Callers arm the port-error site (KELP_IO_ERROR_SITE) first.
// - close() closes the File once, also when its final flush fails (the
//   failure then escapes after the close). Destructors (collector
//   finalisation, at safe points) flush without escaping.
// - Every open buffered output or input/output port is on an exit list:
//   its waiting bytes reach the file when the process exits; a closed port
//   is never written again.
// - The standard ports never close descriptors 0-2: closing one marks the
//   port closed (standard output flushes first); the standard Files stay
//   usable by every other port on them.
#ifndef SCHEME_IO_FILEPORTS_H
#define SCHEME_IO_FILEPORTS_H

#include <cstdint>
#include <string>

#include "core/CodePointString.h"
#include "io/Port.h"

namespace scheme {

class File;

inline constexpr int64_t FilePortBufferSize = 8192;

// A new closed File in collector memory.
File* makeFile();

class FileBinaryInputPort : public BinaryInputPort, private FinalizedPort {
public:
    explicit FileBinaryInputPort(const CodePointString& path);  // flags 1
    explicit FileBinaryInputPort(File* file);                   // "<unknown file>"
    ~FileBinaryInputPort() override;

    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    Object position() override;
    int close() override;
    bool isClosed() override { return closed_ || pseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override;
    CodePointString sourceName() override { return name_; }

    bool hasInvalidHandle() override;
    int pseudoClose() override;
    File* getFile() override { return file_; }
    CodePointString lastErrorMessage() override;

    int getU8() override;
    int lookaheadU8() override;
    int64_t readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured) override;
    // The byte looked at, or else what one read brings (up to 8192 bytes).
    int64_t readSome(uint8_t** buf, bool& isErrorOccured) override;
    int64_t readAll(uint8_t** buf, bool& isErrorOccured) override;

protected:
    File* file_;
    CodePointString name_;
    bool closed_;
    bool pseudoClosed_;
    int lookahead_;  // -1, or a byte read and not yet consumed
    int64_t position_;
};

class BufferedFileBinaryInputPort : public BinaryInputPort, private FinalizedPort {
public:
    explicit BufferedFileBinaryInputPort(const CodePointString& path);
    explicit BufferedFileBinaryInputPort(const char* path);  // narrow text, UTF-8 decoded for the name
    explicit BufferedFileBinaryInputPort(File* file);        // "<unknown file>"
    ~BufferedFileBinaryInputPort() override;

    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    Object position() override;
    int close() override;
    bool isClosed() override { return closed_ || pseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override;
    CodePointString sourceName() override { return name_; }

    bool hasInvalidHandle() override;
    int pseudoClose() override;
    File* getFile() override { return file_; }
    CodePointString lastErrorMessage() override;

    int getU8() override;
    int lookaheadU8() override;
    int takeBufferedU8(bool peek) override
    {
        if (index_ >= size_) return -1;
        if (peek) return buffer_[index_];
        position_++;
        return buffer_[index_++];
    }
    int64_t readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured) override;
    int64_t readSome(uint8_t** buf, bool& isErrorOccured) override;
    int64_t readAll(uint8_t** buf, bool& isErrorOccured) override;

protected:
    // Fills the empty buffer; false on a read failure with nothing read.
    // From anything but a regular file one read is made: a pipe or terminal
    // is never waited on for more than it has delivered.
    bool fill();
    // Up to k bytes into dst; short only at end of file or on failure.
    int64_t take(uint8_t* dst, int64_t k, bool& isErrorOccured);

    File* file_;
    CodePointString name_;
    bool closed_;
    bool pseudoClosed_;
    uint8_t* buffer_;
    int64_t size_;   // bytes the last fill brought
    int64_t index_;  // next byte to deliver; buffer_[index_ .. size_) are the file's next bytes
    int64_t position_;
};

// Buffered: what one read of a terminal or pipe brings is kept for the next
// reads, and no read waits for more than the caller needs.
class StandardInputPort : public BufferedFileBinaryInputPort {
public:
    StandardInputPort();  // on standardInputFile
    ~StandardInputPort() override;

    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    bool setPosition(int64_t) override { return false; }
    int close() override;  // marks the port closed only
    CodePointString toString() override;
    CodePointString sourceName() override { return toString(); }
};

class FileBinaryOutputPort : public BinaryOutputPort, private FinalizedPort {
public:
    FileBinaryOutputPort(const CodePointString& path, int options);  // flags options | 19
    explicit FileBinaryOutputPort(File* file);                       // "<unknown file>"
    ~FileBinaryOutputPort() override;

    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    Object position() override;
    int close() override;
    bool isClosed() override { return closed_ || pseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override;

    bool hasInvalidHandle() override;
    int pseudoClose() override;
    File* getFile() override { return file_; }
    CodePointString lastErrorMessage() override;

    int putU8(uint8_t v) override;
    // One File::write; a failure escapes with kind 3.
    int64_t putBytes(const uint8_t* data, int64_t count) override;
    int64_t putByteVector(ByteVector* bv, int64_t start) override;
    int64_t putByteVectorRange(ByteVector* bv, int64_t start, int64_t count) override;
    void flush() override {}

protected:
    File* file_;
    CodePointString name_;
    bool closed_;
    bool pseudoClosed_;
    int64_t position_;
};

class StandardErrorPort : public FileBinaryOutputPort {
public:
    StandardErrorPort();  // on standardErrorFile
    ~StandardErrorPort() override;

    // Standard output's waiting bytes go first, so the two keep their order.
    int64_t putBytes(const uint8_t* data, int64_t count) override;

    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    bool setPosition(int64_t) override { return false; }
    int close() override;  // marks the port closed only
    CodePointString toString() override;
};

// The exit list (FilePortExitList.cpp). Its links are hidden from the
// collector, so being on the list keeps no port alive; a port leaves it in
// close() and in its destructor.
class ExitFlushable {
public:
    // Flushes without escaping; false on a failure.
    virtual bool flushWithoutEscape() = 0;
    // The text of the failure, after flushWithoutEscape answered false.
    virtual std::string exitFlushErrorText() = 0;
};
struct ExitFlushLink {
    uintptr_t hiddenPrevious = 0;
    uintptr_t hiddenNext = 0;
    uintptr_t hiddenOwner = 0;
    bool linked = false;
};
void linkForExitFlush(ExitFlushLink& link, ExitFlushable* owner);
void unlinkFromExitFlush(ExitFlushLink& link);

class BufferedFileBinaryOutputPort : public BinaryOutputPort, public ExitFlushable, private FinalizedPort {
public:
    // Flags 50: an existing file is truncated, so no stale tail survives a
    // shorter rewrite (the port behind open-output-file).
    explicit BufferedFileBinaryOutputPort(const CodePointString& path);
    BufferedFileBinaryOutputPort(const CodePointString& path, int options);  // flags options | 18
    explicit BufferedFileBinaryOutputPort(File* file);                       // "<unknown file>"
    ~BufferedFileBinaryOutputPort() override;

    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    // Counts the bytes still waiting.
    Object position() override;
    int close() override;
    bool isClosed() override { return closed_ || pseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override;

    bool hasInvalidHandle() override;
    int pseudoClose() override;
    File* getFile() override { return file_; }
    CodePointString lastErrorMessage() override;

    int putU8(uint8_t v) override;
    int64_t putBytes(const uint8_t* data, int64_t count) override;
    int64_t putByteVector(ByteVector* bv, int64_t start) override;
    int64_t putByteVectorRange(ByteVector* bv, int64_t start, int64_t count) override;
    // Writes every waiting byte; a failure escapes with kind 3, the unwritten
    // bytes still waiting.
    void flush() override;
    bool flushesAfterDisplay() override { return !regularFile_; }
    bool putBufferedU8(uint8_t v) override
    {
        if (index_ >= FilePortBufferSize) return false;
        buffer_[index_++] = v;
        position_++;
        return true;
    }

    virtual int64_t writeToBuffer(const uint8_t* data, int64_t count) = 0;

    // The flush without the escape: false on a failure, whose text is then
    // in the File's lastErrorMessage.
    bool flushWithoutEscape() override;
    std::string exitFlushErrorText() override;
    int64_t waitingBytes() const { return index_; }

protected:
    void init();
    [[noreturn]] void escapeWithWriteError();

    File* file_;
    CodePointString name_;
    bool closed_;
    bool pseudoClosed_;
    uint8_t* buffer_;
    int64_t index_;  // bytes waiting: buffer_[0 .. index_)
    int64_t position_;
    bool regularFile_ = false;  // learnt once, when the port is made
    ExitFlushLink exitLink_;
};

class LineBufferedFileBinaryOutputPort : public BufferedFileBinaryOutputPort {
public:
    using BufferedFileBinaryOutputPort::BufferedFileBinaryOutputPort;
    int bufferMode() override { return 1; }
    // Byte by byte; the buffer is written out only when full and another byte
    // comes (a linefeed gets no special treatment), or on flush.
    int64_t writeToBuffer(const uint8_t* data, int64_t count) override;
};

class BlockBufferedFileBinaryOutputPort : public BufferedFileBinaryOutputPort {
public:
    using BufferedFileBinaryOutputPort::BufferedFileBinaryOutputPort;
    int bufferMode() override { return 2; }
    // Run by run; a buffer that becomes exactly full waits for the next put.
    int64_t writeToBuffer(const uint8_t* data, int64_t count) override;
};

class StandardOutputPort : public LineBufferedFileBinaryOutputPort {
public:
    StandardOutputPort();  // on standardOutputFile, with a buffer of its own
    ~StandardOutputPort() override;

    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    bool setPosition(int64_t) override { return false; }
    // Flushes only: the port stays open and usable.
    int close() override;
    CodePointString toString() override;
    // At each display on a terminal or another device; on a pipe or a
    // regular file the bytes wait, and go out when the buffer fills, before
    // the process reads standard input or writes to standard error
    // (flushStandardOutputPorts), on flush and at exit.
    bool flushesAfterDisplay() override { return !deferred_; }

private:
    bool deferred_;
};

// Writes out what every standard output port holds, without escaping (a
// failure leaves the bytes waiting for the next flush, or exit to report).
void flushStandardOutputPorts();
// Before a read of standardInputFile may wait: output shows first.
void beforeReading(File* file);

class FileBinaryInputOutputPort : public BinaryInputOutputPort, private FinalizedPort {
public:
    FileBinaryInputOutputPort(const CodePointString& path, int options);  // flags options | 19
    ~FileBinaryInputOutputPort() override;

    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    // The File's own position.
    Object position() override;
    int close() override;
    bool isClosed() override { return closed_ || pseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override;
    CodePointString sourceName() override { return name_; }

    bool hasInvalidHandle() override;
    int pseudoClose() override;
    File* getFile() override { return file_; }
    CodePointString lastErrorMessage() override;

    int getU8() override;
    int lookaheadU8() override;
    int64_t readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured) override;
    // The same as readAll.
    int64_t readSome(uint8_t** buf, bool& isErrorOccured) override;
    int64_t readAll(uint8_t** buf, bool& isErrorOccured) override;

    int putU8(uint8_t v) override;
    int64_t putBytes(const uint8_t* data, int64_t count) override;
    int64_t putByteVector(ByteVector* bv, int64_t start) override;
    int64_t putByteVectorRange(ByteVector* bv, int64_t start, int64_t count) override;
    void flush() override {}

private:
    File* file_;
    CodePointString name_;
    bool closed_;
    bool pseudoClosed_;
};

// One 8192-byte buffer shared by reading and writing, as a window on the
// file: buffer_[0] belongs at file offset W = position_ - index_.
// buffer_[index_ .. size_) are file bytes not yet read through the port;
// buffer_[0 .. index_) holds everything put into the window (dirty_), maybe
// mixed with bytes read. A write-out puts buffer_[0 .. index_) back at W and
// empties the window; a position change writes out or drops it.
class BufferedFileBinaryInputOutputPort : public BinaryInputOutputPort, public ExitFlushable, private FinalizedPort {
public:
    BufferedFileBinaryInputOutputPort(const CodePointString& path, int options);  // flags options | 19
    ~BufferedFileBinaryInputOutputPort() override;

    bool hasPortPosition() override { return true; }
    bool hasSetPortPosition() override { return true; }
    Object position() override;
    int close() override;
    bool isClosed() override { return closed_ || pseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override;
    CodePointString sourceName() override { return name_; }

    bool hasInvalidHandle() override;
    int pseudoClose() override;
    File* getFile() override { return file_; }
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
    void flush() override;

    virtual int64_t writeToBuffer(const uint8_t* data, int64_t count) = 0;

    bool flushWithoutEscape() override;
    std::string exitFlushErrorText() override;

protected:
    // Puts the window back at its place; false on a write failure.
    bool writeOut();
    void writeOutOrEscape();
    void dropWindow() { size_ = index_ = 0; }
    bool fill(bool& failed);
    int64_t take(uint8_t* dst, int64_t k, bool& isErrorOccured);

    File* file_;
    CodePointString name_;
    uint8_t* buffer_;
    bool dirty_;
    int64_t position_;
    bool closed_;
    bool pseudoClosed_;
    int64_t size_;
    int64_t index_;
    ExitFlushLink exitLink_;
};

class LineBufferedFileBinaryInputOutputPort : public BufferedFileBinaryInputOutputPort {
public:
    using BufferedFileBinaryInputOutputPort::BufferedFileBinaryInputOutputPort;
    int bufferMode() override { return 1; }
    // Writes out after every linefeed.
    int64_t writeToBuffer(const uint8_t* data, int64_t count) override;
};

class BlockBufferedFileBinaryInputOutputPort : public BufferedFileBinaryInputOutputPort {
public:
    using BufferedFileBinaryInputOutputPort::BufferedFileBinaryInputOutputPort;
    int bufferMode() override { return 2; }
    int64_t writeToBuffer(const uint8_t* data, int64_t count) override;
};

// Flushes every open buffered output and input/output file port without
// escaping; false when one failed (firstError, when given, gets the text of
// the first failure). The exit paths call it to learn whether output was
// lost; it also runs from the exit list (atexit, registered by the first
// such port) for exits that take no exit path.
bool flushOpenFilePortsForExit(std::string* firstError = nullptr);
void flushOpenFilePortsAtExit();

}  // namespace scheme

#endif  // SCHEME_IO_FILEPORTS_H
