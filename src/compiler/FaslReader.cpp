/*
 * Decodes one serialised object from a byte source into heap objects, and answers malformed input
 * with a message and an offset. get reads the table size, readObjectTable fills slots with
 * symbols, strings and type descriptors, and readDatum then builds the object recursively, with
 * records claiming slots of their own on the way. Errors are sticky: the first is kept, later byte
 * reads yield 0, and the helpers test error_ before they hand back a result. get clears neither
 * the error nor the sparse slots, so each stream takes a new reader.
 */
#include "compiler/FaslReader.h"

#include <cstring>

#include "builtins/data/EqHashTable.h"
#include "builtins/data/Record.h"
#include "builtins/data/Regexp.h"
#include "compiler/FaslFormat.h"
#include "compiler/ObjectBuffer.h"
#include "core/ByteVector.h"
#include "core/CodePointString.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/Lists.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "numeric/Number.h"

namespace scheme {

using namespace fasl;

namespace {
// Table slots kept in one array; uids above live in the sparse map.
constexpr uint32_t DenseLimit = 1u << 16;
// Vectors and bytevectors up to this size are allocated at their claimed
// size at once; larger claims grow as the input proves them.
constexpr uint32_t DirectAllocationLimit = 1u << 16;

// A code point of a character or text: a Unicode scalar value, or one of
// U+DC80-U+DCFF, which stand for the bytes of platform text (file names,
// environment values) that were not UTF-8 and which strings may hold. Any
// other surrogate is refused.
bool isFaslCodePoint(uint32_t c)
{
    if (c > MaxCodePoint) return false;
    // For example 0xDC80 passes, while 0xD800, 0xDC41 and 0xDD00 are refused.
    return c < 0xD800 || c > 0xDFFF || (c >= 0xDC80 && c <= 0xDCFF);
}
}  // namespace

FaslReader::FaslReader(VM* vm, FaslInput* input)
    : vm_(vm), input_(input), consumed_(0), error_(nullptr), errorOffset_(0), tableSize_(0), dense_(nullptr),
      denseSize_(0)
{
}

// Keeps only the first failure, so errors met while the recursion unwinds cannot hide the cause.
// The offset is the number of bytes read so far. Returning #f lets callers write return fail(...),
// but #f is also a valid datum, so only error_ tells the two apart.
Object FaslReader::fail(const char* message)
{
    if (!error_) {
        error_ = message;
        errorOffset_ = consumed_;
    }
    return FalseValue;
}

// Once an error is set the input is not touched again and 0 is returned. A 0 may therefore be data
// or failure, and callers must look at error_ before relying on it.
int FaslReader::readU8()
{
    if (__builtin_expect(error_ != nullptr, 0)) return 0;
    const int b = input_->next();
    if (b < 0) {
        fail("truncated fasl data");
        return 0;
    }
    ++consumed_;
    return b;
}

// The lowest byte comes first: 10 27 00 00 in hex gives 0x2710, or 10000. If the input ends midway
// the value is partial and error_ is set.
uint32_t FaslReader::readU32()
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(readU8()) << (8 * i);
    return v;
}

uint64_t FaslReader::readU64()
{
    // Two separate statements fix the order of the reads, so the low word is taken from the stream
    // first.
    const uint64_t low = readU32();
    const uint64_t high = readU32();
    return low | (high << 32);
}

// FillMarker means that nothing has defined the uid yet. Sparse entries are keyed by uid plus one,
// so uid 70000 is found under 70001; setSlot must use the same shift.
Object FaslReader::slot(uint32_t uid) const
{
    if (uid < denseSize_) return dense_[uid];
    word value;
    return sparse_.find(static_cast<word>(uid) + 1, &value) ? Object(value) : FillMarker;
}

// Overwrites without asking. Callers first make sure that the uid is below tableSize_ and its slot
// still holds FillMarker.
void FaslReader::setSlot(uint32_t uid, Object value)
{
    if (uid < denseSize_) dense_[uid] = value;
    else sparse_.set(static_cast<word>(uid) + 1, value.raw());
}

