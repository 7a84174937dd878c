// Reading and writing one element of a bytevector: 8-, 16-, 32- and 64-bit
// integers and IEEE singles and doubles, with an explicit or the native
// (little-endian) byte order.
//
// Every member runs the same steps in the same order, so their errors come
// out alike: count, bytevector, fixnum index, the value's type (writers),
// endianness symbol (explicit forms), index in range, alignment (native
// readers and the IEEE native writers), the value's range, endianness
// little or big, then the access itself.
#include <cstdint>
#include <cstring>

#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "numeric/Number.h"

namespace scheme {

namespace {

// Turns table-like macro rows into the builtins that read and write bytevector elements. Each
// generated function holds a constant Element and passes it to readElement or writeElement, which
// validate through checkCommon before touching memory. In between, an element travels as the low
// bits of a uint64_t: loadBits and storeBits deal only with byte order, and the callers only with
// what the bits mean. Unsupported endianness symbols are caught separately and later, so
// checkEndianness must run before the access.
enum class Kind { Unsigned, Signed, Single, Double };

struct Element {
    const char* who;
    // In bytes: 1, 2, 4 or 8. The shifts and range limits are derived from it, and 8 is the most a
    // uint64_t can carry.
    int size;
    Kind kind;
    bool explicitOrder;  // takes an endianness argument
    bool aligned;        // the index must be a multiple of the size
};

// What a writer accepts; the range is checked after index and alignment.
struct Accepts {
    // The first letter also selects the type test in checkCommon: 'r' for real, 'e' for exact
    // integer, anything else for fixnum. Rewording a text can therefore change what is accepted.
    const char* typeText;  // "fixnum", "exact integer" or "real"
    const char* rangeMessage;
};

// Flonums and ratios fail even when integral in value, so 2.0 is refused.
bool isExactInteger(Object o) { return o.isFixnum() || o.isBignum(); }

// The first steps of every member, up to (not including) the value checks.
// index and the byte order come back through the out parameters.
bool checkCommon(VM* vm, const Element& e, int argc, Object* argv, int expectedArgc, bool isWriter,
                 const Accepts* accepts, size_t& index, bool& bigEndian)
{
    // The count comes first because the steps below index argv up to argc - 1.
    if (!checkArgumentCount(vm, e.who, argc, expectedArgc)) return false;
    if (!checkByteVector(vm, e.who, argv[0])) return false;
    if (!checkFixnum(vm, e.who, argv[1])) return false;
    if (isWriter) {
        const Object value = argv[2];
        const bool ok = accepts->typeText[0] == 'r' ? value.isReal()
                        : accepts->typeText[0] == 'e' ? isExactInteger(value)
                                                      : value.isFixnum();
        if (!checkType(vm, e.who, accepts->typeText, value, ok)) return false;
    }
    // The byte order is the last argument: argv[2] for readers, argv[3] for writers. Native forms
    // keep FalseValue, which is not BigSymbol and so selects little-endian.
    const Object endianness = e.explicitOrder ? argv[argc - 1] : FalseValue;
    if (e.explicitOrder && !checkSymbol(vm, e.who, endianness)) return false;

    const int64_t k = argv[1].toFixnum();
    // Testing length >= size first keeps length - size from wrapping below zero. With length 10
    // and size 4 the last valid index is 6; with length 3 no index is valid.
    const uint64_t length = argv[0].toByteVector()->length();
    // As an unsigned number a negative index never fits.
    if (!(length >= static_cast<uint64_t>(e.size) && static_cast<uint64_t>(k) <= length - e.size)) {
        raiseAssertionViolation(vm, e.who, e.size == 1 ? "index out of range." : "index out of range",
                                makeList1(argv[1]));
        return false;
    }
    // k is known to be non-negative here, so the remainder is too. For size 4, index 6 leaves 2
    // and is refused.
    if (e.aligned && k % e.size != 0) {
        raiseAssertionViolation(vm, e.who, "index not aligned", makeList1(argv[1]));
        return false;
    }
    index = static_cast<size_t>(k);
    // An unsupported symbol also gives false here. It is not an error yet, so the caller has to
    // reject it before using the flag.
    bigEndian = endianness == BigSymbol;
    return true;
}

// For explicit forms only: a native form's FalseValue would be refused.
bool checkEndianness(VM* vm, const Element& e, Object endianness)
{
    if (endianness == LittleSymbol || endianness == BigSymbol) return true;
    raiseAssertionViolation(vm, e.who, "unsupporeted endianness", makeList1(endianness));
    return false;
}

// Builds the value byte by byte, so neither the host's byte order nor the address's alignment
// matters. Bytes 12 34 (hex) give 0x1234 big-endian and 0x3412 little-endian. Bits above the
// element's size stay zero.
uint64_t loadBits(const uint8_t* p, int size, bool bigEndian)
{
    uint64_t bits = 0;
    for (int i = 0; i < size; i++) {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        // The cast must precede the shift: a uint8_t would be promoted to int, too narrow for
        // shifts up to 56.
        bits |= static_cast<uint64_t>(p[i]) << shift;
    }
    return bits;
}

// The inverse of loadBits. Bits above the element's size are dropped, which is what lets negative
// numbers arrive sign-extended to 64 bits.
void storeBits(uint8_t* p, int size, bool bigEndian, uint64_t bits)
{
    for (int i = 0; i < size; i++) {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        p[i] = static_cast<uint8_t>(bits >> shift);
    }
}

Object readElement(VM* vm, const Element& e, int argc, Object* argv)
{
    // Both are left uninitialized and set only when checkCommon returns true, so they must not be
    // read after a failure.
    size_t index;
    bool bigEndian;
    KELP_CHECK(checkCommon(vm, e, argc, argv, e.explicitOrder ? 3 : 2, false, nullptr, index, bigEndian));
    if (e.explicitOrder) KELP_CHECK(checkEndianness(vm, e, argv[2]));
    const uint64_t bits = loadBits(argv[0].toByteVector()->data() + index, e.size, bigEndian);
    switch (e.kind) {
    case Kind::Unsigned:
        return makeIntegerFromUint64(bits);
    case Kind::Signed: {
        // Sign extension: the element's top bit moves to bit 63, and the arithmetic right shift
        // copies it back down. For size 1, 0xFE is shifted by 56 each way and becomes -2; for size
        // 8 the shift is 0.
        const int unused = 64 - 8 * e.size;
        return makeIntegerFromInt64(static_cast<int64_t>(bits << unused) >> unused);
    }
    case Kind::Single: {
        // The bits are copied, not converted, since a cast from integer to float would change the
        // number. Widening the single to a double is exact.
        uint32_t b32 = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, sizeof f);
        return makeFlonum(static_cast<double>(f));
    }
    case Kind::Double: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return makeFlonum(d);
    }
    }
    return UnspecifiedValue;
}

