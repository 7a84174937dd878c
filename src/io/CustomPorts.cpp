/*
 * Lets Scheme procedures act as the source or sink of a port. CustomPortProcedures makes the calls
 * into the VM, passing data through fresh strings and bytevectors and checking what comes back; a
 * read or write count that breaks the contract leaves through an I/O error escape. Each port class
 * holds one such object, and the reading ones add their own state: pushed-back characters and a
 * line count for text, one held byte for binary. The free helpers take that state by reference, so
 * input and input/output classes share one implementation. Reads use up the held data before read!
 * is asked again, and setPosition drops it before moving.
 */
#include "io/CustomPorts.h"

#include <algorithm>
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

// The most units one call of read! is asked for.
constexpr int64_t ReadChunk = 4096;

// The collector does not scan this memory for pointers, so it may hold raw bytes only. A request
// for 0 still yields a real one-byte block.
uint8_t* allocateBytes(int64_t n) { return static_cast<uint8_t*>(GC_malloc_atomic(static_cast<size_t>(n > 0 ? n : 1))); }

// Copies, so a write! that alters or keeps its bytevector does not touch the caller's buffer. With
// length 0 data is not read and may be null.
Object freshByteVector(const uint8_t* data, int64_t length)
{
    Object bv = makeByteVector(static_cast<size_t>(length));
    if (length > 0) memcpy(bv.toByteVector()->data(), data, static_cast<size_t>(length));
    return bv;
}

// Reported as a write error, unlike a bad read! or get-position result, which is an assertion
// error. The offending result goes along as the irritant.
[[noreturn]] void escapeWithBadWriteCount(Object result, const char* message)
{
    escapeWithIoError(IoErrorWrite, makeStringFromCString(message), makeList1(result));
}

// A procedure's result that breaks its contract is the program's error.
[[noreturn]] void escapeWithBadResult(const char* message, Object result)
{
    escapeWithIoError(IoErrorAssertion, makeStringFromCString(message), makeList1(result));
}

// read!'s result: an exact integer from 0 (end of input) to the count asked.
int64_t checkedReadCount(Object result, int64_t count)
{
    // The fixnum test comes first because toFixnum has meaning only for a fixnum. The upper bound
    // keeps later copies inside the buffer: for a count of 10, a result of 10 passes while 11, -1
    // or 2.0 escapes.
    if (!result.isFixnum() || result.toFixnum() < 0 || result.toFixnum() > count) {
        escapeWithBadResult("custom port read! must return an exact integer from 0 to the count", result);
    }
    return result.toFixnum();
}

}  // namespace

// CustomPortProcedures -----------------------------------------------------------

CustomPortProcedures::CustomPortProcedures(VM* vm, const CodePointString& id, Object read, Object write,
                                           Object getPosition, Object setPosition, Object close)
    : vm_(vm), id_(id), read_(read), write_(write), getPosition_(getPosition), setPosition_(setPosition),
      close_(close), closed_(false)
{
}

// buffered is how many units the port has taken from the program's source but not yet handed on.
// They are subtracted so that the answer is the reader's position: get-position answering 100 with
// 1 byte held gives 99.
Object CustomPortProcedures::position(int64_t buffered, bool isBinary)
{
    // FalseValue stands for a procedure the program did not supply, here as for setPosition_ and
    // close_.
    if (getPosition_ == FalseValue) return UnspecifiedValue;
    Object p = vm_->callWith0(getPosition_);
    // A binary position is an exact integer; a textual one may be anything
    // set-position! understands.
    if (isBinary && !(p.isFixnum() || p.isBignum())) {
        escapeWithBadResult("custom port get-position must return an exact integer", p);
    }
    if (p.isFixnum() && buffered != 0) return makeIntegerFromInt64(p.toFixnum() - buffered);
    return p;
}

// True means that set-position! was there and returned; its result is ignored. False means that
// there is none.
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
    // If the close procedure escapes, closed_ stays set, so a later close returns at once.
    if (close_ != FalseValue) vm_->callWith0(close_);
}

// The prefix has to bring the opening bracket, since just the closing one is added here: prefix
// "<p " with id "x" gives "<p x>".
CodePointString CustomPortProcedures::name(const char* prefix) const
{
    CodePointString s = ioTextFromAscii(prefix);
    s.append(id_);
    s.push_back('>');
    return s;
}

