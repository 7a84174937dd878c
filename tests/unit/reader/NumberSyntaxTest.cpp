// Number texts: value (written form) and exactness for every form, and the
// texts that are not numbers. Value rows agree with Chez Scheme's reader
// wherever both follow R6RS.
#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "numeric/Number.h"
#include "reader/Reader.h"

namespace scheme {
namespace {

using namespace readertest;

// One row of the value table. A row passes when the text parses, its printed form equals the
// expected one and, unless the row opts out, its exactness agrees.
struct NumberCase {
    const char* text;
    const char* value;  // written form; null: not a number
    // The -1 rows are "-2.5i", "+inf.0i" and "1-inf.0i", where the imaginary part is inexact but
    // the real part is absent or written as an exact integer.
    int exact;          // 1 exact, 0 inexact, -1 not checked
};

// Routes the table tests through one call. A text that is not a number comes back as FalseValue
// rather than as an exception, and the reason is available only to callers that pass a status.
Object parse(const char* t, int radix = 10, NumberStatus* status = nullptr)
{
    return stringToNumberOrFalse(text(t), radix, status);
}

TEST(NumberSyntax, Values)
{
    // The letter e is an exponent marker in radix 10 but a digit in radix 16, so "1e3" is 1000.0
    // while "#x1e3" is 256 + 224 + 3 = 483. 9007199254740993 is 2^53 + 1, which no double can
    // hold: it stays intact as an exact integer, but with ".0" it rounds to the even neighbour
    // ending in 2. "#e0e999999999" must give 0 although the same exponent on a nonzero digit is
    // refused as too large in FailureKinds.
    const NumberCase cases[] = {
        // Integers in every radix, prefixes in either order and case.
        {"0", "0", 1}, {"-0", "0", 1}, {"+17", "17", 1}, {"123456789012345678901234567890", "123456789012345678901234567890", 1},
        {"-536870912", "-536870912", 1}, {"536870912", "536870912", 1},
        {"#x1F", "31", 1}, {"#X1f", "31", 1}, {"#b101", "5", 1}, {"#o17", "15", 1}, {"#d99", "99", 1},
        {"#e#x10", "16", 1}, {"#x#e10", "16", 1}, {"#i#x10", "16.0", 0}, {"#x#i10", "16.0", 0},
        {"#x-ff", "-255", 1}, {"#x1e3", "483", 1}, {"#b-1010", "-10", 1},
        // Fractions.
        {"1/2", "1/2", 1}, {"-6/4", "-3/2", 1}, {"4/2", "2", 1}, {"#x1/a", "1/10", 1}, {"#i1/2", "0.5", 0},
        {"#i1/3", "0.3333333333333333", 0}, {"#b1/11", "1/3", 1},
        // Decimals: correctly rounded, exponents make them inexact.
        {"1.5", "1.5", 0}, {".5", "0.5", 0}, {"-.5", "-0.5", 0}, {"5.", "5.0", 0}, {"-0.0", "-0.0", 0},
        {"4.35e2", "435.0", 0}, {"1e3", "1000.0", 0}, {"1E3", "1000.0", 0}, {"1s2", "100.0", 0}, {"1f2", "100.0", 0},
        {"1d2", "100.0", 0}, {"1l2", "100.0", 0}, {"1e-3", "0.001", 0}, {"1.0e3", "1000.0", 0}, {"1.e2", "100.0", 0},
        {"0.1", "0.1", 0}, {"2.2250738585072011e-308", "2.225073858507201e-308", 0},
        {"1e100000000", "+inf.0", 0}, {"-1e100000000", "-inf.0", 0}, {"1e-100000000", "0.0", 0},
        {"1e99999999999999999999", "+inf.0", 0}, {"9007199254740993", "9007199254740993", 1},
        {"9007199254740993.0", "9.007199254740992e15", 0},
        // Exactness prefixes on decimals.
        {"#e1.5", "3/2", 1}, {"#e1.1", "11/10", 1}, {"#e1e3", "1000", 1}, {"#e1e-3", "1/1000", 1},
        {"#e-2.5e-1", "-1/4", 1}, {"#e0e999999999", "0", 1}, {"#i3", "3.0", 0}, {"#i-0", "0.0", 0},
        // Infinities and NaNs.
        {"+inf.0", "+inf.0", 0}, {"-inf.0", "-inf.0", 0}, {"+nan.0", "+nan.0", 0}, {"-nan.0", "+nan.0", 0},
        {"#x+inf.0", "+inf.0", 0}, {"#i+inf.0", "+inf.0", 0},
        // Complex numbers.
        {"+i", "+1i", 1}, {"-i", "-1i", 1}, {"1+2i", "1+2i", 1}, {"1-2i", "1-2i", 1}, {"1/2+3/4i", "1/2+3/4i", 1},
        {"1.5-2.5i", "1.5-2.5i", 0}, {"3+i", "3+1i", 1}, {"3-i", "3-1i", 1}, {"+2i", "+2i", 1}, {"-2.5i", "-2.5i", -1},
        {"1+0i", "1", 1}, {"+inf.0i", "+inf.0i", -1}, {"1-inf.0i", "1-inf.0i", -1}, {"#x1+fi", "1+15i", 1},
        {"#i1+2i", "1.0+2.0i", 0}, {"#e1.5+2.5i", "3/2+5/2i", 1},
        {"1@0", "1", 1}, {"2@0.0", "2.0+0.0i", 0}, {"#i1@0", "1.0+0.0i", 0},
        {"1@2", "-0.4161468365471424+0.9092974268256817i", 0},
    };
    for (const NumberCase& c : cases) {
        const Object v = parse(c.text);
        // A text that fails to parse ends the whole test here, because the checks below need a
        // real number. The later EXPECT checks let the remaining rows run.
        ASSERT_NE(v, FalseValue) << c.text;
        // Comparing printed text instead of numeric values keeps -0.0 apart from 0.0 and lets NaN
        // rows match, since NaN is not numerically equal to itself.
        EXPECT_EQ(show(v), c.value) << c.text;
        if (c.exact >= 0) {
            EXPECT_EQ(numberIsExact(v), c.exact == 1) << c.text;
        }
    }
}

TEST(NumberSyntax, NotNumbers)
{
    // Near misses of the accepted forms. "5i" lacks the sign an imaginary part needs, "+INF.0" is
    // refused although prefixes and exponent markers may be upper case, and "#e+inf.0" asks for an
    // exact value that does not exist. Spaces around a number are not skipped.
    const char* texts[] = {
        "", "abc", "12abc", "1/2x", "+i+", "#e#i1", "#i#e1", "#x#x1", "1e", "1/2e3", "#b2", "#b12", "1|53", "+INF.0",
        "inf.0", "nan.0", "+inf.1", "#x1.5", "#x.5", "1/", "1@", "1+", ".", "+", "-", "..", "1..2", "1.2.3", "5i",
        "i", "1+2", "1+2j", "#e+inf.0", "#e+nan.0", "#e1@2x", "#", "#x", "#q1", "1 2", " 1", "1 ", "--1", "+-1",
        "1/-2", "1.5/2", "#d#x1", "1e+", "1e-", "1ee2", "0x10",
    };
    // EXPECT instead of ASSERT, so one wrongly accepted text does not hide the others.
    for (const char* t : texts) EXPECT_EQ(parse(t), FalseValue) << t;
}

TEST(NumberSyntax, Radix)
{
    EXPECT_EQ(show(parse("ff", 16)), "255");
    EXPECT_EQ(show(parse("#xff", 10)), "255");
    // The radix argument applies to the digits after the sign: 101 in binary is 5, negated to -5.
    EXPECT_EQ(show(parse("-101", 2)), "-5");
    EXPECT_EQ(show(parse("#e1.5", 10)), "3/2");
    // The digit 2 does not exist in radix 2, so the denominator makes the whole text invalid.
    EXPECT_EQ(parse("1/2", 2), FalseValue);
    EXPECT_EQ(parse("1.5", 16), FalseValue);  // decimals are radix 10 only
    EXPECT_EQ(show(parse("#d15", 16)), "15");  // a prefix in the text wins
    // 1 * 8 + 7 = 15; the result is printed in decimal whatever radix it was read in.
    EXPECT_EQ(show(parse("17", 8)), "15");
}

TEST(NumberSyntax, FailureKinds)
{
    // Deliberately shared by all the calls below and given no initial value, so parse has to write
    // it on success as well as on failure.
    NumberStatus status;
    // The returned object is the same FalseValue for the three kinds of failure; only the status
    // tells them apart.
    EXPECT_EQ(parse("1/0", 10, &status), FalseValue);
    EXPECT_EQ(status, NumberStatus::DivisionByZero);
    EXPECT_EQ(parse("#x1/0", 10, &status), FalseValue);
    EXPECT_EQ(status, NumberStatus::DivisionByZero);
    // An exact result would be an integer of a billion digits, so the exponent is refused instead
    // of expanded. Without #e such a text would simply become an infinity.
    EXPECT_EQ(parse("#e1e999999999", 10, &status), FalseValue);
    EXPECT_EQ(status, NumberStatus::TooLarge);
    // A huge negative exponent is refused too, because the exact fraction would need an equally
    // huge denominator.
    EXPECT_EQ(parse("#e1.5e-99999999999999", 10, &status), FalseValue);
    EXPECT_EQ(status, NumberStatus::TooLarge);
    EXPECT_EQ(parse("12abc", 10, &status), FalseValue);
    EXPECT_EQ(status, NumberStatus::Invalid);
    // A large exponent that is still accepted: 1 followed by 1000 zeros is 1001 characters. The
    // status must also change back from the Invalid left by the previous call.
    EXPECT_EQ(show(parse("#e1e1000", 10, &status)).size(), 1001u);
    EXPECT_EQ(status, NumberStatus::Ok);
}

TEST(NumberSyntax, ReadNumberFromString)
{
    bool flag = false;
    EXPECT_EQ(show(readNumberFromString(text("#x10"), &flag)), "16");
    EXPECT_FALSE(flag);
    // Empty text means end of input here and leaves the flag false, whereas parse treats the same
    // text as not a number.
    EXPECT_EQ(readNumberFromString(text(""), &flag), EofObject);
    EXPECT_FALSE(flag);
    // The flag is what marks the failure, so a caller has to look at it and not only at the
    // returned object.
    EXPECT_EQ(readNumberFromString(text("abc"), &flag), UnspecifiedValue);
    EXPECT_TRUE(flag);
}

}  // namespace
}  // namespace scheme
