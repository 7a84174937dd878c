// The whole-bytevector builtins: results and the errors in their check order.
#include <gtest/gtest.h>

#include <vector>

#include "ReaderTestSupport.h"
#include "builtins/data/ByteVectorHelpers.h"
#include "core/Builtin.h"
#include "core/Collector.h"
#include "core/ByteVector.h"
#include "core/Lists.h"
#include "core/Raise.h"

namespace scheme {
namespace {

using namespace readertest;

// Builds a bytevector through a Scheme list, so it depends on the helper tested at the end of the
// file. The values must be octets, since the helper answers a list it refuses with the empty list
// instead of a bytevector.
Object bytes(std::vector<int> values)
{
    Object list = EmptyList;
    // Cons adds at the front, so the values are taken from last to first: 1, 2, 3 ends up as (1 2
    // 3). Counting i down to 1 and using i - 1 avoids going below zero in an unsigned index.
    for (size_t i = values.size(); i > 0; --i) list = cons(Object::makeFixnum(values[i - 1]), list);
    return u8ListToByteVector(list);
}

Object fx(int64_t n) { return Object::makeFixnum(n); }

// Scanned storage: the arguments are often made inside the table itself.
using Args = std::vector<Object, gc_allocator<Object>>;

// A row states one outcome. With `message` null the result is compared with `value`; otherwise
// `value` is not looked at, and both `message` and `irritants` must be set. "()" means no
// irritants.
struct Call {
    const char* name;
    BuiltinFunction fn;
    Args args;
    const char* value;      // written result when no condition is expected
    const char* message;    // expected condition message, or null
    const char* irritants;  // expected irritants
};

TEST(ByteVectorBuiltins, Table)
{
    VM* vm = newVM();
    // Several rows share this object, so no row may change it. The copy! rows use it as the source
    // and name another target.
    const Object b1234 = bytes({1, 2, 3, 4});
    // Fill values have a range wider than an octet: -1 is stored as 255, while 256 and -129 are
    // refused with the value as irritant. In the copy! row "past end", 2 + 3 = 5 exceeds the four
    // source bytes. For u8-list->bytevector an improper list and a proper list with a bad element
    // give different messages, and in the second case the irritant is the whole list. The
    // native-endianness row expects a little-endian host.
    const Call calls[] = {
        {"make-bytevector fill -1", makeBytevectorEx, {fx(3), fx(-1)}, "#vu8(255 255 255)", nullptr, nullptr},
        {"make-bytevector zeroed", makeBytevectorEx, {fx(4)}, "#vu8(0 0 0 0)", nullptr, nullptr},
        {"make-bytevector empty", makeBytevectorEx, {fx(0)}, "#vu8()", nullptr, nullptr},
        {"make-bytevector 256", makeBytevectorEx, {fx(3), fx(256)}, nullptr,
         "invalid bytevector value. should be 0 <= v <= 255", "(256)"},
        {"make-bytevector -129", makeBytevectorEx, {fx(3), fx(-129)}, nullptr,
         "invalid bytevector value. should be 0 <= v <= 255", "(-129)"},
        {"make-bytevector char", makeBytevectorEx, {Object::makeChar('a')}, nullptr, "fixnum required, but got a", "()"},
        {"make-bytevector count", makeBytevectorEx, {fx(1), fx(2), fx(3)}, nullptr,
         "wrong number of arguments (required between 1 and 2, got 3)", "()"},
        {"make-bytevector negative", makeBytevectorEx, {fx(-1)}, nullptr,
         "bytevector size must be a non-negative fixnum", "(-1)"},
        {"bytevector-length", bytevectorLengthEx, {b1234}, "4", nullptr, nullptr},
        {"bytevector-length type", bytevectorLengthEx, {fx(1)}, nullptr, "bytevector required, but got 1", "()"},
        {"bytevector=? empty", bytevectorEqPEx, {bytes({}), bytes({})}, "#t", nullptr, nullptr},
        {"bytevector=? lengths", bytevectorEqPEx, {bytes({1}), bytes({1, 2})}, "#f", nullptr, nullptr},
        {"bytevector=? same", bytevectorEqPEx, {bytes({1, 2}), bytes({1, 2})}, "#t", nullptr, nullptr},
        {"bytevector=? differ", bytevectorEqPEx, {bytes({1, 2}), bytes({1, 3})}, "#f", nullptr, nullptr},
        {"bytevector-copy", bytevectorCopyEx, {b1234}, "#vu8(1 2 3 4)", nullptr, nullptr},
        {"bytevector-copy! negative start", bytevectorCopyBangEx, {b1234, fx(-1), bytes({0}), fx(0), fx(1)}, nullptr,
         "invalid range", "()"},
        {"bytevector-copy! negative k", bytevectorCopyBangEx, {b1234, fx(0), bytes({0}), fx(0), fx(-1)}, nullptr,
         "invalid range", "()"},
        {"bytevector-copy! past end", bytevectorCopyBangEx, {b1234, fx(2), bytes({0, 0}), fx(0), fx(3)}, nullptr,
         "invalid range", "()"},
        {"u8-list->bytevector 256", u8ListToBytevectorEx, {makeList2(fx(1), fx(256))}, nullptr,
         "proper u8 list required", "((1 256))"},
        {"u8-list->bytevector -1", u8ListToBytevectorEx, {makeList2(fx(1), fx(-1))}, nullptr,
         "proper u8 list required", "((1 -1))"},
        {"u8-list->bytevector empty", u8ListToBytevectorEx, {EmptyList}, "#vu8()", nullptr, nullptr},
        {"u8-list->bytevector improper", u8ListToBytevectorEx, {cons(fx(1), fx(2))}, nullptr,
         "list required, but got (1 . 2)", "()"},
        {"bytevector->u8-list", bytevectorToU8ListEx, {bytes({255, 0})}, "(255 0)", nullptr, nullptr},
        {"bytevector->u8-list empty", bytevectorToU8ListEx, {bytes({})}, "()", nullptr, nullptr},
        {"native-endianness", nativeEndiannessEx, {}, "little", nullptr, nullptr},
        {"native-endianness count", nativeEndiannessEx, {fx(1)}, nullptr,
         "wrong number of arguments (required 0, got 1)", "()"},
    };
    for (const Call& c : calls) {
        ConditionRecording recording;
        // The rows are const while the builtins take a pointer to mutable objects, so each call
        // works on its own copy of the arguments.
        Args args = c.args;
        const Object result = c.fn(vm, static_cast<int>(args.size()), args.data());
        if (c.message) {
            // This has to stop the test, because the lines below index the first condition.
            ASSERT_EQ(recording.conditions.size(), 1u) << c.name;
            EXPECT_EQ(recording.conditions[0].type, "&assertion") << c.name;
            EXPECT_EQ(recording.conditions[0].message, c.message) << c.name;
            EXPECT_EQ(recording.conditions[0].irritants, c.irritants) << c.name;
            EXPECT_EQ(result, UnspecifiedValue) << c.name;
        } else {
            // The text after the macro is evaluated only when the expectation fails, so condition
            // 0 is read only when there is one.
            EXPECT_TRUE(recording.conditions.empty()) << c.name << ": " << recording.conditions[0].message;
            EXPECT_EQ(show(result), c.value) << c.name;
        }
    }
}

TEST(ByteVectorBuiltins, FillAndOverlappingCopy)
{
    VM* vm = newVM();
    Object b = bytes({1, 2, 3, 4});
    // Source and target are the same bytevector, with the target one place higher. Copying byte by
    // byte from the front would spread the first byte and give 1 1 1 1 instead of 1 1 2 3.
    Object args[] = {b, fx(0), b, fx(1), fx(3)};
    EXPECT_EQ(bytevectorCopyBangEx(vm, 5, args), UnspecifiedValue);
    EXPECT_EQ(show(b), "#vu8(1 1 2 3)");
    // The opposite overlap, target below source: here copying from the back would go wrong, giving
    // 3 3 3 3 instead of 1 2 3 3.
    Object back[] = {b, fx(1), b, fx(0), fx(3)};
    bytevectorCopyBangEx(vm, 5, back);
    EXPECT_EQ(show(b), "#vu8(1 2 3 3)");
    // -128 is the lowest fill accepted and is stored as 256 - 128 = 128.
    Object fill[] = {b, fx(-128)};
    EXPECT_EQ(bytevectorFillBangEx(vm, 2, fill), UnspecifiedValue);
    EXPECT_EQ(show(b), "#vu8(128 128 128 128)");
    Object copy[] = {b};
    Object c = bytevectorCopyEx(vm, 1, copy);
    EXPECT_NE(c, b);
    // A new object alone would not be enough: if the storage were shared, a later change to one
    // would show in the other.
    EXPECT_NE(c.toByteVector()->data(), b.toByteVector()->data());
}

TEST(ByteVectorBuiltins, ListHelperRejectsNonOctets)
{
    // The empty list is the sign of refusal. It cannot be mistaken for a good result, because an
    // empty input gives #vu8().
    EXPECT_EQ(u8ListToByteVector(makeList1(Object::makeChar('a'))), EmptyList);
    EXPECT_EQ(u8ListToByteVector(makeList1(FalseValue)), EmptyList);
    // 0 and 255 are the ends of the octet range, and 128 is the first value with the top bit set.
    EXPECT_EQ(show(u8ListToByteVector(makeList3(fx(0), fx(128), fx(255)))), "#vu8(0 128 255)");
}

}  // namespace
}  // namespace scheme
