// CustomPorts: the six R6RS custom ports, whose data come from and go to
// Scheme procedures, called from native code through the VM's nested calls
// (VM::callWith0/1/3).
//
// Each port keeps its procedures (read!, write!, get-position,
// set-position!, close; the last three may be #f) and only the buffering
// that lookahead needs: a push-back text for textual input, one held byte
// for binary input. Output is not buffered.
//
// Invariants:
// - read! and write! always receive a fresh string or bytevector, never a
//   view of the caller's memory, so a procedure that keeps or changes it
//   harms nobody.
// - Input asks read! for as many units as the caller wants (at most 4096 a
//   call): get-string-n, get-string-all and the bulk binary reads make one
//   call per chunk, a single character or byte one call for one unit.
// - Results are checked: read! must answer an exact integer from 0 to the
//   count asked, and a binary port's get-position an exact integer, else
//   the operation escapes with IoErrorAssertion (an &assertion of the
//   builtin), so a broken read! can never make a reader loop.
// - Output: a write! that reports fewer units than asked is called again
//   for the rest; a result that is not an exact integer from 1 to the count
//   asked escapes with kind 3 (IoErrorWrite), so a broken procedure can
//   neither lose data nor spin.
// - The close procedure runs once, on the first close(); destructors call
//   no Scheme code.
// - An error raised inside a procedure takes the VM's own paths; the port
//   keeps the state it had when the call began.
#ifndef SCHEME_IO_CUSTOMPORTS_H
#define SCHEME_IO_CUSTOMPORTS_H

#include "core/CodePointString.h"
#include "io/Port.h"

namespace scheme {

class VM;

// What all six classes share: the VM, the id and the procedures.
class CustomPortProcedures {
public:
    CustomPortProcedures(VM* vm, const CodePointString& id, Object read, Object write, Object getPosition,
                         Object setPosition, Object close);

    bool hasPortPosition() const { return getPosition_ != FalseValue; }
    bool hasSetPortPosition() const { return setPosition_ != FalseValue; }
    // get-position's result (UnspecifiedValue without one), minus
    // `buffered` when it is a fixnum; binary ports check it is an exact
    // integer.
    Object position(int64_t buffered, bool isBinary);
    // Calls set-position!; false without one.
    bool setPosition(int64_t offset);
    // Calls close the first time only.
    void close();
    bool isClosed() const { return closed_; }
    CodePointString name(const char* prefix) const;

    // read! on a fresh string or bytevector of count units (count >= 1):
    // the units delivered, none at the end of input.
    CodePointString readChars(int64_t count);
    int64_t readBytes(uint8_t* dst, int64_t count);
    // The same for one unit: the unit, or -1 at the end.
    CodePoint readChar();
    int readByte();
    // write! on a fresh one-character string, which must answer 1.
    void writeChar(CodePoint c);
    // write! over a fresh copy of bytes[start .. start + count) (given as the
    // whole copied vector with that start and count), until all are taken.
    int64_t writeBytes(const uint8_t* data, int64_t length, int64_t start, int64_t count);

    VM* vm() const { return vm_; }

private:
    VM* vm_;
    CodePointString id_;
    Object read_;
    Object write_;
    Object getPosition_;
    Object setPosition_;
    Object close_;
    bool closed_;
};

class CustomTextualInputPort : public TextualInputPort {
public:
    CustomTextualInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition, Object setPosition,
                           Object close);

    bool hasPortPosition() override { return procedures_.hasPortPosition(); }
    bool hasSetPortPosition() override { return procedures_.hasSetPortPosition(); }
    Object position() override { return procedures_.position(static_cast<int64_t>(pushBack_.size()), false); }
    int close() override;
    bool isClosed() override { return procedures_.isClosed(); }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override { return procedures_.name("<custom-textual-input-port "); }

    CodePoint getChar() override;
    CodePointString getString(int n) override;
    CodePointString getStringAll() override;
    int lineNumber() override { return line_; }
    void unGetChar(CodePoint c) override;
    Transcoder* transcoder() override;

private:
    CustomPortProcedures procedures_;
    CodePointString pushBack_;  // a stack: the last character is read first
    int line_;
};

class CustomTextualOutputPort : public TextualOutputPort {
public:
    CustomTextualOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition, Object setPosition,
                            Object close);

    bool hasPortPosition() override { return procedures_.hasPortPosition(); }
    bool hasSetPortPosition() override { return procedures_.hasSetPortPosition(); }
    Object position() override { return procedures_.position(0, false); }
    int close() override;
    bool isClosed() override { return procedures_.isClosed(); }
    bool setPosition(int64_t offset) override { return procedures_.setPosition(offset); }
    CodePointString toString() override { return procedures_.name("<custom-textual-output-port "); }

    void putChar(CodePoint c) override { procedures_.writeChar(c); }
    void flush() override {}
    Transcoder* transcoder() override;

