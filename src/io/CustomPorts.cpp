#include "io/CustomPorts.h"

#include <cstring>

#include <gc/gc.h>

#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/VM.h"
#include "io/IoText.h"
#include "io/PortMakers.h"
#include "io/Transcoder.h"
#include "numeric/Number.h"

namespace scheme {

namespace {

uint8_t* allocateBytes(int64_t n) { return static_cast<uint8_t*>(GC_malloc_atomic(static_cast<size_t>(n > 0 ? n : 1))); }

Object freshByteVector(const uint8_t* data, int64_t length)
{
    Object bv = makeByteVector(static_cast<size_t>(length));
    if (length > 0) memcpy(bv.toByteVector()->data(), data, static_cast<size_t>(length));
    return bv;
}

[[noreturn]] void escapeWithBadWriteCount(Object result)
{
    Object message = makeStringFromCString("custom port write! must return the number of bytes written");
    escapeWithIoError(IoErrorWrite, message, makeList1(result));
}

bool isEndOfInput(Object readResult) { return readResult.isFixnum() && readResult.toFixnum() == 0; }

}  // namespace

// CustomPortProcedures -----------------------------------------------------------

CustomPortProcedures::CustomPortProcedures(VM* vm, const CodePointString& id, Object read, Object write,
                                           Object getPosition, Object setPosition, Object close)
    : vm_(vm), id_(id), read_(read), write_(write), getPosition_(getPosition), setPosition_(setPosition),
      close_(close), closed_(false)
{
}

Object CustomPortProcedures::position(int64_t buffered)
{
    if (getPosition_ == FalseValue) return UnspecifiedValue;
    Object p = vm_->callWith0(getPosition_);
    if (p.isFixnum() && buffered != 0) return makeIntegerFromInt64(p.toFixnum() - buffered);
    return p;
}

bool CustomPortProcedures::setPosition(int64_t offset)
{
    if (setPosition_ == FalseValue) return false;
    vm_->callWith1(setPosition_, makeIntegerFromInt64(offset));
    return true;
}

void CustomPortProcedures::close()
{
    if (closed_) return;
    // Marked first: a close procedure that closes the port again, or
    // raises, never runs twice.
    closed_ = true;
    if (close_ != FalseValue) vm_->callWith0(close_);
}

CodePointString CustomPortProcedures::name(const char* prefix) const
{
    CodePointString s = ioTextFromAscii(prefix);
    s.append(id_);
    s.push_back('>');
    return s;
}

CodePoint CustomPortProcedures::readChar()
{
    Object s = makeStringFilled(1, ' ');
    Object r = vm_->callWith3(read_, s, Object::makeFixnum(0), Object::makeFixnum(1));
    if (isEndOfInput(r)) return -1;
    const CodePointString& text = s.toString()->data();
    return text.empty() ? ' ' : text[0];
}

int CustomPortProcedures::readByte()
{
    Object bv = makeByteVectorFilled(1, 0);
    Object r = vm_->callWith3(read_, bv, Object::makeFixnum(0), Object::makeFixnum(1));
    if (isEndOfInput(r)) return -1;
    return bv.toByteVector()->data()[0];
}

void CustomPortProcedures::writeChar(CodePoint c)
{
    Object s = makeStringFilled(1, c);
    vm_->callWith3(write_, s, Object::makeFixnum(0), Object::makeFixnum(1));
}

int64_t CustomPortProcedures::writeBytes(const uint8_t* data, int64_t length, int64_t start, int64_t count)
{
    if (count <= 0) return 0;
    Object bv = freshByteVector(data, length);
    int64_t done = 0;
    while (done < count) {
        Object r = vm_->callWith3(write_, bv, makeIntegerFromInt64(start + done), makeIntegerFromInt64(count - done));
        if (!r.isFixnum() || r.toFixnum() < 1 || r.toFixnum() > count - done) escapeWithBadWriteCount(r);
        done += r.toFixnum();
    }
    return count;
}

// Textual input ------------------------------------------------------------------

namespace {

CodePoint popPushBack(CodePointString& pushBack)
{
    const CodePoint c = pushBack.back();
    pushBack.resize(pushBack.size() - 1);
    return c;
}

}  // namespace

CustomTextualInputPort::CustomTextualInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition,
                                               Object setPosition, Object close)
    : procedures_(vm, id, read, FalseValue, getPosition, setPosition, close), line_(1)
{
}

int CustomTextualInputPort::close()
{
    procedures_.close();
    return 0;
}