// The value's range for an integer element of e's size and signedness.
bool integerInRange(const Element& e, Object v)
{
    // Eight bytes need their own tests, because the limits computed below would shift past what
    // int64_t can hold.
    if (e.size == 8) return e.kind == Kind::Signed ? numberFitsInt64(v) : numberFitsUint64(v);
    // Must precede numberToInt64, so that a large bignum counts as out of range instead of being
    // converted.
    if (!numberFitsInt64(v)) return false;
    const int64_t n = numberToInt64(v);
    const int bits = 8 * e.size;
    // For 16 bits this allows -32768 to 32767, and the unsigned line below 0 to 65535.
    if (e.kind == Kind::Signed) return n >= -(int64_t(1) << (bits - 1)) && n < (int64_t(1) << (bits - 1));
    return n >= 0 && n < (int64_t(1) << bits);
}

Object writeElement(VM* vm, const Element& e, const Accepts& accepts, int argc, Object* argv)
{
    size_t index;
    bool bigEndian;
    KELP_CHECK(checkCommon(vm, e, argc, argv, e.explicitOrder ? 4 : 3, true, &accepts, index, bigEndian));
    const Object value = argv[2];
    uint64_t bits = 0;
    if (e.kind == Kind::Single || e.kind == Kind::Double) {
        // Singles pass through double first, so a value like 1/3 is rounded twice. IEEE elements
        // get no range check.
        const double d = numberToDouble(value);
        if (e.kind == Kind::Single) {
            const float f = static_cast<float>(d);
            uint32_t b32;
            std::memcpy(&b32, &f, sizeof b32);
            bits = b32;
        } else {
            std::memcpy(&bits, &d, sizeof bits);
        }
    } else {
        if (!integerInRange(e, value)) return raiseAssertionViolation(vm, e.who, accepts.rangeMessage, makeList1(value));
        // A negative value becomes its two's complement pattern: -2 gives ...FFFE, of which a
        // 16-bit little-endian store keeps FE FF.
        bits = e.kind == Kind::Signed ? static_cast<uint64_t>(numberToInt64(value)) : numberToUint64(value);
    }
    // This comes after the range check, so a value out of range is reported before a bad byte
    // order. It also comes before the store, so a refused call leaves the bytevector unchanged.
    if (e.explicitOrder) KELP_CHECK(checkEndianness(vm, e, argv[3]));
    storeBits(argv[0].toByteVector()->data() + index, e.size, bigEndian, bits);
    return UnspecifiedValue;
}

