// Bytevector element access: values, byte orders and the error steps.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <string>

#include "builtins/data/ByteVectorHelpers.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Equality.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "numeric/Arithmetic.h"
#include "numeric/Number.h"

namespace scheme {
namespace {

// Each test calls the bytevector builtins directly as C++ functions: call() lays its arguments out
// in an argv array and hands them over with the fixture's VM. Tables of cases hold a builtin, its
// arguments and the expected outcome. Errors are observed through a ConditionRecording declared
// before the call, whose conditions are then read. Google Test builds a new fixture for each test,
// so no VM is shared between tests.
class ByteVectorAccess : public ::testing::Test {
protected:
    // The VM is constructed inside GC_malloc memory, which the collector scans, so objects that
    // its fields point to stay reachable while the VM is. Nothing deletes it.
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        // Room for eight arguments, so a call must not pass more. The real count goes along as n,
        // which lets a short list exercise the argument count check.
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    static Object fx(int64_t n) { return Object::makeFixnum(n); }
    static Object bytes(std::initializer_list<int> bs)
    {
        Object list = EmptyList;
        // Runs from the last byte to the first because cons adds at the front: for {1, 2} it
        // conses 2, then 1, and gives the list (1 2).
        for (auto it = std::rbegin(bs); it != std::rend(bs); ++it) list = cons(fx(*it), list);
        return u8ListToByteVector(list);
    }
    static Object little() { return LittleSymbol; }
    static Object big() { return BigSymbol; }
};

TEST_F(ByteVectorAccess, Reads)
{
    // The rows check sign and byte order: bytes 2, 3 read big-endian give 2 * 256 + 3 = 515, and
    // 255, 254 give 0xFFFE, which is -2 when signed. The last row expects 0x0403 from bytes 3, 4,
    // so it holds on a little-endian host.
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        Object expected;
    } cases[] = {
        {bytevectorS8RefEx, {bytes({255}), fx(0)}, fx(-1)},
        {bytevectorU16RefEx, {bytes({1, 2, 3, 4}), fx(1), big()}, fx(515)},
        {bytevectorS16RefEx, {bytes({255, 254}), fx(0), big()}, fx(-2)},
        {bytevectorU32RefEx, {bytes({255, 255, 255, 255}), fx(0), little()}, makeIntegerFromUint32(4294967295u)},
        {bytevectorS32RefEx, {bytes({0, 0, 0, 128}), fx(0), little()}, makeIntegerFromInt64(-2147483648LL)},
        {bytevectorU64NativeRefEx, {bytes({255, 255, 255, 255, 255, 255, 255, 255}), fx(0)}, makeIntegerFromUint64(~0ull)},
        {bytevectorIeeeDoubleRefEx, {bytes({63, 240, 0, 0, 0, 0, 0, 0}), fx(0), big()}, makeFlonum(1.0)},
        {bytevectorU16NativeRefEx, {bytes({1, 2, 3, 4}), fx(2)}, fx(0x0403)},
    };
    // Compared with eqv because large integers and flonums are separate heap objects even when
    // their values agree. The pointer difference gives the row's index in the table.
    for (const auto& c : cases) EXPECT_TRUE(c.expected.eqv(call(c.f, c.args))) << "case " << (&c - cases);
}

TEST_F(ByteVectorAccess, WritesRoundTrip)
{
    Object b = bytes({0, 0, 0, 0, 0, 0, 0, 0});
    // 2^64 - 1 has all 64 bits set, so all eight bytes must become 255 in either byte order.
    Object big64 = makeIntegerFromUint64(~0ull);
    EXPECT_EQ(call(bytevectorU64SetBangEx, {b, fx(0), big64, big()}), UnspecifiedValue);
    for (size_t i = 0; i < 8; i++) EXPECT_EQ(b.toByteVector()->u8Ref(i), 255);
    // A 32-bit value past the fixnum range is accepted.
    call(bytevectorU32SetBangEx, {b, fx(0), makeIntegerFromUint32(4000000000u), little()});
    // 4000000000 lies below 2^32 but above the largest fixnum, 536870911, so the reader has to
    // build a larger integer.
    EXPECT_TRUE(makeIntegerFromUint32(4000000000u).eqv(call(bytevectorU32RefEx, {b, fx(0), little()})));
    call(bytevectorS8SetBangEx, {b, fx(0), fx(-128)});
    EXPECT_EQ(call(bytevectorS8RefEx, {b, fx(0)}), fx(-128));
    call(bytevectorU16NativeSetBangEx, {b, fx(1), fx(5)});  // integer native writers need no alignment
    // The value 5 is stored as bytes 5, 0 at offsets 1 and 2. Reading them as little-endian again
    // assumes a little-endian host; the other order would give 1280.
    EXPECT_EQ(call(bytevectorU16RefEx, {b, fx(1), little()}), fx(5));
    call(bytevectorIeeeSingleSetBangEx, {b, fx(0), makeFlonum(0.1), little()});
    // 0.1 has no exact single-precision form, so the expected value is the rounded float widened
    // to double, not 0.1 itself.
    EXPECT_TRUE(makeFlonum(static_cast<double>(0.1f)).eqv(call(bytevectorIeeeSingleRefEx, {b, fx(0), little()})));
    call(bytevectorIeeeDoubleNativeSetBangEx, {b, fx(0), fx(3)});
    // The writer was given the fixnum 3, but the reader returns a flonum, hence 3.0.
    EXPECT_TRUE(makeFlonum(3.0).eqv(call(bytevectorIeeeDoubleNativeRefEx, {b, fx(0)})));
    call(bytevectorS64SetBangEx, {b, fx(0), fx(-2), big()});
    EXPECT_EQ(call(bytevectorS64RefEx, {b, fx(0), big()}), fx(-2));
}

TEST_F(ByteVectorAccess, Errors)
{
    Object two = bytes({1, 2});
    Object four = bytes({1, 2, 3, 4});
    Object eight = bytes({0, 0, 0, 0, 0, 0, 0, 0});
    // A message is the expected beginning of the recorded one, and nullptr marks a call that must
    // succeed. With one byte and the symbol middle the index error wins, so the index is checked
    // before the byte order. 2^63 fits an unsigned 64-bit field but is one above the signed
    // maximum.
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        const char* message;
    } cases[] = {
        {bytevectorU16RefEx, {bytes({1}), fx(0), little()}, "index out of range"},
        {bytevectorU8RefEx, {two, fx(2)}, "index out of range."},
        {bytevectorU8RefEx, {two, fx(-1)}, "index out of range."},
        {bytevectorU16NativeRefEx, {four, fx(1)}, "index not aligned"},
        {bytevectorU16RefEx, {two, fx(0), internLiteral("middle")}, "unsupporeted endianness"},
        {bytevectorU16RefEx, {bytes({1}), fx(0), internLiteral("middle")}, "index out of range"},
        {bytevectorU16RefEx, {two, fx(0), fx(1)}, "symbol required, but got 1"},
        {bytevectorS8SetBangEx, {two, fx(0), fx(128)}, "value out of range"},
        {bytevectorS8SetBangEx, {two, fx(0), fx(-129)}, "value out of range"},
        {bytevectorU8SetBangEx, {two, fx(0), fx(256)}, "value out of range. should be 0 <= value <= 255"},
        {bytevectorU8SetBangEx, {two, fx(0), makeFlonum(1.0)}, "fixnum required, but got "},
        {bytevectorU32SetBangEx, {four, fx(0), fx(-1), little()}, "value out of range"},
        {bytevectorU32SetBangEx, {four, fx(0), makeIntegerFromUint64(1ull << 32), little()}, "value out of range"},
        {bytevectorU64SetBangEx, {eight, fx(0), makeIntegerFromUint64(1ull << 63), big()}, nullptr},
        {bytevectorS64SetBangEx, {eight, fx(0), makeIntegerFromUint64(1ull << 63), big()}, "value out of range"},
        {bytevectorS64SetBangEx, {eight, fx(0), makeFlonum(1.0), big()}, "exact integer required, but got "},
        {bytevectorIeeeSingleNativeSetBangEx, {eight, fx(2), fx(1)}, "index not aligned"},
        {bytevectorU8RefEx, {fx(1), fx(0)}, "bytevector required, but got 1"},
        {bytevectorU8RefEx, {two}, "wrong number of arguments (required 2, got 1)"},
    };
    for (const auto& c : cases) {
        // A new recording for each row keeps the count at exactly one per failing call.
        ConditionRecording recording;
        const Object result = call(c.f, c.args);
        if (!c.message) {  // accepted
            EXPECT_TRUE(recording.conditions.empty()) << "case " << (&c - cases);
            continue;
        }
        EXPECT_EQ(result, UnspecifiedValue);
        ASSERT_EQ(recording.conditions.size(), 1u) << "case " << (&c - cases);
        const std::string expected(c.message);
        // Only the first expected.size() characters are compared, so a row can stop before the
        // printed form of the offending object.
        EXPECT_EQ(recording.conditions[0].message.substr(0, expected.size()), expected) << "case " << (&c - cases);
    }
    // 2^64 does not fit: the value irritant comes back.
    ConditionRecording recording;
    // 2^64 does not fit a uint64_t, so it is made by adding 1 to the largest one.
    Object tooBig = numberAdd(makeIntegerFromUint64(~0ull), fx(1));
    call(bytevectorU64SetBangEx, {eight, fx(0), tooBig, big()});
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].message, "value out of range");
    // The accepted row above stored 2^63 big-endian in this same bytevector, as 128 followed by
    // seven zeros.
    EXPECT_EQ(eight.toByteVector()->u8Ref(7), 0);  // unchanged
}

}  // namespace
}  // namespace scheme