// read! fills a fresh string from index 0, and the first n characters of it are the result. An
// empty result means end of input to the callers. Asked for 5 and answering 3, read! delivers
// three characters, and the two filler blanks are dropped.
CodePointString CustomPortProcedures::readChars(int64_t count)
{
    Object s = makeStringFilled(static_cast<size_t>(count), ' ');
    Object r = vm_->callWith3(read_, s, Object::makeFixnum(0), Object::makeFixnum(count));
    const int64_t n = checkedReadCount(r, count);
    // Fetched after the call, because read! may have changed the string's length.
    const CodePointString& text = s.toString()->data();
    // A read! that shortened the string delivers what is left of it.
    return CodePointString(text.data(), static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(text.size()))));
}

// -1 stands for end of input.
CodePoint CustomPortProcedures::readChar()
{
    const CodePointString c = readChars(1);
    return c.empty() ? -1 : c[0];
}

// read! needs a Scheme bytevector, so the bytes go through a temporary one and reach dst after the
// count has been checked. At end of input, or when read! escapes, dst is left as it was. dst must
// have room for count bytes.
int64_t CustomPortProcedures::readBytes(uint8_t* dst, int64_t count)
{
    Object bv = makeByteVectorFilled(static_cast<size_t>(count), 0);
    Object r = vm_->callWith3(read_, bv, Object::makeFixnum(0), Object::makeFixnum(count));
    const int64_t n = checkedReadCount(r, count);
    if (n > 0) memcpy(dst, bv.toByteVector()->data(), static_cast<size_t>(n));
    return n;
}

// With a count of 1 the checked result is 0 or 1, so b is read only when it has been set.
int CustomPortProcedures::readByte()
{
    uint8_t b;
    return readBytes(&b, 1) == 0 ? -1 : b;
}

// One character cannot be written in part, so any answer but 1 is an error and there is no retry
// as in writeBytes.
void CustomPortProcedures::writeChar(CodePoint c)
{
    Object s = makeStringFilled(1, c);
    Object r = vm_->callWith3(write_, s, Object::makeFixnum(0), Object::makeFixnum(1));
    if (!(r.isFixnum() && r.toFixnum() == 1)) {
        escapeWithBadWriteCount(r, "custom port write! must return the number of characters written");
    }
}

// Writes the range of count bytes from start, calling write! again after a partial write until all
// are taken; the return value is then count. The caller must keep start + count within length, as
// it is not tested here. A count of 0 or less does not call write! at all.
int64_t CustomPortProcedures::writeBytes(const uint8_t* data, int64_t length, int64_t start, int64_t count)
{
    if (count <= 0) return 0;
    // The whole of data is copied, not just the range, so the start index write! sees is the
    // caller's own. One copy serves all rounds of the loop.
    Object bv = freshByteVector(data, length);
    int64_t done = 0;
    while (done < count) {
        // With start 4 and count 10, a write! that answers 6 is called next with start 10 and
        // count 4.
        Object r = vm_->callWith3(write_, bv, makeIntegerFromInt64(start + done), makeIntegerFromInt64(count - done));
        // 0 is refused too: done would not advance and the loop could run forever.
        if (!r.isFixnum() || r.toFixnum() < 1 || r.toFixnum() > count - done) {
            escapeWithBadWriteCount(r, "custom port write! must return the number of bytes written");
        }
        done += r.toFixnum();
    }
    return count;
}

// Textual input ------------------------------------------------------------------

namespace {

// Last in, first out: the character pushed back last is read first. The caller must make sure that
// pushBack is not empty.
CodePoint popPushBack(CodePointString& pushBack)
{
    const CodePoint c = pushBack.back();
    pushBack.resize(pushBack.size() - 1);
    return c;
}

// End of input passes through as -1 and is not remembered, so the next call asks read! again.
CodePoint getCharFrom(CustomPortProcedures& p, CodePointString& pushBack, int& line)
{
    const CodePoint c = pushBack.empty() ? p.readChar() : popPushBack(pushBack);
    if (c == '\n') line++;
    return c;
}

// n characters (all of them for n < 0), or fewer at the end of input: the
// pushed-back ones first, then read! asked for as many as are still wanted.
CodePointString getStringFrom(CustomPortProcedures& p, CodePointString& pushBack, int& line, int64_t n)
{
    // For n = 0 neither loop runs, and read! is not called.
    CodePointString out;
    while ((n < 0 || static_cast<int64_t>(out.size()) < n) && !pushBack.empty()) out.push_back(popPushBack(pushBack));
    while (n < 0 || static_cast<int64_t>(out.size()) < n) {
        // The cap bounds the string allocated for one call. For n = 5000 with nothing pushed back,
        // read! is asked for 4096; if it brings 1000, the next request is for 4000, capped at 4000
        // by what is missing.
        const int64_t wanted = n < 0 ? ReadChunk : std::min<int64_t>(n - static_cast<int64_t>(out.size()), ReadChunk);
        const CodePointString chunk = p.readChars(wanted);
        // A short chunk is not the end, just an empty one is.
        if (chunk.empty()) break;
        out.append(chunk);
    }
    // Counted once over the finished result, so pushed-back and newly read characters are treated
    // alike.
    for (CodePoint c : out) {
        if (c == '\n') line++;
    }
    return out;
}

}  // namespace

