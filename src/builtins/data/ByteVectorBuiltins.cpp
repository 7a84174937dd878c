// The whole-bytevector builtins: make, measure, compare, fill, copy, convert
// to and from lists, and native-endianness. Element access lives with the
// other bytevector element builtins.
#include <cstring>

#include "builtins/data/ByteVectorHelpers.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"

namespace scheme {

namespace {

// Fills may be given as signed (-128..127) or unsigned (0..255) octets; the
// byte stored is the low 8 bits either way.
bool checkFill(VM* vm, const char* who, Object fill)
{
    // The type test has to come before toFixnum, which is meaningful only for a fixnum.
    if (!checkFixnum(vm, who, fill)) return false;
    const int64_t v = fill.toFixnum();
    // Both -1 and 255 pass and stand for the byte FF, while -129 and 256 raise.
    if (v < -128 || v > 255) {
        raiseAssertionViolation(vm, who, "invalid bytevector value. should be 0 <= v <= 255", makeList1(fill));
        return false;
    }
    return true;
}

}  // namespace

Object makeBytevectorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-bytevector";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    KELP_CHECK(checkFixnum(vm, who, argv[0]));
    const int64_t k = argv[0].toFixnum();
    // argv[1] exists only when argc is 2. The fill is checked before the sign of the size, so a
    // call with size -1 and fill 300 reports the fill.
    if (argc == 2) KELP_CHECK(checkFill(vm, who, argv[1]));
    // A negative size passes the fixnum check; it must never reach the
    // allocator as a huge unsigned count.
    if (k < 0) return raiseAssertionViolation(vm, who, "bytevector size must be a non-negative fixnum", makeList1(argv[0]));
    // Without a fill the bytes are zero: uncleared collector memory would
    // show old heap contents to the program.
    return makeByteVectorFilled(static_cast<size_t>(k), argc == 2 ? argv[1].toFixnum() : 0);
}

Object bytevectorLengthEx(VM* vm, int argc, Object* argv)
{
    const char* who = "bytevector-length";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    return Object::makeFixnum(static_cast<int64_t>(argv[0].toByteVector()->length()));
}

Object bytevectorEqPEx(VM* vm, int argc, Object* argv)
{
    const char* who = "bytevector=?";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    KELP_CHECK(checkByteVector(vm, who, argv[1]));
    const ByteVector* a = argv[0].toByteVector();
    const ByteVector* b = argv[1].toByteVector();
    // Comparing lengths first also keeps memcmp below within both buffers, since a single length
    // bounds the two reads.
    if (a->length() != b->length()) return FalseValue;
    // Two empty bytevectors are equal without calling memcmp, which requires valid pointers even
    // for a size of zero.
    return makeBoolean(a->length() == 0 || std::memcmp(a->data(), b->data(), a->length()) == 0);
}

Object bytevectorFillBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "bytevector-fill!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    KELP_CHECK(checkFill(vm, who, argv[1]));
    ByteVector* bv = argv[0].toByteVector();
    // The mask maps a signed fill to its octet, so -1 becomes 255 and -128 becomes 128. An empty
    // bytevector skips memset and its pointer is not used.
    if (bv->length()) std::memset(bv->data(), static_cast<int>(argv[1].toFixnum() & 0xFF), bv->length());
    return UnspecifiedValue;
}

Object bytevectorCopyEx(VM* vm, int argc, Object* argv)
{
    const char* who = "bytevector-copy";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    const ByteVector* src = argv[0].toByteVector();
    // makeByteVector leaves the bytes uncleared, so the copy has to cover the full length. The
    // target is a new object that cannot overlap the source, which is why memcpy will do here.
    Object copy = makeByteVector(src->length());
    if (src->length()) std::memcpy(copy.toByteVector()->data(), src->data(), src->length());
    return copy;
}

// The arguments are source, source start, target, target start and byte count, in that order.
Object bytevectorCopyBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "bytevector-copy!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 5));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    KELP_CHECK(checkByteVector(vm, who, argv[2]));
    KELP_CHECK(checkFixnum(vm, who, argv[3]));
    KELP_CHECK(checkFixnum(vm, who, argv[4]));
    ByteVector* src = argv[0].toByteVector();
    ByteVector* dst = argv[2].toByteVector();
    const int64_t srcStart = argv[1].toFixnum();
    const int64_t dstStart = argv[3].toFixnum();
    const int64_t k = argv[4].toFixnum();
    // The lengths are made signed so that the range test compares signed values throughout.
    // Against an unsigned length a negative number would turn into a huge one.
    const int64_t srcLength = static_cast<int64_t>(src->length());
    const int64_t dstLength = static_cast<int64_t>(dst->length());
    // Each range may end exactly at the length: with 5 source bytes and start 3, a count of 2
    // passes and 3 raises. A count of 0 is accepted even when a start equals its length. The test
    // comes before the move, so a refused call leaves the target unchanged.
    if (k < 0 || srcStart < 0 || srcStart + k > srcLength || dstStart < 0 || dstStart + k > dstLength)
        return raiseAssertionViolation(vm, who, "invalid range", EmptyList);
    // memmove: source and target may be the same bytevector.
    if (k) std::memmove(dst->data() + dstStart, src->data() + srcStart, static_cast<size_t>(k));
    return UnspecifiedValue;
}

Object u8ListToBytevectorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "u8-list->bytevector";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkList(vm, who, argv[0]));
    // The helper stops at the first non-pair without complaint, so the list check has to come
    // first. Its EmptyList marker is distinct from an empty bytevector: an empty list gives a
    // bytevector of length 0 and does not raise.
    const Object bv = u8ListToByteVector(argv[0]);
    if (bv == EmptyList) return raiseAssertionViolation(vm, who, "proper u8 list required", makeList1(argv[0]));
    return bv;
}

Object bytevectorToU8ListEx(VM* vm, int argc, Object* argv)
{
    const char* who = "bytevector->u8-list";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    return byteVectorToU8List(argv[0]);
}

// The answer is a constant and is not probed from the machine, so a port to a big-endian host has
// to change it.
Object nativeEndiannessEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "native-endianness", argc, 0));
    return LittleSymbol;
}

}  // namespace scheme