// With the fixnum entries, a bignum fails the type test and never reaches the range message; 256
// passes as a fixnum and then fails the range. Exact lets bignums through to the range check.
constexpr Accepts Fixnum8{"fixnum", "value out of range. should be 0 <= value <= 255"};
constexpr Accepts SignedFixnum8{"fixnum", "value out of range. should be -128 <= value <= 127"};
constexpr Accepts Fixnum16{"fixnum", "value out of range"};
constexpr Accepts Exact{"exact integer", "value out of range"};
// The message is empty because writeElement uses it only for integer kinds.
constexpr Accepts Real{"real", ""};

}  // namespace

// Expanded outside the unnamed namespace, so the generated functions have external linkage. The
// static Element is constant and shared by all calls.
#define KELP_READER(fn, who, size, kind, explicitOrder, aligned)               \
    Object fn(VM* vm, int argc, Object* argv)                                  \
    {                                                                          \
        static const Element e{who, size, Kind::kind, explicitOrder, aligned}; \
        return readElement(vm, e, argc, argv);                                 \
    }

// accepts names one of the constants above, which writeElement takes by reference.
#define KELP_WRITER(fn, who, size, kind, explicitOrder, aligned, accepts)      \
    Object fn(VM* vm, int argc, Object* argv)                                  \
    {                                                                          \
        static const Element e{who, size, Kind::kind, explicitOrder, aligned}; \
        return writeElement(vm, e, accepts, argc, argv);                       \
    }