// FalseValue fills the write slot, which an input port does not use. Lines count from 1.
CustomTextualInputPort::CustomTextualInputPort(VM* vm, const CodePointString& id, Object read, Object getPosition,
                                               Object setPosition, Object close)
    : procedures_(vm, id, read, FalseValue, getPosition, setPosition, close), line_(1)
{
}

// The 0 is returned on the first close and on repeated ones; a close procedure that raises leaves
// without returning here.
int CustomTextualInputPort::close()
{
    procedures_.close();
    return 0;
}

bool CustomTextualInputPort::setPosition(int64_t offset)
{
    // Pushed-back characters belong to the old position and would otherwise be read before those
    // at the new one.
    pushBack_.clear();
    return procedures_.setPosition(offset);
}

CodePoint CustomTextualInputPort::getChar() { return getCharFrom(procedures_, pushBack_, line_); }
CodePointString CustomTextualInputPort::getString(int n) { return getStringFrom(procedures_, pushBack_, line_, n); }
// -1 is getStringFrom's mark for no limit.
CodePointString CustomTextualInputPort::getStringAll() { return getStringFrom(procedures_, pushBack_, line_, -1); }

void CustomTextualInputPort::unGetChar(CodePoint c)
{
    // -1 is getChar's end of input, not a character; storing it would put it into the text of a
    // later getString.
    if (c != -1) pushBack_.push_back(c);
}

// read! delivers characters, so nothing is decoded with this transcoder in the reads above.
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
    // As in the input class, characters pushed back before the move must not be read after it.
    pushBack_.clear();
    return procedures_.setPosition(offset);
}

CodePoint CustomTextualInputOutputPort::getChar() { return getCharFrom(procedures_, pushBack_, line_); }
CodePointString CustomTextualInputOutputPort::getString(int n)
{
    return getStringFrom(procedures_, pushBack_, line_, n);
}
CodePointString CustomTextualInputOutputPort::getStringAll() { return getStringFrom(procedures_, pushBack_, line_, -1); }

void CustomTextualInputOutputPort::unGetChar(CodePoint c)
{
    if (c != -1) pushBack_.push_back(c);
}

Transcoder* CustomTextualInputOutputPort::transcoder() { return makeUtf8Transcoder(); }

// Binary input (shared by the input and input/output classes) -------------------------