bool CustomTextualInputPort::setPosition(int64_t offset)
{
    pushBack_.clear();
    return procedures_.setPosition(offset);
}

CodePoint CustomTextualInputPort::getChar()
{
    const CodePoint c = pushBack_.empty() ? procedures_.readChar() : popPushBack(pushBack_);
    if (c == '\n') line_++;
    return c;
}

void CustomTextualInputPort::unGetChar(CodePoint c)
{
    if (c != -1) pushBack_.push_back(c);
}

Transcoder* CustomTextualInputPort::transcoder() { return makeUtf8Transcoder(); }

// Textual output -----------------------------------------------------------------

CustomTextualOutputPort::CustomTextualOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition,
                                                 Object setPosition, Object close)
    : procedures_(vm, id, FalseValue, write, getPosition, setPosition, close)
{
}

int CustomTextualOutputPort::close()
{
    procedures_.close();
    return 0;
}

Transcoder* CustomTextualOutputPort::transcoder() { return makeUtf8Transcoder(); }

// Textual input/output ---------------------------------------------------------------

CustomTextualInputOutputPort::CustomTextualInputOutputPort(VM* vm, const CodePointString& id, Object read,
                                                           Object write, Object getPosition, Object setPosition,
                                                           Object close)
    : procedures_(vm, id, read, write, getPosition, setPosition, close), line_(1)
{
}

int CustomTextualInputOutputPort::close()
{
    procedures_.close();
    return 0;
}

bool CustomTextualInputOutputPort::setPosition(int64_t offset)
{
    pushBack_.clear();
    return procedures_.setPosition(offset);
}

CodePoint CustomTextualInputOutputPort::getChar()
{
    const CodePoint c = pushBack_.empty() ? procedures_.readChar() : popPushBack(pushBack_);
    if (c == '\n') line_++;
    return c;
}

void CustomTextualInputOutputPort::unGetChar(CodePoint c)
{
    if (c != -1) pushBack_.push_back(c);
}

Transcoder* CustomTextualInputOutputPort::transcoder() { return makeUtf8Transcoder(); }

// Binary input (shared by the input and input/output classes) -------------------------

namespace {

int getHeldOrRead(CustomPortProcedures& p, int& held)
{
    if (held != -1) {
        const int b = held;
        held = -1;
        return b;
    }
    return p.readByte();
}

int lookaheadHeldOrRead(CustomPortProcedures& p, int& held)
{
    if (held == -1) held = p.readByte();  // stays -1 at end: the next read asks again
    return held;
}

int64_t readBytesFrom(CustomPortProcedures& p, int& held, uint8_t* buf, int64_t count)
{
    int64_t n = 0;
    while (n < count) {
        const int b = getHeldOrRead(p, held);
        if (b == -1) break;
        buf[n++] = static_cast<uint8_t>(b);
    }
    return n;
}

int64_t readSomeFrom(CustomPortProcedures& p, int& held, uint8_t** out)
{
    const int b = getHeldOrRead(p, held);
    if (b == -1) return 0;
    uint8_t* data = allocateBytes(1);
    data[0] = static_cast<uint8_t>(b);
    *out = data;
    return 1;
}

int64_t readAllFrom(CustomPortProcedures& p, int& held, uint8_t** out)
{
    int64_t capacity = 64;
    uint8_t* data = allocateBytes(capacity);
    int64_t n = 0;
    for (int b; (b = getHeldOrRead(p, held)) != -1;) {
        if (n == capacity) {
            capacity *= 2;
            uint8_t* bigger = allocateBytes(capacity);
            memcpy(bigger, data, static_cast<size_t>(n));
            data = bigger;
        }
        data[n++] = static_cast<uint8_t>(b);
    }
    *out = data;
    return n;
}

}  // namespace

CustomBinaryInputPort::CustomBinaryInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition,
                                             Object setPosition, Object close)
    : procedures_(vm, id, read, FalseValue, getPosition, setPosition, close), pseudoClosed_(false), held_(-1)
{
}

int CustomBinaryInputPort::close()
{
    procedures_.close();
    return 0;
}

bool CustomBinaryInputPort::setPosition(int64_t offset)
{
    held_ = -1;
    return procedures_.setPosition(offset);
}

int CustomBinaryInputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}

