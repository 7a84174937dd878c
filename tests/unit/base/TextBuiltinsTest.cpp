// Symbol, character, vector and string builtins.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>

#include "builtins/base/SymbolBuiltins.h"
#include "core/Builtin.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "numeric/Number.h"

namespace scheme {
namespace {

// Character, string, symbol and vector builtins are called directly through call(), and text()
// turns a Scheme string into a std::string for comparison. Beyond plain values, the tests change
// copies to show that storage is not shared, and read the generated symbol counter to provoke a
// name clash. Error cases go through a ConditionRecording that must exist before the call.
class TextBuiltins : public ::testing::Test {
protected:
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    static Object fx(int64_t n) { return Object::makeFixnum(n); }
    static Object ch(CodePoint c) { return Object::makeChar(c); }
    static Object str(const char* s) { return makeStringFromCString(s); }
    static Object sym(const char* s) { return internLiteral(s); }
    // Narrows each code point to a char, so it is meant for ASCII text only.
    static std::string text(Object s)
    {
        std::string out;
        for (CodePoint c : s.toString()->data()) out += static_cast<char>(c);
        return out;
    }
};

TEST_F(TextBuiltins, Values)
{
    // Several rows sit on a boundary. 0xE000 is the first code point after the surrogates. The
    // colon directly follows '9', so subtracting '0' alone would make it 10, a valid hexadecimal
    // digit. Once a comparison such as b < a has failed, a later argument of the wrong type is not
    // reported. ungensym returns what follows a single @ and leaves a name with two of them
    // unchanged.
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        Object expected;
    } cases[] = {
        {charToIntegerEx, {ch('A')}, fx(65)},
        {integerToCharEx, {fx(955)}, ch(955)},
        {integerToCharEx, {fx(0xE000)}, ch(0xE000)},
        {digitToIntegerEx, {ch('7'), fx(8)}, fx(7)},
        {digitToIntegerEx, {ch('8'), fx(8)}, FalseValue},
        {digitToIntegerEx, {ch('f'), fx(16)}, fx(15)},
        {digitToIntegerEx, {ch('F'), fx(16)}, fx(15)},
        {digitToIntegerEx, {ch('g'), fx(16)}, FalseValue},
        {digitToIntegerEx, {ch(':'), fx(16)}, FalseValue},
        {digitToIntegerEx, {ch('z'), fx(36)}, fx(35)},
        {charLtPEx, {ch('a'), ch('b'), ch('c')}, TrueValue},
        {charLtPEx, {ch('b'), ch('a'), fx(5)}, FalseValue},
        {charEqPEx, {ch('a')}, TrueValue},
        {charGePEx, {ch('b'), ch('b'), ch('a')}, TrueValue},
        {vectorToListEx, {call(vectorEx, {fx(1), fx(2), fx(3)})}, makeList3(fx(1), fx(2), fx(3))},
        {stringLengthEx, {str("")}, fx(0)},
        {stringRefEx, {str("abc"), fx(2)}, ch('c')},
        {stringEqPEx, {str("a"), str("a"), str("a")}, TrueValue},
        {stringEqPEx, {str("a"), str("b"), fx(5)}, FalseValue},
        {stringEqPEx, {str("ab"), str("abc")}, FalseValue},
        {stringToSymbolEx, {str("abc")}, sym("abc")},
        {ungensymEx, {sym("a@b@c")}, sym("a@b@c")},
        {ungensymEx, {sym("plain")}, sym("plain")},
        {ungensymEx, {sym("@x")}, sym("x")},
        {ungensymEx, {sym("x@")}, sym("")},
    };
    // Compared by structure because vector->list builds a list that is a different object from the
    // expected one.
    for (const auto& c : cases) EXPECT_TRUE(fastEqual(call(c.f, c.args), c.expected)) << "case " << (&c - cases);

    // Without a fill character the string is made of spaces.
    EXPECT_EQ(text(call(makeStringEx, {fx(3)})), "   ");
    EXPECT_EQ(text(call(makeStringEx, {fx(2), ch('a')})), "aa");
    EXPECT_EQ(text(call(stringEx, {})), "");
    EXPECT_EQ(text(call(stringAppendEx, {str("ab"), str("c")})), "abc");
    EXPECT_EQ(text(call(stringAppendEx, {})), "");
    EXPECT_EQ(text(call(stringAppendEx, {str(""), str("x"), str(""), str("yz")})), "xyz");
    EXPECT_EQ(text(call(numberToStringEx, {fx(255), fx(16)})), "ff");
    EXPECT_EQ(text(call(numberToStringEx, {fx(10), fx(2)})), "1010");
    // A third argument is accepted and has no effect on an exact integer.
    EXPECT_EQ(text(call(numberToStringEx, {fx(255), fx(16), fx(5)})), "ff");
    EXPECT_EQ(text(call(numberToStringEx, {fx(-255), fx(16)})), "-ff");
    EXPECT_EQ(text(call(numberToStringEx, {fx(0), fx(8)})), "0");
    // The smallest fixnum is -2^29, whose magnitude is one more than the largest fixnum, so
    // negating it within the fixnum range would not work.
    EXPECT_EQ(text(call(numberToStringEx, {fx(Object::FixnumMin)})), "-536870912");
    EXPECT_EQ(text(call(numberToStringEx, {fx(Object::FixnumMin), fx(2)})), "-100000000000000000000000000000");
    // 2^29 - 1 is 29 one bits: nine groups of three give nine sevens, and the two bits left over
    // give the leading 3.
    EXPECT_EQ(text(call(numberToStringEx, {fx(Object::FixnumMax), fx(8)})), "3777777777");

