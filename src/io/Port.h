// Port: the abstract classes every port of the system derives from.
//
//   Port (finalised by the collector only when it holds a system resource)
//   ├── virtual BinaryPort
//   │     ├── virtual BinaryInputPort ─────┐
//   │     └── virtual BinaryOutputPort ────┴── BinaryInputOutputPort
//   │            (also virtual OutputPort)
//   ├── virtual OutputPort
//   │     └── TextualOutputPort ───────────┐
//   └── virtual TextualInputPort ──────────┴── TextualInputOutputPort
//
// Port is a virtual base on every path, so an object holds exactly one Port
// and an input/output port has one closed state shared by both sides.
//
// Heap kinds: a port cell holds a pointer of the class of its kind
//   43 TextualInputPort   55 TextualOutputPort   59 BinaryInputPort
//   63 BinaryOutputPort  139 BinaryInputOutputPort 143 TextualInputOutputPort
// and code that needs another interface of the same object converts the
// pointer (dynamic_cast or an implicit upcast).
//
// Invariants and conventions:
// - Ports are allocated with `new` from the collector (class gc) and wrapped
//   in cells by the makers. Only a port that holds a system resource (a file
//   or a socket: class FinalizedPort) registers a finaliser; memory and
//   custom ports are reclaimed as plain collector memory. Finalisable objects
//   make the collector collect rather than grow the heap, so a program making
//   many string ports would slow down as its live data grows; and a
//   finalisable port that its own Scheme procedures reach again (a
//   continuation captured inside read! holds the port) would form a
//   finalisation cycle, which the collector never frees. A port built with
//   automatic storage (a temporary inside a conversion routine) never
//   registers one.
// - Ports do not refuse work once closed; the builtins check isClosed().
// - Byte and character reads return -1 at end of input; bulk reads return a
//   count, 0 meaning end of input; setPosition answers false for a refused
//   position.
// - Errors deep inside a port or codec leave through escapeWithIoError to the
//   innermost armed IoErrorSite (core/Raise.h); callers of such operations
//   arm one first.
// - Finalisation runs only at safe points: the collector is put into
//   finalise-on-demand mode and runPendingPortFinalizers() is called by the
//   run loop between instructions, never inside a port operation. A port
//   destructor never long-jumps and never calls Scheme code.
#ifndef SCHEME_IO_PORT_H
#define SCHEME_IO_PORT_H

#include <gc/gc_cpp.h>

#include "core/Object.h"
#include "io/IoText.h"

namespace scheme {

class Transcoder;
class Scanner;
class NumberScanner;
class File;

// Puts the collector into finalise-on-demand mode (for every finaliser in
// the process, not only ports'). The first port made calls it; calling it
// again does nothing.
void initPortFinalization();
// Runs the finalisers the collector has queued. Safe points only: the run
// loop between instructions, or a test after a forced collection. Returns
// the number of finalisers run; cheap when none is queued.
int runPendingPortFinalizers();
// Set by the collector when finalisers wait to run; the run loop tests it at
// its safe points and then calls runPendingPortFinalizers().
extern bool portFinalizersPending;

class Port : public gc {
public:
    Port();
    virtual ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    virtual bool hasPortPosition() = 0;
    virtual bool hasSetPortPosition() = 0;
    // Exact integer (Fixnum, or Bignum beyond 30 bits), or UnspecifiedValue.
    virtual Object position() = 0;
    // Marks the port closed and lets go of what it stands for; returns 0.
    virtual int close() = 0;
    virtual bool isClosed() = 0;
    virtual bool setPosition(int64_t offset) = 0;
    // The printed name of the port.
    virtual CodePointString toString() = 0;
    // What source information names as the origin of data read from the
    // port: a file port's file name (through a transcoded port too), else
    // the printed name.
    virtual CodePointString sourceName() { return toString(); }

protected:
    // Has the collector run this port's destructor when the port becomes
    // unreachable; does nothing for automatic storage or when done already.
    void registerFinalizer();

private:
    void dropFinalizer();
    bool finalizerRegistered_;
};

// A port over a file or socket: finalised, so an unreachable port still
// closes its descriptor and writes its buffered output.
class FinalizedPort : public virtual Port {
protected:
    FinalizedPort() { registerFinalizer(); }
};

class BinaryPort : public virtual Port {
public:
    // True when opening the underlying file failed or the socket is not open.
    virtual bool hasInvalidHandle() = 0;
    // isClosed() becomes true while the port keeps working for whoever still
    // holds it (transcoded-port applies it to the port it wraps).
    virtual int pseudoClose() = 0;
    // The File of a file port, null for every other port.
    virtual File* getFile() = 0;
    // Text of the last OS error; empty for memory and custom ports.
    virtual CodePointString lastErrorMessage() = 0;
};

class OutputPort : public virtual Port {
public:
    // 0 none, 1 line, 2 block.
    virtual int bufferMode() { return 0; }
};

class BinaryInputPort : public virtual BinaryPort {
public:
    // Next byte 0-255 (consumed / left in place), -1 at end of input.
    virtual int getU8() = 0;
    virtual int lookaheadU8() = 0;
    // Up to count bytes into buf; the count placed, 0 at end of input.
    virtual int64_t readBytes(uint8_t* buf, int64_t count, bool& isErrorOccured) = 0;
    // At least one byte when any is available / everything up to the end,
    // into a new pointer-free collector block stored through buf.
    virtual int64_t readSome(uint8_t** buf, bool& isErrorOccured) = 0;
    virtual int64_t readAll(uint8_t** buf, bool& isErrorOccured) = 0;
    // A byte already in the port's memory, taken (or, with peek, left in
    // place) as getU8 / lookaheadU8 would: no read, no error. -1 when none
    // is at hand this way; the caller then takes the general path.
    virtual int takeBufferedU8(bool peek) { return -1; }
};

class BinaryOutputPort : public virtual BinaryPort, public virtual OutputPort {
public:
    // Return the count written.
    virtual int putU8(uint8_t v) = 0;
    virtual int64_t putBytes(const uint8_t* data, int64_t count) = 0;
    virtual int64_t putByteVector(ByteVector* bv, int64_t start) = 0;
    virtual int64_t putByteVectorRange(ByteVector* bv, int64_t start, int64_t count) = 0;
    virtual void flush() = 0;
    // Whether display writes the port out after each call. A buffered port
    // on a regular file answers false: nobody waits there for each piece, so
    // its bytes go out when the buffer fills, on flush, close, or at exit.
    virtual bool flushesAfterDisplay() { return true; }
    // Puts v when the port has room for it in memory, so that nothing is
    // written and nothing can fail; false, with nothing changed, otherwise.
    virtual bool putBufferedU8(uint8_t v) { return false; }
};

class BinaryInputOutputPort : public BinaryInputPort, public BinaryOutputPort {};

// Characters in, with the services every textual input port shares
// (TextualInputPort.cpp). A concrete class supplies getChar, lineNumber,
// unGetChar and transcoder (and the Port operations).
class TextualInputPort : public virtual Port {
public:
    TextualInputPort();

    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    bool setPosition(int64_t offset) override { return false; }

