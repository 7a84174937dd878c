/*
 * Turns one object into a fasl byte stream in two passes over the same graph. The first pass
 * checks that everything reachable can be written and gives a uid to strings, symbols, record type
 * descriptors and records. The second emits the table of shared objects and then the datum,
 * looking up the uids and relying on the first pass for lengths, ranges and freedom from cycles.
 * The graph must therefore stay unchanged between the two. A refusal travels up as false through
 * the recursion, before the output has seen a byte.
 */
#include "compiler/FaslWriter.h"

#include <cstring>

#include <gmp.h>

#include "builtins/data/EqHashTable.h"
#include "builtins/data/Record.h"
#include "builtins/data/Regexp.h"
#include "compiler/FaslFormat.h"
#include "core/ByteVector.h"
#include "core/CodePointString.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/SymbolTable.h"
#include "numeric/Number.h"

namespace scheme {

using namespace fasl;

namespace {

bool validOpcode(Object w)
{
    return w.instructionOpcode() < static_cast<word>(InstructionCount);
}

// Lengths and counts go out as 32-bit fields, so the scan has to stop a larger size before the
// writing casts cut it down.
bool fitsU32(size_t n) { return n <= 0xffffffffu; }

// The unsigned cast makes a negative unit count as wide. An empty text is narrow.
bool allNarrow(const CodePoint* units, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (static_cast<uint32_t>(units[i]) > 255) return false;
    return true;
}

HashTable* eqTableOf(Object table) { return toHashTable(table); }

}  // namespace

FaslWriter::FaslWriter(FaslOutput* output)
    : output_(output), recordCount_(0), refused_(FalseValue), refusal_(nullptr)
{
}

// The result is false in every case, so a check can report and leave in one return statement. The
// first reason stays if another follows.
bool FaslWriter::refuse(Object object, const char* why)
{
    if (!refusal_) {
        refused_ = object;
        refusal_ = why;
    }
    return false;
}

// False means the object is already on the path, so the scan has come back to a container it is
// still inside. A container reached twice by separate routes passes, because leavePath drops it
// once its contents are done.
bool FaslWriter::enterPath(Object object)
{
    return onPath_.insert(object.raw(), 1);
}

// The uid is the object's index in uidOrder_. An object seen before keeps its first uid and is not
// pushed again, so the map and the buffer stay in step.
void FaslWriter::giveUid(Object object)
{
    if (objectToUid_.insert(object.raw(), uidOrder_.size())) uidOrder_.push(object);
}

// Valid only for objects the scan has numbered: an unknown object would come back as 0, which is
// also a real uid.
uint32_t FaslWriter::uidOf(Object object) const
{
    word uid = 0;
    objectToUid_.find(object.raw(), &uid);
    return static_cast<uint32_t>(uid);
}

// Checks one object and what it holds. A false return leaves the unfinished containers in onPath_,
// which is harmless because the whole put ends with it.
bool FaslWriter::scan(Object object, int depth)
{
    if (depth > MaxDepth) return refuse(object, "nested too deeply");
    if (object.isFixnum() || object.isChar() || object == EmptyList || object == TrueValue || object == FalseValue)
        return true;
    if (object.isInstruction() || object.isCompilerInstruction())
        return validOpcode(object) ? true : refuse(object, "instruction opcode out of range");
    if (object.isFlonum()) return true;
    if (object.isByteVector())
        return fitsU32(object.toByteVector()->length()) ? true : refuse(object, "too long");
    if (object.isBignum())
        return mpz_fits_slong_p(bignumValue(object)) ? true : refuse(object, "integer outside 64 bits");
    if (object.isString()) {
        if (!fitsU32(object.toString()->length())) return refuse(object, "too long");
        // Numbering goes by identity, so two strings with equal text get two uids, while one
        // string used twice is stored once.
        giveUid(object);
        return true;
    }
    if (object.isSymbol()) {
        // The format keeps names zero-free (the reader refuses U+0000).
        const Symbol* s = object.toSymbol();
        // The measured length ends at the first zero: a name of a, U+0000, b has length 3 but
        // measures 1, and the table would hold only the a.
        if (codePointLength(s->name()) != s->length()) return refuse(object, "symbol name holds U+0000");
        giveUid(object);
        return true;
    }
    if (object.isPair()) {
        // The loop walks the spine, so a long list costs no recursion and its elements all sit one
        // level down. Each pair stays on the path until the tail is scanned, which catches both a
        // circular spine and an element that points back to an earlier pair.
        Object p = object;
        size_t count = 0;
        for (; p.isPair(); p = p.cdr(), ++count) {
            if (!enterPath(p)) return refuse(object, "cyclic data");
            if (!scan(p.car(), depth + 1)) return false;
        }
        if (!fitsU32(count)) return refuse(object, "too long");
        if (!scan(p, depth + 1)) return false;
        for (Object q = object; q.isPair(); q = q.cdr()) leavePath(q);
        return true;
    }
    if (object.isVector()) {
        const Vector* v = object.toVector();
        if (!fitsU32(v->length())) return refuse(object, "too long");
        if (!enterPath(object)) return refuse(object, "cyclic data");
        for (size_t i = 0; i < v->length(); i++)
            if (!scan(v->ref(i), depth + 1)) return false;
        leavePath(object);
        return true;
    }
    if (object.isEqHashTable()) {
        if (!enterPath(object)) return refuse(object, "cyclic data");
        HashTable* table = eqTableOf(object);
        Object keys = table->keys();
        for (size_t i = 0; i < keys.toVector()->length(); i++) {
            Object key = keys.toVector()->ref(i);
            if (!scan(key, depth + 1)) return false;
            if (!scan(table->ref(key, FalseValue), depth + 1)) return false;
        }
        leavePath(object);
        return true;
    }
    if (object.isRegexp())
        return fitsU32(object.toRegexp()->pattern().size()) ? true : refuse(object, "too long");
    if (object.isRecordTypeDescriptor()) {
        // The entry holds the name one byte per character.
        Object name = object.toRecordTypeDescriptor()->name();
        if (!name.isSymbol()) return refuse(object, "record type name is not a symbol");
        const CodePoint* text = name.toSymbol()->name();
        if (!allNarrow(text, codePointLength(text))) return refuse(object, "record type name is not narrow");
        giveUid(name);
        giveUid(object);
        return true;
    }
    if (object.isRecord()) {
        // A record met again is already complete: its parts have uids.
        if (objectToUid_.contains(object.raw())) return true;
        const Record* r = object.toRecord();
        // A record reached again through its own fields has no uid yet, so it gets past the test
        // above and is caught here.
        if (!enterPath(object)) return refuse(object, "cyclic data");
        if (!scan(r->rtd(), depth + 1)) return false;
        for (int i = 0; i < r->fieldCount(); i++)
            if (!scan(r->fieldAt(i), depth + 1)) return false;
        leavePath(object);
        // Numbered after its descriptor and fields. A record of type p with one string field gives
        // the name 0, the descriptor 1, the string 2 and the record 3.
        giveUid(object);
        ++recordCount_;
        return true;
    }
    return refuse(object, "no fasl representation");
}

bool FaslWriter::put(Object object)
{
    // This must come first, since the writing code below cannot refuse anything.
    if (!scan(object, 0)) return false;
    // A record's uid travels as a fixnum item.
    if (uidOrder_.size() > static_cast<size_t>(Object::FixnumMax)) return refuse(object, "too many shared objects");
    writeObjectTable();
    writeDatum(object);
    return true;
}

// Multi-byte numbers go out low byte first: 300 is 0x012c and becomes 2c 01.
void FaslWriter::emitU16(uint32_t v)
{
    emitU8(v & 0xff);
    emitU8((v >> 8) & 0xff);
}

void FaslWriter::emitU32(uint32_t v)
{
    for (int i = 0; i < 4; i++) emitU8((v >> (8 * i)) & 0xff);
}

void FaslWriter::emitU64(uint64_t v)
{
    emitU32(static_cast<uint32_t>(v));
    emitU32(static_cast<uint32_t>(v >> 32));
}

// One wide character makes the whole text wide, at four bytes each. The count is in characters in
// both forms, so the kind byte alone tells the width.
void FaslWriter::writeText(uint8_t narrowKind, uint8_t wideKind, uint32_t uid, const int32_t* units, size_t n)
{
    const bool narrow = allNarrow(units, n);
    emitU8(narrow ? narrowKind : wideKind);
    emitU32(uid);
    emitU32(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; i++) {
        if (narrow) emitU8(static_cast<uint32_t>(units[i]));
        else emitU32(static_cast<uint32_t>(units[i]));
    }
}

void FaslWriter::writeObjectTable()
{
    const uint32_t size = static_cast<uint32_t>(uidOrder_.size());
    emitU32(size);
    // Records own uids but have no entry in the table, as their contents come with the datum. With
    // four uids of which one is a record, the header reads 4 and then 3.
    emitU32(size - recordCount_);
    for (uint32_t uid = 0; uid < size; uid++) {
        Object x = uidOrder_[uid];
        if (x.isSymbol()) {
            const CodePoint* name = x.toSymbol()->name();
            // Interned when the symbol table holds this very symbol.
            const bool interned = lookupSymbol(x.toSymbol()->text()) == x;
            writeText(interned ? KindSymbol : KindUninternedSymbol,
                      interned ? KindWideSymbol : KindWideUninternedSymbol, uid, name, codePointLength(name));
        } else if (x.isString()) {
            const CodePointString& s = x.toString()->data();
            writeText(KindString, KindWideString, uid, s.data(), s.size());
        } else if (x.isRecordTypeDescriptor()) {
            const CodePoint* name = x.toRecordTypeDescriptor()->name().toSymbol()->name();
            // Both kinds are the same here because the scan let only narrow names through.
            writeText(KindRecordTypeDescriptor, KindRecordTypeDescriptor, uid, name, codePointLength(name));
        }
    }
}

void FaslWriter::writeFixnum(int64_t v)
{
    // Picks the shortest form by value. Negative numbers fit none of the short forms and take the
    // last branch.
    if (v == 0) {
        emitU8(TagFixnum0);
    } else if (v == 1) {
        emitU8(TagFixnum1);
    } else if (v >= 2 && v <= 255) {
        emitU8(TagShortFixnum);
        emitU8(static_cast<uint32_t>(v));
    } else if (v >= 256 && v <= 65535) {
        emitU8(TagMediumFixnum);
        emitU16(static_cast<uint32_t>(v));
    } else {
        emitU8(TagFixnum);
        emitU32(static_cast<uint32_t>(static_cast<int32_t>(v)));
    }
}

// After the count come the tail, if it is not the empty list, and the elements from last to first,
// an order that lets a list be built by consing. (1 2 . 3) becomes the improper tag, 2, and then
// the items 3, 2, 1.
void FaslWriter::writeList(Object pair)
{
    ObjectBuffer elements;
    Object p = pair;
    for (; p.isPair(); p = p.cdr()) elements.push(p.car());
    if (p == EmptyList) {
        emitU8(TagList);
        emitU32(static_cast<uint32_t>(elements.size()));
    } else {
        emitU8(TagImproperList);
        emitU32(static_cast<uint32_t>(elements.size()));
        writeDatum(p);
    }
    for (size_t i = elements.size(); i-- > 0;) writeDatum(elements[i]);
}

void FaslWriter::writeDatum(Object x)
{
    if (x == EmptyList) {
        emitU8(TagNil);
    } else if (x == TrueValue) {
        emitU8(TagTrue);
    } else if (x == FalseValue) {
        emitU8(TagFalse);
    } else if (x.isFixnum()) {
        writeFixnum(x.toFixnum());
    } else if (x.isChar()) {
        emitU8(TagChar);
        emitU32(static_cast<uint32_t>(x.toChar()));
    } else if (x.isInstruction()) {
        emitU8(TagInstruction);
        emitU8(static_cast<uint32_t>(x.instructionOpcode()));
    } else if (x.isCompilerInstruction()) {
        emitU8(TagCompilerInstruction);
        emitU32(static_cast<uint32_t>(x.instructionOpcode()));
    } else if (x.isString() || x.isSymbol() || x.isRecordTypeDescriptor()) {
        emitU8(TagLookup);
        emitU32(uidOf(x));
    } else if (x.isRecord()) {
        // The first occurrence in writing order carries the contents and later ones only the uid.
        // This needs its own set, because lists are written backwards and the scan may have met
        // another occurrence first.
        if (!writtenRecords_.insert(x.raw(), 1)) {
            emitU8(TagLookup);
            emitU32(uidOf(x));
            return;
        }
        const Record* r = x.toRecord();
        emitU8(TagRecord);
        writeFixnum(uidOf(x));
        writeDatum(r->rtd());
        writeFixnum(r->fieldCount());
        for (int i = 0; i < r->fieldCount(); i++) writeDatum(r->fieldAt(i));
    } else if (x.isRegexp()) {
        const CodePointString& pattern = x.toRegexp()->pattern();
        emitU8(TagRegexp);
        emitU32(static_cast<uint32_t>(pattern.size()));
        for (CodePoint c : pattern) emitU32(static_cast<uint32_t>(c));
    } else if (x.isPair()) {
        writeList(x);
    } else if (x.isVector()) {
        const Vector* v = x.toVector();
        emitU8(TagVector);
        emitU32(static_cast<uint32_t>(v->length()));
        for (size_t i = 0; i < v->length(); i++) writeDatum(v->ref(i));
    } else if (x.isByteVector()) {
        const ByteVector* b = x.toByteVector();
        emitU8(TagByteVector);
        emitU32(static_cast<uint32_t>(b->length()));
        for (size_t i = 0; i < b->length(); i++) emitU8(b->u8Ref(i));
    } else if (x.isFlonum()) {
        uint64_t bits;
        const double d = flonumValue(x);
        // Copying the bits keeps negative zero and NaN payloads exact.
        std::memcpy(&bits, &d, sizeof bits);
        emitU8(TagFlonum);
        emitU64(bits);
    } else if (x.isBignum()) {
        emitU8(TagInt64);
        // mpz_get_si would drop high bits of a larger number, which the scan has ruled out.
        emitU64(static_cast<uint64_t>(static_cast<int64_t>(mpz_get_si(bignumValue(x)))));
    } else if (x.isEqHashTable()) {
        HashTable* table = eqTableOf(x);
        Object keys = table->keys();
        const size_t n = keys.toVector()->length();
        emitU8(TagEqHashTable);
        // The entry count is a tagged fixnum item, unlike the bare 32-bit counts of lists and
        // vectors.
        writeFixnum(static_cast<int64_t>(n));
        for (size_t i = 0; i < n; i++) {
            Object key = keys.toVector()->ref(i);
            writeDatum(key);
            writeDatum(table->ref(key, FalseValue));
        }
    }
}

namespace {

class ByteBufferOutput final : public FaslOutput {
public:
    void put(uint8_t byte) override
    {
        // Capacity runs 256, 512, 1024 and so on, so byte 257 causes the first copy. The old block
        // is not freed here but left to the collector.
        if (size_ == capacity_) {
            const size_t grown = capacity_ ? capacity_ * 2 : 256;
            uint8_t* fresh = static_cast<uint8_t*>(allocateAtomic(grown));
            if (size_) std::memcpy(fresh, bytes_, size_);
            bytes_ = fresh;
            capacity_ = grown;
        }
        bytes_[size_++] = byte;
    }
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace

Object faslWriteToByteVector(Object object, Object* refused)
{
    ByteBufferOutput out;
    FaslWriter writer(&out);
    if (!writer.put(object)) {
        if (refused) *refused = writer.refused();
        return FalseValue;
    }
    // The size is known only after writing, so the bytes are gathered first and then copied into a
    // bytevector of the exact length.
    Object bv = makeByteVector(out.size_);
    if (out.size_) std::memcpy(bv.toByteVector()->data(), out.bytes_, out.size_);
    return bv;
}

}  // namespace scheme