    EXPECT_EQ(call(stringToNumberEx, {str("ff"), fx(16)}), fx(255));
    // The #x prefix selects radix 16 although no radix argument is given.
    EXPECT_EQ(call(stringToNumberEx, {str("#xff")}), fx(255));
    EXPECT_EQ(call(stringToNumberEx, {str("abc")}), FalseValue);
    // Short decimal integers, at the edges of the fixnum range and beyond it.
    EXPECT_EQ(call(stringToNumberEx, {str("+5")}), fx(5));
    EXPECT_EQ(call(stringToNumberEx, {str("-0")}), fx(0));
    EXPECT_EQ(call(stringToNumberEx, {str("007"), fx(10)}), fx(7));
    EXPECT_EQ(call(stringToNumberEx, {str("536870911")}), fx(Object::FixnumMax));
    EXPECT_EQ(call(stringToNumberEx, {str("-536870912")}), fx(Object::FixnumMin));
    // One above the largest fixnum, with the same number of digits, so the digit count alone
    // cannot decide between fixnum and bignum.
    EXPECT_TRUE(call(stringToNumberEx, {str("536870912")}).isBignum());
    EXPECT_TRUE(call(stringToNumberEx, {str("-999999999")}).isBignum());
    // Octal 12 is 1 * 8 + 2 = 10.
    EXPECT_EQ(call(stringToNumberEx, {str("12"), fx(8)}), fx(10));
    // A sign needs digits after it, may occur only once and only in front, and leading space is
    // not skipped.
    for (const char* notNumbers : {"", "-", "+", "1-", "--1", " 1"})
        EXPECT_EQ(call(stringToNumberEx, {str(notNumbers)}), FalseValue) << notNumbers;
    EXPECT_EQ(call(stringToNumberEx, {str("12abc")}), FalseValue);
    EXPECT_EQ(call(stringToNumberEx, {str("")}), FalseValue);
    // An exponent makes the number inexact even though 1000 is whole, while #e makes 1.5 the exact
    // ratio 3/2.
    EXPECT_TRUE(call(stringToNumberEx, {str("1e3")}).isFlonum());
    EXPECT_TRUE(call(stringToNumberEx, {str("#e1.5")}).isRationalNumber());

    Object pieces = call(stringSplitEx, {str("a,b,,c,"), ch(',')});
    // Four commas separate five pieces: a, b, an empty one, c, and an empty one after the last
    // comma. Empty pieces are kept.
    ASSERT_EQ(listLength(pieces), 5);
    EXPECT_EQ(text(pieces.cdr().cdr().car()), "");
    // Even an empty string yields one piece, not an empty list.
    EXPECT_EQ(listLength(call(stringSplitEx, {str(""), ch(',')})), 1);

    // Copies are independent, and symbols never share storage with strings.
    Object original = str("abc");
    Object copy = call(stringCopyEx, {original});
    call(stringSetBangEx, {copy, fx(0), ch('x')});
    EXPECT_EQ(text(original), "abc");
    EXPECT_EQ(text(copy), "xbc");
    // With a single argument there is nothing to join, yet the result must still be a new string.
    Object appended = call(stringAppendEx, {original});
    call(stringSetBangEx, {appended, fx(2), ch('y')});
    EXPECT_EQ(text(original), "abc");
    EXPECT_EQ(text(appended), "aby");
    Object name = call(symbolToStringEx, {sym("abc")});
    call(stringSetBangEx, {name, fx(0), ch('z')});
    // Asks the symbol for its name a second time: had the first string shared the symbol's
    // storage, this would now read "zbc".
    EXPECT_EQ(text(call(symbolToStringEx, {sym("abc")})), "abc");