namespace {

// held is an int so that -1, for no byte, stays distinct from the byte 255. Taking the byte
// empties the slot.
int getHeldOrRead(CustomPortProcedures& p, int& held)
{
    if (held != -1) {
        const int b = held;
        held = -1;
        return b;
    }
    return p.readByte();
}

// Looks without consuming: repeated calls give the same byte until a read takes it. Meanwhile the
// program's source is one byte ahead of the port's reader.
int lookaheadHeldOrRead(CustomPortProcedures& p, int& held)
{
    if (held == -1) held = p.readByte();  // stays -1 at end: the next read asks again
    return held;
}

// The held byte, then read! asked each time for as many bytes as are still
// wanted, until count bytes are there or read! answers the end.
int64_t readBytesFrom(CustomPortProcedures& p, int& held, uint8_t* buf, int64_t count)
{
    int64_t n = 0;
    // A count of 0 leaves the held byte for the next read. With a byte held and count 3, buf[0]
    // gets that byte and read! is asked for 2; if it brings 1, it is asked once more for 1.
    if (count > 0 && held != -1) {
        buf[n++] = static_cast<uint8_t>(held);
        held = -1;
    }
    while (n < count) {
        const int64_t k = p.readBytes(buf + n, std::min(count - n, ReadChunk));
        if (k == 0) break;
        n += k;
    }
    return n;
}

// The held byte alone (reading more could wait for bytes nobody asked for
// yet), or what one read! brings.
int64_t readSomeFrom(CustomPortProcedures& p, int& held, uint8_t** out)
{
    // Allocated in either case, so *out is set even when the result is 0 for end of input.
    uint8_t* data = allocateBytes(ReadChunk);
    *out = data;
    // A count of 1 is met by the held byte, so read! is not called.
    if (held != -1) return readBytesFrom(p, held, data, 1);
    return p.readBytes(data, ReadChunk);
}

// Collects everything up to the end in one growing block and returns its length; *out is set once
// all reads have succeeded.
int64_t readAllFrom(CustomPortProcedures& p, int& held, uint8_t** out)
{
    int64_t capacity = ReadChunk;
    uint8_t* data = allocateBytes(capacity);
    int64_t n = 0;
    for (;;) {
        // Keeps room for a full chunk before every read. After one full round n and capacity are
        // both 4096, so capacity becomes 8192; after three, n is 12288 in 16384 and the block
        // still suffices. The old block is left to the collector.
        if (capacity - n < ReadChunk) {
            capacity *= 2;
            uint8_t* bigger = allocateBytes(capacity);
            memcpy(bigger, data, static_cast<size_t>(n));
            data = bigger;
        }
        const int64_t k = readBytesFrom(p, held, data + n, ReadChunk);
        n += k;
        // readBytesFrom comes back short only when read! has answered 0, so this is the true end
        // and not a partial read.
        if (k < ReadChunk) break;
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
    // The held byte was read at the old position and must not be delivered at the new one.
    held_ = -1;
    return procedures_.setPosition(offset);
}

// Sets the flag alone: the program's close procedure is not run, and a later close still runs it.
int CustomBinaryInputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}

int CustomBinaryInputPort::getU8() { return getHeldOrRead(procedures_, held_); }
int CustomBinaryInputPort::lookaheadU8() { return lookaheadHeldOrRead(procedures_, held_); }
// The bool reference is left as the caller set it, here and in the two methods below; a bad read!
// result leaves through the escape instead.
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

// Returns 1 or does not return, since writeBytes loops until the byte is taken or escapes.
int CustomBinaryOutputPort::putU8(uint8_t v) { return static_cast<int>(procedures_.writeBytes(&v, 1, 0, 1)); }
int64_t CustomBinaryOutputPort::putBytes(const uint8_t* data, int64_t count)
{
    return procedures_.writeBytes(data, count, 0, count);
}
int64_t CustomBinaryOutputPort::putByteVector(ByteVector* bv, int64_t start)
{
    // A start equal to the length gives a count of 0, so write! is not called.
    return putByteVectorRange(bv, start, static_cast<int64_t>(bv->length()) - start);
}
int64_t CustomBinaryOutputPort::putByteVectorRange(ByteVector* bv, int64_t start, int64_t count)
{
    // Passes the full vector with its length, so write! is given the same start index as this
    // method.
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
    // Reading state alone is dropped; output goes straight to write! and holds nothing back here.
    held_ = -1;
    return procedures_.setPosition(offset);
}

int CustomBinaryInputOutputPort::pseudoClose()
{
    pseudoClosed_ = true;
    return 0;
}

int CustomBinaryInputOutputPort::getU8() { return getHeldOrRead(procedures_, held_); }
// The byte held here survives output made in between, since the put methods do not touch held_.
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
    // getPosition, setPosition and close may be FalseValue when the program has none. read is
    // called without such a test, so it must be a procedure.
    return wrapTextualInputPort(new CustomTextualInputPort(vm, id, read, getPosition, setPosition, close));
}

Object makeCustomTextualOutputPort(VM* vm, const CodePointString& id, Object write, Object getPosition,
                                   Object setPosition, Object close)
{
    // Here it is write that must be a procedure.
    return wrapTextualOutputPort(new CustomTextualOutputPort(vm, id, write, getPosition, setPosition, close));
}

Object makeCustomTextualInputOutputPort(VM* vm, const CodePointString& id, Object read, Object write,
                                        Object getPosition, Object setPosition, Object close)
{
    // Both read and write are needed, and they share one get-position, set-position! and close.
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
