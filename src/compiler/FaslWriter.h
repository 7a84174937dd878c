// FaslWriter: writes one Object as a fasl stream (FaslFormat.h).
//
// put() first scans the whole datum, giving uids to the shared objects and
// refusing, before a single byte is written, everything the format cannot
// carry faithfully:
// - objects of kinds the format has no tag for (procedures, ports,
//   unspecified, rationals, ...);
// - cycles through pairs, vectors, hashtables or records (the format
//   writes every pair and vector once per occurrence, so a cycle has no
//   finite stream);
// - exact integers outside the signed 64-bit range;
// - record-type names with a code point above 255 (their entry kind is
//   narrow only);
// - instruction opcodes outside the instruction set;
// - nesting deeper than the reader accepts.
// A refused datum leaves the output untouched; refused() names the object.
//
// Text goes narrow (one byte per character) only when every code point of
// it is below 256, so no name is ever cut down.
//
// State belongs to one put() call; the class is trivially destructible
// (tables in collector memory), so a port error that long-jumps out of the
// writing phase leaves nothing behind.
#ifndef SCHEME_COMPILER_FASLWRITER_H
#define SCHEME_COMPILER_FASLWRITER_H

#include <cstddef>
#include <cstdint>

#include "compiler/IdentityMap.h"
#include "compiler/ObjectBuffer.h"
#include "core/Object.h"

namespace scheme {

// A sink of bytes.
class FaslOutput {
public:
    virtual void put(uint8_t byte) = 0;

protected:
    ~FaslOutput() = default;
};

class FaslWriter {
public:
    explicit FaslWriter(FaslOutput* output);

    // Writes the whole stream; false (nothing written) when refused.
    bool put(Object object);

    Object refused() const { return refused_; }
    // Why the datum was refused (for diagnostics; conditions carry the
    // message "not supported serialization").
    const char* refusal() const { return refusal_; }

private:
    bool refuse(Object object, const char* why);
    bool scan(Object object, int depth);
    bool enterPath(Object object);
    void leavePath(Object object) { onPath_.erase(object.raw()); }
    void giveUid(Object object);

    void emitU8(uint32_t v) { output_->put(static_cast<uint8_t>(v)); }
    void emitU16(uint32_t v);
    void emitU32(uint32_t v);
    void emitU64(uint64_t v);
    void writeObjectTable();
    void writeText(uint8_t narrowKind, uint8_t wideKind, uint32_t uid, const int32_t* units, size_t n);
    void writeDatum(Object object);
    void writeList(Object pair);
    void writeFixnum(int64_t v);
    uint32_t uidOf(Object object) const;

    FaslOutput* output_;
    IdentityMap objectToUid_;
    IdentityMap writtenRecords_;
    IdentityMap onPath_;     // containers on the scan's current path
    ObjectBuffer uidOrder_;  // the shared objects, indexed by uid
    uint32_t recordCount_;
    Object refused_;
    const char* refusal_;
};

// Writes the stream into a new bytevector; FalseValue when refused (and
// *refused, when given, is set to the offending object).
Object faslWriteToByteVector(Object object, Object* refused);

}  // namespace scheme

#endif  // SCHEME_COMPILER_FASLWRITER_H
