// UTF conversions between strings and bytevectors.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "builtins/data/ByteVectorHelpers.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

namespace scheme {
namespace {

// Exercises the UTF-8, UTF-16 and UTF-32 conversions by calling the builtin functions directly
// with a VM and an argument array, so no Scheme program has to run. Input is made as Scheme
// objects, passed through call, and the result turned back into plain C++ values that gtest can
// compare and print. The test framework builds a new fixture for each test, so each one starts
// with its own VM.
class TextEncodings : public ::testing::Test {
protected:
    // Placement new puts the VM in collector memory, so the objects it points to are found when
    // the collector scans it.
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    static Object bytes(std::initializer_list<int> bs)
    {
        // cons adds at the front, so the bytes are taken from the back: {0, 65} conses 65, then 0,
        // and gives (0 65).
        Object list = EmptyList;
        for (auto it = std::rbegin(bs); it != std::rend(bs); ++it) list = cons(Object::makeFixnum(*it), list);
        return u8ListToByteVector(list);
    }
    static std::vector<int> contents(Object bv)
    {
        std::vector<int> out;
        for (size_t i = 0; i < bv.toByteVector()->length(); i++) out.push_back(bv.toByteVector()->u8Ref(i));
        return out;
    }
    static std::u32string text(Object s)
    {
        std::u32string out;
        // A failed conversion returns something other than a string; this marker equals no
        // expected text, so the row fails without toString being used on a wrong kind.
        if (!s.isString()) return U"<not a string>";
        for (CodePoint c : s.toString()->data()) out += static_cast<char32_t>(c);
        return out;
    }
    static Object str(const char* s) { return makeStringFromCString(s); }
};

TEST_F(TextEncodings, Decoding)
{
    // Bytes 255 254 are the little-endian mark, so 65 0 reads as 0x0041 even when big is asked
    // for, and even when the endianness argument is the number 5. A true third argument keeps the
    // mark as the character U+FEFF. Three bytes cannot fill a UTF-32 unit and give one U+FFFD.
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        std::u32string expected;
    } cases[] = {
        {utf16ToStringEx, {bytes({255, 254, 65, 0}), BigSymbol}, U"A"},  // the mark wins
        {utf16ToStringEx, {bytes({255, 254, 65, 0}), Object::makeFixnum(5)}, U"A"},
        {utf16ToStringEx, {bytes({0, 65}), BigSymbol}, U"A"},
        {utf16ToStringEx, {bytes({254, 255, 0, 65}), BigSymbol, TrueValue}, U"\uFEFFA"},
        {utf16ToStringEx, {bytes({254, 255, 0, 65}), LittleSymbol, FalseValue}, U"A"},
        {utf32ToStringEx, {bytes({0, 0, 254, 255, 0, 0, 0, 65}), LittleSymbol}, U"A"},
        {utf32ToStringEx, {bytes({65, 0, 0}), LittleSymbol}, U"\uFFFD"},
        {utf8ToStringEx, {bytes({97, 13, 10, 98})}, U"a\r\nb"},  // no end-of-line folding
        {utf8ToStringEx, {bytes({255})}, U"\uFFFD"},
        {utf8ToStringEx, {bytes({0xEF, 0xBB, 0xBF, 65})}, U"\uFEFFA"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(call(c.f, c.args)), c.expected) << "case " << (&c - cases);
}

TEST_F(TextEncodings, Encoding)
{
    EXPECT_EQ(contents(call(stringToUtf16Ex, {str("A")})), (std::vector<int>{0, 65}));
    EXPECT_EQ(contents(call(stringToUtf16Ex, {str("A"), LittleSymbol})), (std::vector<int>{65, 0}));
    EXPECT_EQ(contents(call(stringToUtf32Ex, {str("A")})), (std::vector<int>{0, 0, 0, 65}));
    EXPECT_EQ(contents(call(stringToUtf8Ex, {str("")})), (std::vector<int>{}));
    // str has to read C3 A9 as the single character U+00E9; taken as two characters, they would
    // encode to four bytes.
    EXPECT_EQ(contents(call(stringToUtf8Ex, {str("h\xc3\xa9\n")})), (std::vector<int>{104, 0xC3, 0xA9, 10}));
}

TEST_F(TextEncodings, Errors)
{
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        const char* who;
        const char* message;
    } cases[] = {
        {utf16ToStringEx, {bytes({0, 65}), internLiteral("middle")}, "utf16->string", "endianness should be little or big"},
        {utf16ToStringEx, {bytes({0, 65}), str("big")}, "utf16->string", "symbol required, but got "},
        {stringToUtf8Ex, {Object::makeFixnum(5)}, "string->bytevector", "string required, but got 5"},
        {utf8ToStringEx, {str("x")}, "bytevector->string", "bytevector required, but got "},
        {stringToUtf16Ex, {str("A"), BigSymbol, Object::makeFixnum(1)}, "string->utf16",
         "wrong number of arguments (required between 1 and 2, got 3)"},
    };
    for (const auto& c : cases) {
        ConditionRecording recording;
        EXPECT_EQ(call(c.f, c.args), UnspecifiedValue);
        // An ASSERT, because the next lines index element 0.
        ASSERT_EQ(recording.conditions.size(), 1u) << c.message;
        EXPECT_EQ(recording.conditions[0].who, c.who);
        const std::string expected(c.message);
        // Only the length of the expected text is compared, so a row may stop before the printed
        // object, as "symbol required, but got " does.
        EXPECT_EQ(recording.conditions[0].message.substr(0, expected.size()), expected);
    }
}

}  // namespace
}  // namespace scheme