    // Next character, -1 at end of input; line ends are folded and lines
    // counted by the concrete port.
    virtual CodePoint getChar() = 0;
    // Line of the reading position, 1 before anything is read; a linefeed
    // given back is no longer counted.
    virtual int lineNumber() = 0;
    // Gives back a character that was read (last in, first out); -1 ignored.
    virtual void unGetChar(CodePoint c) = 0;
    virtual Transcoder* transcoder() = 0;

    virtual CodePointString getString(int n);
    virtual CodePointString getStringAll();
    virtual CodePoint lookaheadChar();
    // The next character as getChar (or, with peek, lookaheadChar) would
    // give it, when the port has it at hand without a read that could fail,
    // a codec decision or line-end folding; -2 otherwise (then the caller
    // takes the general path). No state changes on -2; a closed port always
    // answers -2, so the caller may try this before its checks.
    virtual CodePoint quickChar(bool peek) { return -2; }
    // The next line as a new String (the linefeed dropped), or EofObject.
    virtual Object getLine();
    // The datum reader's last error message; EmptyList until one is stored.
    virtual void setError(Object e) { error_ = e; }
    virtual Object error() { return error_; }
    // One datum through the reader (readDatum); errorOccured is set on a
    // syntax error, the reader having stored its message with setError.
    virtual Object getDatum(bool& errorOccured);
    // The reader's per-port state, made on first use by the reader's own
    // makers (makeScanner / makeNumberScanner) and kept as long as the port.
    virtual Scanner* scanner();
    virtual NumberScanner* numberScanner();

private:
    Object error_;
    Scanner* scanner_;
    NumberScanner* numberScanner_;
};

// Characters out, with the printer and format in the base class
// (Printer.cpp, Format.cpp). A concrete class supplies putChar, flush and
// transcoder (and the Port operations).
class TextualOutputPort : public OutputPort {
public:
    TextualOutputPort();

    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    bool setPosition(int64_t offset) override { return false; }

    virtual void putChar(CodePoint c) = 0;
    virtual void flush() = 0;
    virtual Transcoder* transcoder() = 0;
    // As BinaryOutputPort::flushesAfterDisplay, for the bytes under it.
    virtual bool flushesAfterDisplay() { return true; }
    // Puts c as putChar would when that can neither write nor fail (room in
    // memory, no codec decision); false, with nothing changed, otherwise.
    // The caller has checked that the port is open.
    virtual bool quickPutChar(CodePoint c) { return false; }
    // False for a port whose output can never fail (nothing to arm for).
    virtual bool outputCanFail() { return true; }

    void putString(String* s);
    void putString(const CodePointString& s);
    void putString(const char* s);

    // The external representation (write) or the display form of obj. inList
    // changes no output; it is handed on to a record's type name only.
    virtual void write(Object obj, bool inList = false);
    virtual void display(Object obj, bool inList = false);
    // Prints a single pair (kept for completeness; the printer uses write).
    virtual void writePair(Object pair, bool inList = false);
    // Writes the template with ~a ~A ~d ~D ~s ~S ~% ~~ directives over the
    // argument list, then flushes. Too few arguments: stops at the directive,
    // no flush, and sets the error state below.
    virtual void format(const CodePointString& fmt, Object args);

    // The error state of the latest format call on this port.
    bool hasError() const { return isErrorOccured_; }
    Object errorMessage() const { return errorMessage_; }
    Object irritants() const { return irritants_; }

protected:
    friend class FormatEngine;
    bool isErrorOccured_;
    Object errorMessage_;
    Object irritants_;
};

// Both textual sides over one Port. The position operations are answered
// once here, for both sides.
class TextualInputOutputPort : public TextualOutputPort, public TextualInputPort {
public:
    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    bool setPosition(int64_t offset) override { return false; }
};

// The datum reader's entry point and per-port state makers, defined by the
// reader (reader/Reader.h, reader/Scanner.h).
Object readDatum(TextualInputPort* port, bool* errorOccured);
Scanner* makeScanner();
NumberScanner* makeNumberScanner();

}  // namespace scheme

#endif  // SCHEME_IO_PORT_H