Object FaslReader::get()
{
    // The first byte is taken straight from the input, because its absence is no error: it means
    // there is no further object, and the caller gets the end-of-file object. From the second byte
    // on, a missing byte is truncated data.
    const int first = input_->next();
    if (first < 0) return EofObject;
    ++consumed_;
    tableSize_ = static_cast<uint32_t>(first) | (static_cast<uint32_t>(readU8()) << 8) |
                 (static_cast<uint32_t>(readU8()) << 16) | (static_cast<uint32_t>(readU8()) << 24);
    if (error_) return FalseValue;
    // A claimed size of 70000 gives 65536 array slots and leaves 4464 uids to the sparse map, so a
    // huge claim in a short stream cannot force a huge allocation.
    denseSize_ = tableSize_ < DenseLimit ? tableSize_ : DenseLimit;
    dense_ = allocateObjectArray(denseSize_ ? denseSize_ : 1);
    // The marker must be in place before the table is read, since the test for uids defined twice
    // depends on it.
    for (uint32_t i = 0; i < denseSize_; i++) dense_[i] = FillMarker;
    if (!readObjectTable()) return FalseValue;
    Object result = readDatum(0);
    return error_ ? FalseValue : result;
}

bool FaslReader::readObjectTable()
{
    const uint32_t count = readU32();
    if (error_) return false;
    if (count == 0 || (count & 0x80000000u)) return true;
    // Every entry needs a slot of its own, so a table of 5 slots can never take 6 entries.
    if (count > tableSize_) {
        fail("fasl table has more entries than slots");
        return false;
    }
    for (uint32_t i = 0; i < count; i++)
        if (!readEntry()) return false;
    return true;
}

// Checks the kind and uid, collects the characters, and only then makes the object. The slot is
// filled last, so a failed entry leaves it undefined.
bool FaslReader::readEntry()
{
    const int kind = readU8();
    const uint32_t uid = readU32();
    const uint32_t length = readU32();
    if (error_) return false;
    bool narrow;
    switch (kind) {
    case KindString:
    case KindSymbol:
    case KindRecordTypeDescriptor:
    case KindUninternedSymbol:
        narrow = true;
        break;
    case KindWideSymbol:
    case KindWideString:
    case KindWideUninternedSymbol:
        narrow = false;
        break;
    default:
        fail("unknown fasl table entry kind");
        return false;
    }
    if (uid >= tableSize_) {
        fail("fasl table uid out of range");
        return false;
    }
    if (slot(uid) != FillMarker) {
        fail("fasl table uid defined twice");
        return false;
    }
    // The characters go to collector memory first: no object with a
    // destructor may live while the input can long-jump (a socket port).
    size_t capacity = length < 256 ? (length ? length : 1) : 256;
    CodePoint* units = static_cast<CodePoint*>(allocateAtomic(capacity * sizeof(CodePoint)));
    bool hasNul = false;
    for (uint32_t i = 0; i < length; i++) {
        const uint32_t c = narrow ? static_cast<uint32_t>(readU8()) : readU32();
        if (error_) return false;
        if (!isFaslCodePoint(c)) {
            fail("fasl text holds an invalid code point");
            return false;
        }
        if (c == 0) hasNul = true;
        // The buffer grows with characters actually read, not with the claimed length. A length of
        // 300 starts at 256 units and doubles once to 512, when i reaches 256; a false claim of
        // billions ends at the first missing byte.
        if (i == capacity) {
            CodePoint* grown = static_cast<CodePoint*>(allocateAtomic(capacity * 2 * sizeof(CodePoint)));
            std::memcpy(grown, units, capacity * sizeof(CodePoint));
            units = grown;
            capacity *= 2;
        }
        units[i] = static_cast<CodePoint>(c);
    }
    const bool isName = kind != KindString && kind != KindWideString;
    // Names are zero-terminated in the symbol table: a U+0000 would cut them.
    if (isName && hasNul) {
        fail("fasl symbol name holds U+0000");
        return false;
    }
    // The last byte of this entry has been read by now, so the text object's lifetime contains no
    // input call that could jump past its destructor.
    CodePointString text(units, length);
    Object value;
    switch (kind) {
    case KindSymbol:
    case KindWideSymbol:
        value = internSymbol(text);
        break;
    case KindString:
    case KindWideString:
        value = makeStringFromCodePointString(text);
        break;
    case KindUninternedSymbol:
    case KindWideUninternedSymbol:
        // An uninterned symbol is made anew instead of being looked up by name. References to it
        // within the stream still share one object, because they go through the slot.
        value = makeSymbol(text.nulTerminatedCopy());
        break;
    default: {  // record-type descriptor: the value of "<name>-rtd$"
        static const CodePoint suffix[] = {'-', 'r', 't', 'd', '$'};
        text.append(suffix, 5);
        // An entry named point resolves to the global point-rtd$. Without a VM, or if the global
        // is unbound, the slot holds #f; that is accepted here and refused only when a record uses
        // it as its type.
        value = vm_ ? vm_->globalValueOrFalse(internSymbol(text)) : FalseValue;
        break;
    }
    }
    setSlot(uid, value);
    return true;
}