private:
    CustomPortProcedures procedures_;
};

class CustomTextualInputOutputPort : public TextualInputOutputPort {
public:
    CustomTextualInputOutputPort(VM* vm, const CodePointString& id, Object read, Object write, Object getPosition,
                                 Object setPosition, Object close);

    bool hasPortPosition() override { return procedures_.hasPortPosition(); }
    bool hasSetPortPosition() override { return procedures_.hasSetPortPosition(); }
    Object position() override { return procedures_.position(static_cast<int64_t>(pushBack_.size()), false); }
    int close() override;
    bool isClosed() override { return procedures_.isClosed(); }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override { return procedures_.name("<custom-textual-input/output-port "); }

    CodePoint getChar() override;
    CodePointString getString(int n) override;
    CodePointString getStringAll() override;
    int lineNumber() override { return line_; }
    void unGetChar(CodePoint c) override;
    Transcoder* transcoder() override;
    void putChar(CodePoint c) override { procedures_.writeChar(c); }
    void flush() override {}

private:
    CustomPortProcedures procedures_;
    CodePointString pushBack_;
    int line_;
};

class CustomBinaryInputPort : public BinaryInputPort {
public:
    CustomBinaryInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition, Object setPosition,
                          Object close);

    bool hasPortPosition() override { return procedures_.hasPortPosition(); }
    bool hasSetPortPosition() override { return procedures_.hasSetPortPosition(); }
    Object position() override { return procedures_.position(held_ != -1 ? 1 : 0, true); }
    int close() override;
    bool isClosed() override { return procedures_.isClosed() || pseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override { return procedures_.name("<custom-input-port "); }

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
    CustomPortProcedures procedures_;
    bool pseudoClosed_;
    int held_;
};

class CustomBinaryOutputPort : public BinaryOutputPort {
public:
    CustomBinaryOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition, Object setPosition,
                           Object close);

    bool hasPortPosition() override { return procedures_.hasPortPosition(); }
    bool hasSetPortPosition() override { return procedures_.hasSetPortPosition(); }
    Object position() override { return procedures_.position(0, true); }
    int close() override;
    bool isClosed() override { return procedures_.isClosed() || pseudoClosed_; }
    bool setPosition(int64_t offset) override { return procedures_.setPosition(offset); }
    CodePointString toString() override { return procedures_.name("<custom-output-port "); }

    bool hasInvalidHandle() override { return false; }
    int pseudoClose() override;
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override { return CodePointString(); }

    int putU8(uint8_t v) override;
    int64_t putBytes(const uint8_t* data, int64_t count) override;
    int64_t putByteVector(ByteVector* bv, int64_t start) override;
    int64_t putByteVectorRange(ByteVector* bv, int64_t start, int64_t count) override;
    void flush() override {}

private:
    CustomPortProcedures procedures_;
    bool pseudoClosed_;
};

class CustomBinaryInputOutputPort : public BinaryInputOutputPort {
public:
    CustomBinaryInputOutputPort(VM* vm, const CodePointString& id, Object read, Object write, Object getPosition,
                                Object setPosition, Object close);

    bool hasPortPosition() override { return procedures_.hasPortPosition(); }
    bool hasSetPortPosition() override { return procedures_.hasSetPortPosition(); }
    Object position() override { return procedures_.position(held_ != -1 ? 1 : 0, true); }
    int close() override;
    bool isClosed() override { return procedures_.isClosed() || pseudoClosed_; }
    bool setPosition(int64_t offset) override;
    CodePointString toString() override { return procedures_.name("<custom-input/output-port "); }

    bool hasInvalidHandle() override { return false; }
    int pseudoClose() override;
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override { return CodePointString(); }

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

private:
    CustomPortProcedures procedures_;
    bool pseudoClosed_;
    int held_;
};

// The makers behind the make-custom-... builtins, cells of kinds 43, 55,
// 143, 59, 63 and 139. Arguments are not checked here.
Object makeCustomTextualInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition,
                                  Object setPosition, Object close);
Object makeCustomTextualOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition,
                                   Object setPosition, Object close);
Object makeCustomTextualInputOutputPort(VM* vm, const CodePointString& id, Object read, Object write,
                                        Object getPosition, Object setPosition, Object close);
Object makeCustomBinaryInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition,
                                 Object setPosition, Object close);
Object makeCustomBinaryOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition,
                                  Object setPosition, Object close);
Object makeCustomBinaryInputOutputPort(VM* vm, const CodePointString& id, Object read, Object write,
                                       Object getPosition, Object setPosition, Object close);

}  // namespace scheme

#endif  // SCHEME_IO_CUSTOMPORTS_H