    Object v = call(vectorEx, {fx(1), fx(2)});
    call(vectorFillBangEx, {v, fx(0)});
    // Checks the last element, so the fill has to go past the first one.
    EXPECT_EQ(v.toVector()->ref(1), fx(0));
    EXPECT_EQ(call(vectorEx, {}).toVector()->length(), 0u);
}

TEST_F(TextBuiltins, Gensym)
{
    Object a = call(gensymEx, {});
    // The given symbol becomes part of the new name after an @, which is how ungensym can recover
    // loop from it.
    Object b = call(gensymEx, {sym("loop")});
    ASSERT_TRUE(a.isSymbol() && b.isSymbol());
    EXPECT_NE(a, b);
    EXPECT_EQ(call(ungensymEx, {b}), sym("loop"));
    const std::string bName = text(call(symbolToStringEx, {b}));
    EXPECT_NE(bName.find("@loop"), std::string::npos);
    // A name interned beforehand is skipped, never handed out again.
    const std::string next = text(call(symbolToStringEx, {call(gensymEx, {})}));
    // Skips the first character and reads the rest as hexadecimal. If the digits were 1f, the
    // counter would be 31 and the name taken below would end in 20.
    const unsigned counter = std::strtoul(next.c_str() + 1, nullptr, 16);
    char taken[32];
    std::snprintf(taken, sizeof taken, "%c%x", next[0], counter + 1);
    // Interning must come before the next gensym, so that the name it would use is already
    // occupied.
    Object existing = sym(taken);
    EXPECT_NE(call(gensymEx, {}), existing);
    // Symbols in the list are stripped as ungensym does it, and the fixnum 5 passes through
    // unchanged.
    EXPECT_TRUE(fastEqual(ungensymList(makeList3(b, sym("a"), fx(5))), makeList3(sym("loop"), sym("a"), fx(5))));
}

TEST_F(TextBuiltins, Errors)
{
    // 0xD800 is the first surrogate and 0x110000 is one past the last code point. In the char<?
    // row a < b holds, so the comparison goes on and meets the 5, unlike the row in Values where
    // it has already failed. Radix 2 is valid for integers but refused for a flonum.
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        const char* who;
        const char* message;
    } cases[] = {
        {integerToCharEx, {fx(0xD800)}, "integer->char", "code point out of range"},
        {integerToCharEx, {fx(0x110000)}, "integer->char", "code point out of range"},
        {integerToCharEx, {fx(-1)}, "integer->char", "code point out of range"},
        {charToIntegerEx, {fx(65)}, "char->integer", "charcter required, but got 65"},
        {charLtPEx, {ch('a'), ch('b'), fx(5)}, "char<?", "charcter required, but got 5"},
        {charLtPEx, {ch('a')}, "char<?", "wrong number of arguments (required at least 2, got 1)"},
        {charEqPEx, {}, "char=?", "wrong number of arguments (required at least 1, got 0)"},
        {vectorToListEx, {makeList1(fx(1))}, "vector->list", "vector required, but got "},
        {stringRefEx, {str("abc"), fx(3)}, "string-ref", "index out of range"},
        {stringRefEx, {str("abc"), fx(-1)}, "string-ref", "index out of range"},
        {stringSetBangEx, {str("abc"), fx(0), str("x")}, "string-set!", "charcter required, but got "},
        {makeStringEx, {fx(2), str("a")}, "make-string", "charcter required, but got "},
        {stringAppendEx, {str("a"), fx(5)}, "string-append", "string required, but got 5"},
        {numberToStringEx, {makeFlonum(1.5), fx(2)}, "number->string", "radix should be 10 for flonum"},
        {numberToStringEx, {fx(10), fx(3)}, "number->string", "radix should be 2, 8, 10 ro 16"},
        {numberToStringEx, {sym("a")}, "number->string", "number required, but got "},
        {stringToNumberEx, {str("12"), fx(7)}, "string->number", "radix should be 2, 8, 10 ro 16"},
        {gensymEx, {fx(1), fx(2)}, "gen-sym", "wrong number of arguments (required between 0 and 1, got 2)"},
        {symbolToStringEx, {fx(1)}, "symbol->string", "symbol required, but got 1"},
    };
    for (const auto& c : cases) {
        // Lives for one row only, so each row must add exactly one condition of its own.
        ConditionRecording recording;
        EXPECT_EQ(call(c.f, c.args), UnspecifiedValue) << c.message;
        ASSERT_EQ(recording.conditions.size(), 1u) << c.message;
        EXPECT_EQ(recording.conditions[0].who, c.who);
        const std::string expected(c.message);
        // A prefix comparison: rows that end in "but got " leave the printed form of the object
        // open.
        EXPECT_EQ(recording.conditions[0].message.substr(0, expected.size()), expected);
    }
    ConditionRecording recording;
    call(stringRefEx, {str("abc"), fx(3)});
    // Compares list structure, since the expected list is a separate object: index 3 into "abc"
    // leaves the irritants (3 3).
    EXPECT_TRUE(fastEqual(recording.conditions[0].irritantsObject, makeList2(fx(3), fx(3))));
}

}  // namespace
}  // namespace scheme