// The count is itself a tagged item, so any encoding that yields a non-negative fixnum will do. No
// upper limit is applied here; the callers must bound the work or the allocation that follows.
bool FaslReader::readCount(int depth, int64_t* count)
{
    Object n = readDatum(depth + 1);
    if (error_) return false;
    if (!n.isFixnum() || n.toFixnum() < 0) {
        fail("fasl count is not a non-negative fixnum");
        return false;
    }
    *count = n.toFixnum();
    return true;
}

Object FaslReader::readVector(uint32_t n, int depth)
{
    if (n <= DirectAllocationLimit) {
        // The elements start as #f, so the vector holds valid objects throughout the nested reads
        // that fill it.
        Object v = makeVector(n, FalseValue);
        Vector* vec = v.toVector();
        for (uint32_t i = 0; i < n; i++) {
            Object x = readDatum(depth + 1);
            if (error_) return FalseValue;
            vec->set(i, x);
        }
        return v;
    }
    ObjectBuffer elements;
    for (uint32_t i = 0; i < n; i++) {
        Object x = readDatum(depth + 1);
        if (error_) return FalseValue;
        elements.push(x);
    }
    // The full-size vector is allocated only after all n elements have been read, so the claimed
    // length is proven by then.
    Object v = makeVector(n, FalseValue);
    std::memcpy(static_cast<void*>(v.toVector()->data()), elements.data(), n * sizeof(Object));
    return v;
}

Object FaslReader::readByteVector(uint32_t n)
{
    if (n <= DirectAllocationLimit) {
        Object bv = makeByteVector(n);
        ByteVector* b = bv.toByteVector();
        // The error test can wait until after the loop: past the end readU8 just returns 0, and
        // there are at most 65536 rounds.
        for (uint32_t i = 0; i < n; i++) b->u8Set(i, static_cast<uint8_t>(readU8()));
        return error_ ? FalseValue : bv;
    }
    // Grow with the input instead of trusting the claimed length.
    size_t capacity = DirectAllocationLimit;
    uint8_t* bytes = static_cast<uint8_t*>(allocateAtomic(capacity));
    for (uint32_t i = 0; i < n; i++) {
        const int b = readU8();
        if (error_) return FalseValue;
        // For n of 100000 the buffer starts at 65536 bytes and doubles to 131072 when i reaches
        // 65536.
        if (i == capacity) {
            uint8_t* grown = static_cast<uint8_t*>(allocateAtomic(capacity * 2));
            std::memcpy(grown, bytes, capacity);
            bytes = grown;
            capacity *= 2;
        }
        bytes[i] = static_cast<uint8_t>(b);
    }
    Object bv = makeByteVector(n);
    std::memcpy(bv.toByteVector()->data(), bytes, n);
    return bv;
}

// Unlike a record, the table gets no slot, so nothing in the stream can refer back to it. An entry
// is stored only if both its key and its value were read without error.
Object FaslReader::readHashTable(int depth)
{
    int64_t count;
    if (!readCount(depth, &count)) return FalseValue;
    Object table = makeEqHashTable();
    HashTable* t = toHashTable(table);
    // Each entry consumes input, so the count cannot outrun the stream.
    for (int64_t i = 0; i < count; i++) {
        Object key = readDatum(depth + 1);
        Object value = readDatum(depth + 1);
        if (error_) return FalseValue;
        t->set(key, value);
    }
    return table;
}