// After the Scheme name come size, kind, explicitOrder and aligned. Among the readers, explicit
// forms have true, false and native ones false, true. One-byte elements have neither an order nor
// an alignment, so both are false.
KELP_READER(bytevectorU8RefEx, "bytevector-u8-ref", 1, Unsigned, false, false)
KELP_READER(bytevectorS8RefEx, "bytevector-s8-ref", 1, Signed, false, false)
KELP_READER(bytevectorU16RefEx, "bytevector-u16-ref", 2, Unsigned, true, false)
KELP_READER(bytevectorS16RefEx, "bytevector-s16-ref", 2, Signed, true, false)
KELP_READER(bytevectorU16NativeRefEx, "bytevector-u16-native-ref", 2, Unsigned, false, true)
KELP_READER(bytevectorS16NativeRefEx, "bytevector-s16-native-ref", 2, Signed, false, true)
KELP_READER(bytevectorU32RefEx, "bytevector-u32-ref", 4, Unsigned, true, false)
KELP_READER(bytevectorS32RefEx, "bytevector-s32-ref", 4, Signed, true, false)
KELP_READER(bytevectorU32NativeRefEx, "bytevector-u32-native-ref", 4, Unsigned, false, true)
KELP_READER(bytevectorS32NativeRefEx, "bytevector-s32-native-ref", 4, Signed, false, true)
KELP_READER(bytevectorU64RefEx, "bytevector-u64-ref", 8, Unsigned, true, false)
KELP_READER(bytevectorS64RefEx, "bytevector-s64-ref", 8, Signed, true, false)
KELP_READER(bytevectorU64NativeRefEx, "bytevector-u64-native-ref", 8, Unsigned, false, true)
KELP_READER(bytevectorS64NativeRefEx, "bytevector-s64-native-ref", 8, Signed, false, true)
KELP_READER(bytevectorIeeeSingleRefEx, "bytevector-ieee-single-ref", 4, Single, true, false)
KELP_READER(bytevectorIeeeSingleNativeRefEx, "bytevector-ieee-single-native-ref", 4, Single, false, true)
KELP_READER(bytevectorIeeeDoubleRefEx, "bytevector-ieee-double-ref", 8, Double, true, false)
KELP_READER(bytevectorIeeeDoubleNativeRefEx, "bytevector-ieee-double-native-ref", 8, Double, false, true)

KELP_WRITER(bytevectorU8SetBangEx, "bytevector-u8-set!", 1, Unsigned, false, false, Fixnum8)
KELP_WRITER(bytevectorS8SetBangEx, "bytevector-s8-set!", 1, Signed, false, false, SignedFixnum8)
KELP_WRITER(bytevectorU16SetBangEx, "bytevector-u16-set!", 2, Unsigned, true, false, Fixnum16)
KELP_WRITER(bytevectorS16SetBangEx, "bytevector-s16-set!", 2, Signed, true, false, Fixnum16)
KELP_WRITER(bytevectorU16NativeSetBangEx, "bytevector-u16-native-set!", 2, Unsigned, false, false, Fixnum16)
KELP_WRITER(bytevectorS16NativeSetBangEx, "bytevector-s16-native-set!", 2, Signed, false, false, Fixnum16)
// The 32-bit writers take every exact integer of their range, bignums from
// 2^29 up included.
KELP_WRITER(bytevectorU32SetBangEx, "bytevector-u32-set!", 4, Unsigned, true, false, Exact)
KELP_WRITER(bytevectorS32SetBangEx, "bytevector-s32-set!", 4, Signed, true, false, Exact)
KELP_WRITER(bytevectorU32NativeSetBangEx, "bytevector-u32-native-set!", 4, Unsigned, false, false, Exact)
KELP_WRITER(bytevectorS32NativeSetBangEx, "bytevector-s32-native-set!", 4, Signed, false, false, Exact)
KELP_WRITER(bytevectorU64SetBangEx, "bytevector-u64-set!", 8, Unsigned, true, false, Exact)
KELP_WRITER(bytevectorS64SetBangEx, "bytevector-s64-set!", 8, Signed, true, false, Exact)
KELP_WRITER(bytevectorU64NativeSetBangEx, "bytevector-u64-native-set!", 8, Unsigned, false, false, Exact)
KELP_WRITER(bytevectorS64NativeSetBangEx, "bytevector-s64-native-set!", 8, Signed, false, false, Exact)
KELP_WRITER(bytevectorIeeeSingleSetBangEx, "bytevector-ieee-single-set!", 4, Single, true, false, Real)
KELP_WRITER(bytevectorIeeeSingleNativeSetBangEx, "bytevector-ieee-single-native-set!", 4, Single, false, true, Real)
KELP_WRITER(bytevectorIeeeDoubleSetBangEx, "bytevector-ieee-double-set!", 8, Double, true, false, Real)
KELP_WRITER(bytevectorIeeeDoubleNativeSetBangEx, "bytevector-ieee-double-native- set!", 8, Double, false, true, Real)

#undef KELP_READER
#undef KELP_WRITER

}  // namespace scheme