int CustomBinaryInputPort::getU8() { return getHeldOrRead(procedures_, held_); }
int CustomBinaryInputPort::lookaheadU8() { return lookaheadHeldOrRead(procedures_, held_); }
int64_t CustomBinaryInputPort::readBytes(uint8_t* buf, int64_t count, bool&) { return readBytesFrom(procedures_, held_, buf, count); }
int64_t CustomBinaryInputPort::readSome(uint8_t** buf, bool&) { return readSomeFrom(procedures_, held_, buf); }
int64_t CustomBinaryInputPort::readAll(uint8_t** buf, bool&) { return readAllFrom(procedures_, held_, buf); }

// Binary output ------------------------------------------------------------------------

CustomBinaryOutputPort::CustomBinaryOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition,
                                               Object setPosition, Object close)
    : procedures_(vm, id, FalseValue, write, getPosition, setPosition, close), pseudoClosed_(false)
{
}

int CustomBinaryOutputPort::close()
{
    procedures_.close();
    return 0;
}

int CustomBinaryOutputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}

int CustomBinaryOutputPort::putU8(uint8_t v) { return static_cast<int>(procedures_.writeBytes(&v, 1, 0, 1)); }
int64_t CustomBinaryOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    return procedures_.writeBytes(data, count, 0, count);
}
int64_t CustomBinaryOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}
int64_t CustomBinaryOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    return procedures_.writeBytes(bv->data(), static_cast<int64_t>(bv->length()), start, count);
}

// Binary input/output ---------------------------------------------------------------------

CustomBinaryInputOutputPort::CustomBinaryInputOutputPort(VM* vm, const CodePointString& id, Object read, Object write,
                                                         Object getPosition, Object setPosition, Object close)
    : procedures_(vm, id, read, write, getPosition, setPosition, close), pseudoClosed_(false), held_(-1)
{
}

int CustomBinaryInputOutputPort::close()
{
    procedures_.close();
    return 0;
}

bool CustomBinaryInputOutputPort::setPosition(int64_t offset)
{
    held_ = -1;
    return procedures_.setPosition(offset);
}

int CustomBinaryInputOutputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}

int CustomBinaryInputOutputPort::getU8() { return getHeldOrRead(procedures_, held_); }
int CustomBinaryInputOutputPort::lookaheadU8() { return lookaheadHeldOrRead(procedures_, held_); }
int64_t CustomBinaryInputOutputPort::readBytes(uint8_t* buf, int64_t count, bool&)
{
    return readBytesFrom(procedures_, held_, buf, count);
}
int64_t CustomBinaryInputOutputPort::readSome(uint8_t** buf, bool&) { return readSomeFrom(procedures_, held_, buf); }
int64_t CustomBinaryInputOutputPort::readAll(uint8_t** buf, bool&) { return readAllFrom(procedures_, held_, buf); }
int CustomBinaryInputOutputPort::putU8(uint8_t v) { return static_cast<int>(procedures_.writeBytes(&v, 1, 0, 1)); }
int64_t CustomBinaryInputOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    return procedures_.writeBytes(data, count, 0, count);
}
int64_t CustomBinaryInputOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}
int64_t CustomBinaryInputOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    return procedures_.writeBytes(bv->data(), static_cast<int64_t>(bv->length()), start, count);
}

// Makers --------------------------------------------------------------------------------

Object makeCustomTextualInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition,
                                  Object setPosition, Object close)
{
    return wrapTextualInputPort(new CustomTextualInputPort(vm, id, read, getPosition, setPosition, close));
}

Object makeCustomTextualOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition,
                                   Object setPosition, Object close)
{
    return wrapTextualOutputPort(new CustomTextualOutputPort(vm, id, write, getPosition, setPosition, close));
}

Object makeCustomTextualInputOutputPort(VM* vm, const CodePointString& id, Object read, Object write,
                                        Object getPosition, Object setPosition, Object close)
{
    return wrapTextualInputOutputPort(
        new CustomTextualInputOutputPort(vm, id, read, write, getPosition, setPosition, close));
}

Object makeCustomBinaryInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition,
                                 Object setPosition, Object close)
{
    return wrapBinaryInputPort(new CustomBinaryInputPort(vm, id, read, getPosition, setPosition, close));
}

Object makeCustomBinaryOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition,
                                  Object setPosition, Object close)
{
    return wrapBinaryOutputPort(new CustomBinaryOutputPort(vm, id, write, getPosition, setPosition, close));
}

Object makeCustomBinaryInputOutputPort(VM* vm, const CodePointString& id, Object read, Object write,
                                       Object getPosition, Object setPosition, Object close)
{
    return wrapBinaryInputOutputPort(
        new CustomBinaryInputOutputPort(vm, id, read, write, getPosition, setPosition, close));
}

}  // namespace scheme