// Reads the uid, the type, the field count and the fields, in that order. The record fills one of
// the slots that the object table left undefined.
Object FaslReader::readRecord(int depth)
{
    Object uidItem = readDatum(depth + 1);
    if (error_) return FalseValue;
    if (!uidItem.isFixnum() || uidItem.toFixnum() < 0 || uidItem.toFixnum() >= tableSize_)
        return fail("fasl record uid out of range");
    // The range test above must come before this cast, which would otherwise wrap a large value
    // onto some other valid uid.
    const uint32_t uid = static_cast<uint32_t>(uidItem.toFixnum());
    if (slot(uid) != FillMarker) return fail("fasl table uid defined twice");
    Object rtd = readDatum(depth + 1);
    if (error_) return FalseValue;
    // A record needs its type: record procedures and the printer read it.
    // A descriptor global that is unbound (read as #f) is refused here.
    if (!rtd.isRecordTypeDescriptor()) return fail("fasl record of an undefined record type");
    int64_t count;
    if (!readCount(depth, &count)) return FalseValue;
    // Matching the count against the type also bounds the allocation below and the narrowing to
    // int, as the stream's own number is not trusted for either.
    if (count != rtd.toRecordTypeDescriptor()->totalFieldCount())
        return fail("fasl record field count does not match its type");
    Object* values = allocateObjectArray(count ? static_cast<size_t>(count) : 1);
    // The record becomes reachable through its slot before its fields are read, so every field
    // needs a valid value from the start.
    for (int64_t i = 0; i < count; i++) values[i] = FalseValue;
    Object record = makeRecord(rtd, values, static_cast<int>(count));
    // In the table before its fields, so a field may refer back to it.
    setSlot(uid, record);
    Record* r = record.toRecord();
    for (int64_t i = 0; i < count; i++) {
        Object x = readDatum(depth + 1);
        if (error_) return FalseValue;
        r->setFieldAt(static_cast<int>(i), x);
    }
    return record;
}

Object FaslReader::readRegexp(uint32_t n)
{
    // Collected in collector memory first (see readEntry).
    size_t capacity = n < 256 ? (n ? n : 1) : 256;
    CodePoint* units = static_cast<CodePoint*>(allocateAtomic(capacity * sizeof(CodePoint)));
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t c = readU32();
        if (error_) return FalseValue;
        if (!isFaslCodePoint(c)) return fail("fasl text holds an invalid code point");
        if (i == capacity) {
            CodePoint* grown = static_cast<CodePoint*>(allocateAtomic(capacity * 2 * sizeof(CodePoint)));
            std::memcpy(grown, units, capacity * sizeof(CodePoint));
            units = grown;
            capacity *= 2;
        }
        units[i] = static_cast<CodePoint>(c);
    }
    // As in readEntry, the text object is built only after the last read.
    return makeRegexp(CodePointString(units, n), 0);
}

// Reads one tag and the item behind it; containers call back with depth + 1. Depth 10000 is still
// accepted and 10001 is refused, which bounds the native stack that hostile or damaged nesting
// could use.
Object FaslReader::readDatum(int depth)
{
    if (error_) return FalseValue;
    if (depth > MaxDepth) return fail("fasl data nested too deeply");
    const int tag = readU8();
    if (error_) return FalseValue;
    switch (tag) {
    case TagLookup: {
        const uint32_t uid = readU32();
        if (error_) return FalseValue;
        if (uid >= tableSize_) return fail("fasl reference uid out of range");
        Object x = slot(uid);
        // Definitions must precede uses in stream order. A record may be referenced from inside
        // its own fields, but not before its uid item has been read.
        if (x == FillMarker) return fail("fasl reference to an undefined uid");
        return x;
    }
    case TagFixnum: {
        // The cast restores the sign: FE FF FF FF in hex becomes -2. The value must also fit the
        // fixnum range of this build.
        const int32_t v = static_cast<int32_t>(readU32());
        if (error_) return FalseValue;
        if (!Object::fitsFixnum(v)) return fail("fasl fixnum out of range");
        return Object::makeFixnum(v);
    }
    case TagList:
    case TagImproperList: {
        const uint32_t n = readU32();
        if (error_) return FalseValue;
        Object list = EmptyList;
        if (tag == TagImproperList) {
            // With no pairs the result would be the bare tail, which is not a list of this kind.
            if (n == 0) return fail("fasl improper list without pairs");
            list = readDatum(depth + 1);
        }
        // Items arrive last first, so consing each onto the front restores the order without a
        // reversal. For (a b c) the stream holds c, b, a, and the list grows as (c), (b c), (a b
        // c). An improper list starts from its tail instead of the empty list.
        for (uint32_t i = 0; i < n && !error_; i++) {
            Object x = readDatum(depth + 1);
            if (error_) break;
            list = cons(x, list);
        }
        return error_ ? FalseValue : list;
    }
    case TagVector: {
        const uint32_t n = readU32();
        if (error_) return FalseValue;
        return readVector(n, depth);
    }
    case TagByteVector: {
        const uint32_t n = readU32();
        if (error_) return FalseValue;
        return readByteVector(n);
    }
    case TagRegexp: {
        const uint32_t n = readU32();
        if (error_) return FalseValue;
        return readRegexp(n);
    }
    case TagChar: {
        const uint32_t c = readU32();
        if (error_) return FalseValue;
        if (!isFaslCodePoint(c)) return fail("fasl character out of range");
        return Object::makeChar(static_cast<CodePoint>(c));
    }
    case TagNil:
        return EmptyList;
    case TagTrue:
        return TrueValue;
    case TagFalse:
        return FalseValue;
    case TagInstruction: {
        const int op = readU8();
        if (error_) return FalseValue;
        // The opcode is checked before an instruction object is made, so no number outside the
        // instruction set gets into code.
        if (op >= InstructionCount) return fail("fasl instruction opcode out of range");
        return Object::makeInstruction(static_cast<word>(op));
    }
    case TagCompilerInstruction: {
        const uint32_t op = readU32();
        if (error_) return FalseValue;
        if (op >= static_cast<uint32_t>(InstructionCount)) return fail("fasl instruction opcode out of range");
        return Object::makeCompilerInstruction(op);
    }
    case TagFlonum: {
        const uint64_t bits = readU64();
        if (error_) return FalseValue;
        double d;
        // Copying the bytes keeps the exact bit pattern, including negative zero and NaN payloads,
        // and avoids an aliasing cast.
        std::memcpy(&d, &bits, sizeof d);
        return makeFlonum(d);
    }
    case TagShortFixnum: {
        const int v = readU8();
        return error_ ? FalseValue : Object::makeFixnum(v);
    }
    case TagMediumFixnum: {
        // The bytes 34 12 in hex give 0x1234, or 4660. Reading them in separate statements fixes
        // their order.
        const int low = readU8();
        const int high = readU8();
        return error_ ? FalseValue : Object::makeFixnum(low | (high << 8));
    }
    case TagRecord:
        return readRecord(depth);
    case TagEqHashTable:
        return readHashTable(depth);
    case TagInt64: {
        const uint64_t bits = readU64();
        if (error_) return FalseValue;
        return makeIntegerFromInt64(static_cast<int64_t>(bits));
    }
    case TagFixnum0:
        return Object::makeFixnum(0);
    case TagFixnum1:
        return Object::makeFixnum(1);
    default:
        return fail("unknown fasl tag");
    }
}

// Bytes after the first object are ignored here. Empty data is not an error and returns the
// end-of-file object, so callers must tell that apart from a failure.
Object faslReadBytes(VM* vm, const uint8_t* data, size_t size, const char** error)
{
    MemoryFaslInput input(data, size);
    FaslReader reader(vm, &input);
    Object result = reader.get();
    if (error) *error = reader.errorMessage();
    return result;
}

Object readFaslImage(VM* vm, const uint8_t* bytes, size_t size)
{
    MemoryFaslInput input(bytes, size);
    FaslReader reader(vm, &input);
    Object code = reader.get();
    // An image is exactly one stream holding one code vector.
    if (reader.failed() || !code.isVector() || input.position() != size) return FalseValue;
    return code;
}

}  // namespace scheme
