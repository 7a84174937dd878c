// The generic kernels, one table per behaviour: operation, operands,
// expected text and representation.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "NumericTestSupport.h"
#include "numeric/Numeric.h"

namespace scheme {
namespace {

using numeric_test::invariantViolation;
using numeric_test::kindOf;
using numeric_test::num;
using numeric_test::show;

using Binary = std::function<Object(Object, Object)>;

// Adapts numberDiv to the two-operand shape of the table. The flag becomes a character no division
// can return, so a row can expect it by its text, #\!, like any other result.
Object divide(Object a, Object b)
{
    bool flag = false;
    const Object r = numberDiv(a, b, &flag);
    return flag ? Object::makeChar('!') : r;  // '!' marks the division flag
}

// Maps the operator names used in the rows to calls. Comparisons are wrapped to turn bool into an
// Object, and logb folds its flag into the same marker as divide. The shifts take their count with
// toFixnum, so the second operand of a shl or shr row must be a fixnum.
const std::map<std::string, Binary> binaries = {
    {"+", numberAdd},
    {"-", numberSub},
    {"*", numberMul},
    {"/", divide},
    {"=", [](Object a, Object b) { return makeBoolean(numberEqual(a, b)); }},
    {"<", [](Object a, Object b) { return makeBoolean(numberLt(a, b)); }},
    {"<=", [](Object a, Object b) { return makeBoolean(numberLe(a, b)); }},
    {">", [](Object a, Object b) { return makeBoolean(numberGt(a, b)); }},
    {">=", [](Object a, Object b) { return makeBoolean(numberGe(a, b)); }},
    {"expt", numberExpt},
    {"and", numberBitwiseAnd},
    {"ior", numberBitwiseIor},
    {"xor", numberBitwiseXor},
    {"atan2", numberAtan2},
    {"polar", numberMakePolar},
    {"logb", [](Object a, Object b) { bool f = false; Object r = numberLogBase(a, b, &f); return f ? Object::makeChar('!') : r; }},
    {"shl", [](Object a, Object b) { return numberShiftLeft(a, b.toFixnum()); }},
    {"shr", [](Object a, Object b) { return numberShiftRight(a, b.toFixnum()); }},
};

// The operands are texts that num turns into Objects, and expected is compared with what show
// prints, so a row checks value and exactness together: 1 and 1.0 differ. The kind adds what text
// cannot show, such as fixnum against bignum.
struct BinaryCase {
    const char* op;
    const char* a;
    const char* b;
    const char* expected;
    char kind;  // F B Q D Z, or X for a non-number result
};

// The first rows sit on the fixnum limits, -2^29 and 2^29-1. The range is lopsided, so negating
// its lowest value needs a bignum, and 16384 * 32768 = 2^14 * 2^15 = 2^29 is the smallest positive
// product that does. Results must also shrink back: 2^40 - 2^40 is the fixnum 0, and 1/2 + 1/2 the
// fixnum 1. An exact zero divisor is flagged for exact dividends, while 1.5 / 0 is +inf.0.
// Comparisons stay exact beyond double range, so 2^2000 is below +inf.0 but above 1e308.
const BinaryCase binaryCases[] = {
    {"+", "536870911", "1", "536870912", 'B'},
    {"-", "-536870912", "1", "-536870913", 'B'},
    {"-", "2^29", "1", "536870911", 'F'},
    {"*", "65536", "65536", "4294967296", 'B'},
    {"*", "16384", "32768", "536870912", 'B'},
    {"*", "-536870912", "-1", "536870912", 'B'},
    {"*", "-536870912", "1", "-536870912", 'F'},
    {"+", "1/2", "1/2", "1", 'F'},
    {"*", "1/3", "3", "1", 'F'},
    {"-", "2^40", "2^40", "0", 'F'},
    {"/", "6", "3", "2", 'F'},
    {"/", "6", "4", "3/2", 'Q'},
    {"/", "1", "3", "1/3", 'Q'},
    {"/", "5", "1", "5", 'F'},
    {"/", "-536870912", "-1", "536870912", 'B'},
    {"/", "1", "0", "#\\!", 'X'},
    {"/", "1/2", "0", "#\\!", 'X'},
    {"/", "1+2i", "0", "#\\!", 'X'},
    {"/", "1.5", "0", "+inf.0", 'D'},
    {"/", "0", "0.0", "+nan.0", 'D'},
    {"/", "#t", "0", "#f", 'X'},
    {"/", "1", "0+1i", "0-1i", 'Z'},
    {"/", "1+2i", "2", "1/2+1i", 'Z'},
    {"/", "2^40", "2^41", "1/2", 'Q'},
    {"+", "1", "2.5", "3.5", 'D'},
    {"+", "1/2", "0.5", "1.0", 'D'},
    {"*", "0", "1.5", "0.0", 'D'},
    {"+", "1+2i", "3-2i", "4", 'F'},
    {"-", "1+2.0i", "0+2.0i", "1+0.0i", 'Z'},
    {"*", "1+2i", "3+4i", "-5+10i", 'Z'},
    {"+", "#t", "1", "#f", 'X'},
    {"=", "1", "1.0", "#t", 'X'},
    {"=", "1/2", "0.5", "#t", 'X'},
    {"=", "9007199254740993", "9007199254740992.0", "#f", 'X'},  // exact: 2^53+1 is not 2^53
    {"=", "+nan.0", "+nan.0", "#f", 'X'},
    {"=", "1+2i", "1+3i", "#f", 'X'},
    {"=", "1+0.0i", "1", "#t", 'X'},
    {"=", "2^40", "2^40", "#t", 'X'},
    {"=", "#t", "#t", "#f", 'X'},
    {"<", "1", "2.5", "#t", 'X'},
    {"<", "1+2i", "3", "#f", 'X'},
    {"<", "#t", "1", "#f", 'X'},
    {">", "#t", "1", "#f", 'X'},
    {"<", "-2^40", "-536870912", "#t", 'X'},
    {">", "2^40", "536870911", "#t", 'X'},
    {"<", "1/3", "1/2", "#t", 'X'},
    {">=", "1/2", "1/2", "#t", 'X'},
    {"<=", "2^70", "2^69", "#f", 'X'},
    {"<", "1", "+nan.0", "#f", 'X'},
    {">=", "+nan.0", "1", "#f", 'X'},
    {"=", "2^2000", "+inf.0", "#f", 'X'},
    {"<", "2^2000", "+inf.0", "#t", 'X'},
    {">", "2^2000", "1e308", "#t", 'X'},
    {"<", "-2^2000", "-inf.0", "#f", 'X'},
    {"<", "-2^2000", "-1e308", "#t", 'X'},
    {"<", "+inf.0", "2^2000", "#f", 'X'},
    {">", "-inf.0", "-2^2000/3", "#f", 'X'},
    {"<", "1e308", "2^2000", "#t", 'X'},
    // Powers.
    {"expt", "2", "10", "1024", 'F'},
    {"expt", "2", "100", "1267650600228229401496703205376", 'B'},
    {"expt", "2", "-2", "1/4", 'Q'},
    {"expt", "2", "-3", "1/8", 'Q'},
    {"expt", "1/2", "3", "1/8", 'Q'},
    {"expt", "1/2", "2", "1/4", 'Q'},
    {"expt", "-2/3", "-3", "-27/8", 'Q'},
    {"expt", "4", "1/2", "2.0", 'D'},
    {"expt", "0", "0", "1", 'F'},
    {"expt", "0", "-1", "#<unspecified>", 'X'},
    {"expt", "2.0", "3", "8.0", 'D'},
    {"expt", "10", "-3", "1/1000", 'Q'},
    {"expt", "0", "1+i", "0", 'F'},
    {"expt", "2", "2^31", "#<unspecified>", 'X'},
    // Bitwise.
    {"and", "12", "10", "8", 'F'},
    {"ior", "12", "10", "14", 'F'},
    {"xor", "12", "10", "6", 'F'},
    {"xor", "2^40", "2^40", "0", 'F'},
    {"ior", "2^40", "5", "1099511627781", 'B'},
    {"and", "1099511627781", "7", "5", 'F'},
    {"and", "-1", "2^40", "1099511627776", 'B'},
    {"and", "1.0", "2", "#<unspecified>", 'X'},
    {"shl", "1", "40", "1099511627776", 'B'},
    {"shr", "-5", "1", "-3", 'F'},
    {"shr", "2^40", "40", "1", 'F'},
    {"shr", "-1", "100", "-1", 'F'},
    {"shr", "-2^70", "69", "-2", 'F'},
    {"shl", "-3", "29", "-1610612736", 'B'},
    // Angles and logarithms.
    {"atan2", "0", "-1", "3.141592653589793", 'D'},
    {"atan2", "0", "1", "0", 'F'},
    {"atan2", "0.0", "-1", "3.141592653589793", 'D'},
    {"atan2", "1", "0", "1.5707963267948966", 'D'},
    {"polar", "2", "0", "2", 'F'},
    {"polar", "2", "0.0", "2", 'F'},
    {"polar", "2+5i", "0", "2", 'F'},
    {"logb", "8", "2", "3.0", 'D'},
    {"logb", "8", "1", "#\\!", 'X'},
};

TEST(NumericKernels, BinaryTable)
{
    for (const auto& c : binaryCases) {
        // Looking up an operator missing from the map throws, so a misspelt row fails the test and
        // is not passed over.
        const Object result = binaries.at(c.op)(num(c.a), num(c.b));
        const std::string where = std::string("(") + c.op + " " + c.a + " " + c.b + ")";
        EXPECT_EQ(show(result), c.expected) << where;
        // Rows marked X yield a boolean, a character or the unspecified object, for which the text
        // above is the whole check.
        if (c.kind != 'X') {
            EXPECT_EQ(kindOf(result), c.kind) << where;
        }
        EXPECT_EQ(invariantViolation(result), "") << where;
    }
}

using Unary = std::function<Object(Object)>;

// The one-operand counterpart of divide, for functions that report an undefined result through a
// flag; atan of 0+1i is such a case in the rows.
Object flagged(Object (*f)(Object, bool*), Object x)
{
    bool flag = false;
    const Object r = f(x, &flag);
    return flag ? Object::makeChar('!') : r;
}

// Functions of the plain one-operand shape go in directly. Tangent and arctangent pass through
// flagged, and the flnumerator and fldenominator entries convert first because they take a double,
// so even an exact operand would reach them as a flonum.
const std::map<std::string, Unary> unaries = {
    {"exact", numberToExact},
    {"inexact", numberToInexact},
    {"floor", numberFloor},
    {"ceiling", numberCeiling},
    {"truncate", numberTruncate},
    {"round", numberRound},
    {"abs", numberAbs},
    {"numerator", numberNumerator},
    {"denominator", numberDenominator},
    {"sqrt", numberSqrt},
    {"exp", numberExp},
    {"log", numberLog},
    {"sin", numberSin},
    {"cos", numberCos},
    {"tan", [](Object x) { return flagged(numberTan, x); }},
    {"asin", numberAsin},
    {"acos", numberAcos},
    {"atan", [](Object x) { return flagged(numberAtan, x); }},
    {"angle", numberAngle},
    {"magnitude", numberMagnitude},
    {"not", numberBitwiseNot},
    {"bit-count", numberBitCount},
    {"length", numberBitLength},
    {"first-bit", numberFirstBitSet},
    {"negate", numberNegate},
    {"real-part", numberRealPart},
    {"imag-part", numberImagPart},
    {"flnumerator", [](Object x) { return flonumNumerator(numberToDouble(x)); }},
    {"fldenominator", [](Object x) { return flonumDenominator(numberToDouble(x)); }},
};

// Read as a BinaryCase with one operand; kind uses the same letters.
struct UnaryCase {
    const char* op;
    const char* a;
    const char* expected;
    char kind;
};

// Ties round to even, so 5/2 gives 2 and 7/2 gives 4. 0.49999999999999994 and 2^52+1 are there
// because adding 0.5 and taking the floor would round both wrongly. 9007199254740995 is 2^53+3,
// midway between two doubles, and goes to the even one, 2^53+4. The root of 2^2001 and the
// logarithm of 2^2000 fit a double although their operands do not. Negative integers are measured
// through their complement: -2^40 becomes 2^40-1, forty ones, hence length 40 and bit-count -40 -
// 1 = -41.
const UnaryCase unaryCases[] = {
    {"exact", "0.5", "1/2", 'Q'},
    {"exact", "3.0", "3", 'F'},
    {"exact", "1e20", "100000000000000000000", 'B'},
    {"exact", "0.1", "3602879701896397/36028797018963968", 'Q'},
    {"exact", "1.5+0.0i", "3/2", 'Q'},
    {"exact", "1.5+2.5i", "3/2+5/2i", 'Z'},
    {"exact", "+inf.0", "#<unspecified>", 'X'},
    {"inexact", "1/3", "0.3333333333333333", 'D'},
    {"inexact", "1/10", "0.1", 'D'},
    {"inexact", "1", "1.0", 'D'},
    {"inexact", "1+2i", "1.0+2.0i", 'Z'},
    {"inexact", "9007199254740995", "9.007199254740996e15", 'D'},
    {"inexact", "2^1023", "8.98846567431158e307", 'D'},
    {"inexact", "2^1024", "+inf.0", 'D'},
    {"inexact", "1/2^1074", "5e-324", 'D'},
    {"inexact", "-1/3", "-0.3333333333333333", 'D'},
    {"floor", "-7/2", "-4", 'F'},
    {"ceiling", "-7/2", "-3", 'F'},
    {"truncate", "-7/2", "-3", 'F'},
    {"round", "-7/2", "-4", 'F'},
    {"round", "5/2", "2", 'F'},
    {"round", "7/2", "4", 'F'},
    {"round", "-5/2", "-2", 'F'},
    {"round", "7/3", "2", 'F'},
    {"floor", "-3.5", "-4.0", 'D'},
    {"truncate", "-3.5", "-3.0", 'D'},
    {"round", "0.5", "0.0", 'D'},
    {"round", "1.5", "2.0", 'D'},
    {"round", "2.5", "2.0", 'D'},
    {"round", "-2.5", "-2.0", 'D'},
    {"round", "-3.5", "-4.0", 'D'},
    {"round", "2.4", "2.0", 'D'},
    {"round", "0.49999999999999994", "0.0", 'D'},
    {"round", "4503599627370497.0", "4.503599627370497e15", 'D'},
    {"abs", "-536870912", "536870912", 'B'},
    {"abs", "-1/2", "1/2", 'Q'},
    {"abs", "-0.0", "0.0", 'D'},
    {"abs", "-2^40", "1099511627776", 'B'},
    {"numerator", "6/4", "3", 'F'},
    {"numerator", "5", "5", 'F'},
    {"numerator", "0.75", "3.0", 'D'},
    {"denominator", "5", "1", 'F'},
    {"denominator", "0.5", "2.0", 'D'},
    {"denominator", "0.75", "4.0", 'D'},
    {"denominator", "2.0", "1.0", 'D'},
    {"flnumerator", "+inf.0", "+inf.0", 'D'},
    {"flnumerator", "-0.0", "-0.0", 'D'},
    {"fldenominator", "0.0", "1.0", 'D'},
    {"fldenominator", "+inf.0", "1.0", 'D'},
    {"sqrt", "16", "4", 'F'},
    {"sqrt", "15", "3.872983346207417", 'D'},
    {"sqrt", "-4", "0+2i", 'Z'},
    {"sqrt", "-2", "0.0+1.4142135623730951i", 'Z'},
    {"sqrt", "2^40", "1048576", 'F'},
    {"sqrt", "2^41", "1482910.4003789306", 'D'},
    {"sqrt", "-2^40", "0+1048576i", 'Z'},
    {"sqrt", "9/4", "3/2", 'Q'},
    {"sqrt", "1/2", "0.7071067811865476", 'D'},
    {"sqrt", "-9/4", "0+3/2i", 'Z'},
    {"sqrt", "-4.0", "0.0+2.0i", 'Z'},
    {"sqrt", "2^2001", "1.5153420044823246e301", 'D'},
    {"exp", "0", "1", 'F'},
    {"exp", "0.0", "1.0", 'D'},
    {"log", "1", "0", 'F'},
    {"log", "1.0", "0.0", 'D'},
    {"log", "-1", "0.0+3.141592653589793i", 'Z'},
    {"log", "-1.0", "0.0+3.141592653589793i", 'Z'},
    {"log", "2^2000", "1386.2943611198907", 'D'},
    {"sin", "0", "0", 'F'},
    {"sin", "0.0", "0.0", 'D'},
    {"sin", "#t", "#<unspecified>", 'X'},
    {"cos", "0", "1", 'F'},
    {"asin", "0", "0.0", 'D'},
    {"asin", "2", "1.5707963267948966-1.3169578969248166i", 'Z'},
    {"atan", "0+1i", "#\\!", 'X'},
    {"angle", "-1", "3.141592653589793", 'D'},
    {"angle", "1", "0", 'F'},
    {"angle", "1.0", "0.0", 'D'},
    {"angle", "-0.0", "0.0", 'D'},
    {"magnitude", "3+4i", "5", 'F'},
    {"magnitude", "-5", "5", 'F'},
    {"magnitude", "1+1i", "1.4142135623730951", 'D'},
    {"not", "0", "-1", 'F'},
    {"not", "536870911", "-536870912", 'F'},
    {"not", "2^40", "-1099511627777", 'B'},
    {"bit-count", "0", "0", 'F'},
    {"bit-count", "7", "3", 'F'},
    {"bit-count", "-1", "-1", 'F'},
    {"bit-count", "-8", "-4", 'F'},
    {"bit-count", "2^40", "1", 'F'},
    {"bit-count", "-2^40", "-41", 'F'},
    {"length", "0", "0", 'F'},
    {"length", "255", "8", 'F'},
    {"length", "-1", "0", 'F'},
    {"length", "-256", "8", 'F'},
    {"length", "2^40", "41", 'F'},
    {"length", "-2^40", "40", 'F'},
    {"first-bit", "0", "-1", 'F'},
    {"first-bit", "8", "3", 'F'},
    {"first-bit", "-8", "3", 'F'},
    {"first-bit", "2^40", "40", 'F'},
    {"first-bit", "-2^40", "40", 'F'},
    {"negate", "0.0", "-0.0", 'D'},
    {"negate", "-536870912", "536870912", 'B'},
    {"negate", "536870912", "-536870912", 'F'},
    {"negate", "1-2i", "-1+2i", 'Z'},
    {"real-part", "5", "5", 'F'},
    {"imag-part", "5", "0", 'F'},
    {"imag-part", "2.5", "0", 'F'},
    {"imag-part", "1+2.5i", "2.5", 'D'},
};

TEST(NumericKernels, UnaryTable)
{
    for (const auto& c : unaryCases) {
        // As in BinaryTable, an unknown name throws here.
        const Object result = unaries.at(c.op)(num(c.a));
        const std::string where = std::string("(") + c.op + " " + c.a + ")";
        EXPECT_EQ(show(result), c.expected) << where;
        // The kind tells apart results whose text alone leaves the representation open, such as
        // abs of -536870912, which must become a bignum.
        if (c.kind != 'X') {
            EXPECT_EQ(kindOf(result), c.kind) << where;
        }
        EXPECT_EQ(invariantViolation(result), "") << where;
    }
}

TEST(NumericKernels, Makers)
{
    // These four values stand on either side of both fixnum limits; the maker has to choose the
    // representation from the value, though all of them fit 32 bits.
    EXPECT_EQ(kindOf(makeIntegerFromInt32(536870911)), 'F');
    EXPECT_EQ(kindOf(makeIntegerFromInt32(536870912)), 'B');
    EXPECT_EQ(kindOf(makeIntegerFromInt32(-536870913)), 'B');
    EXPECT_EQ(kindOf(makeIntegerFromInt32(-536870912)), 'F');
    // 0x20000000 is 2^29, one past the largest fixnum.
    EXPECT_EQ(show(makeIntegerFromUint32(0x20000000u)), "536870912");
    // The top bit is set, so a maker that went through a signed 32-bit value would print -1.
    EXPECT_EQ(show(makeIntegerFromUint32(0xffffffffu)), "4294967295");
    EXPECT_EQ(kindOf(makeIntegerFromInt64(-1)), 'F');
    // The 1 is widened before the shift, as shifting a 32-bit int by 40 places is undefined.
    EXPECT_EQ(kindOf(makeIntegerFromInt64(int64_t(1) << 40)), 'B');
    // All 64 bits set is 2^64-1, which a signed path would turn into -1.
    EXPECT_EQ(show(makeIntegerFromUint64(~uint64_t(0))), "18446744073709551615");
    // A leading plus sign is accepted and does not show up in the result.
    EXPECT_EQ(show(makeIntegerFromDecimalText("+123456789012345678901234567890")), "123456789012345678901234567890");
    EXPECT_EQ(show(makeIntegerFromDecimalText("-536870913")), "-536870913");
    // The value decides, not the number of digits: with its zeros dropped this is -2^29, the
    // lowest fixnum.
    EXPECT_EQ(kindOf(makeIntegerFromDecimalText("-000000000000000000000000536870912")), 'F');
    // The sign moves to the numerator and the common factor 3 is removed: 3/-6 becomes -1/2.
    EXPECT_EQ(show(makeRationalNumber(3, -6)), "-1/2");
    // An exact zero imaginary part collapses the number to its real part, whereas the inexact 0.0
    // on the next line keeps it complex.
    EXPECT_EQ(show(makeComplexNumber(num("3"), num("0"))), "3");
    EXPECT_EQ(kindOf(makeComplexNumber(num("3"), num("0.0"))), 'Z');
    // Reading stops at the first character that cannot continue the number, and the rest is
    // ignored.
    EXPECT_EQ(show(makeFlonumFromText("1.25xyz")), "1.25");
    EXPECT_EQ(show(flonumToExact(4.0)), "4");
    bool flag = false;
    // Both parts of this ratio exceed the largest double, about 1.8e308, so converting them
    // separately would give infinity over infinity, a NaN. The quotient is just above 2 and must
    // round to 2.0; the next line does the same from just below 0.5.
    EXPECT_EQ(show(numberToInexact(numberDiv(numberAdd(num("2^2000"), num("1")), num("2^1999"), &flag))), "2.0");
    EXPECT_EQ(show(numberToInexact(numberDiv(num("2^1999"), numberAdd(num("2^2000"), num("1")), &flag))), "0.5");
}

TEST(NumericKernels, MachineIntegers)
{
    EXPECT_TRUE(numberFitsUint64(num("2^64-1") == Object() ? Object() : numberSub(num("2^64"), num("1"))));
    // 2^64 is the first value past the unsigned 64-bit range.
    EXPECT_FALSE(numberFitsUint64(num("2^64")));
    EXPECT_FALSE(numberFitsUint64(num("2^100")));
    EXPECT_FALSE(numberFitsUint64(num("-1")));
    // The signed range is lopsided: -2^63 fits while 2^63, on the next line, does not.
    EXPECT_TRUE(numberFitsInt64(num("-2^63")));
    EXPECT_FALSE(numberFitsInt64(num("2^63")));
    // An integral flonum still does not count as fitting; the operand has to be an exact integer.
    EXPECT_FALSE(numberFitsInt64(num("1.0")));
    EXPECT_FALSE(numberFitsUint32(num("2^32")));
    EXPECT_TRUE(numberFitsUint32(numberSub(num("2^32"), num("1"))));
    EXPECT_EQ(numberToInt64(num("-2^40")), -1099511627776LL);
    // The magnitude 2^63 is itself too large for int64_t, so this catches a conversion that builds
    // the positive value first and then negates it.
    EXPECT_EQ(numberToInt64(num("-2^63")), INT64_MIN);
    // One past INT64_MAX, so the unsigned conversion must not pass through a signed value.
    EXPECT_EQ(numberToUint64(num("2^63")), 9223372036854775808ULL);
    EXPECT_EQ(numberToUint32(num("4294967295")), 4294967295u);
    // An integer too wide for the result is not an error here: the answer is 0, which is also the
    // low 32 bits of 2^32.
    EXPECT_EQ(numberToUint32(num("2^32")), 0u);
    // A non-number converts to zero, here and in the double conversion below, so callers have to
    // check the type themselves.
    EXPECT_EQ(numberToUint32(num("#t")), 0u);
    EXPECT_EQ(numberToDouble(num("#t")), 0.0);
}

TEST(NumericKernels, Predicates)
{
    // One inexact part makes the whole complex number inexact, even when the other part is exact.
    EXPECT_FALSE(numberIsExact(num("1+2.0i")));
    EXPECT_TRUE(numberIsExact(num("1/2+3i")));
    // Integrality goes by value, so flonums qualify when they have no fraction; infinities and NaN
    // never do.
    EXPECT_TRUE(numberIsInteger(num("2.0")));
    EXPECT_FALSE(numberIsInteger(num("2.5")));
    EXPECT_FALSE(numberIsInteger(num("+inf.0")));
    EXPECT_FALSE(numberIsInteger(num("+nan.0")));
    // A zero imaginary part, even an inexact one, does not stop the value from being an integer.
    EXPECT_TRUE(numberIsInteger(num("2+0.0i")));
    EXPECT_TRUE(numberIsEven(num("4.0")));
    EXPECT_FALSE(numberIsEven(num("3.0")));
    EXPECT_TRUE(numberIsEven(num("2^40")));
    // The two predicates differ on purpose of definition: numberIsRealValued accepts an imaginary
    // part equal to zero, while objectIsReal rejects a number that is stored as complex.
    EXPECT_TRUE(numberIsRealValued(num("1+0.0i")));
    EXPECT_FALSE(objectIsReal(num("1+0.0i")));
    // Infinities and NaN are flonums but not rationals; a finite flonum such as 1.5 is.
    EXPECT_FALSE(objectIsRational(num("+inf.0")));
    EXPECT_FALSE(objectIsRational(num("+nan.0")));
    EXPECT_TRUE(objectIsRational(num("1.5")));
    EXPECT_FALSE(objectIsRational(num("1+2i")));
}

TEST(NumericKernels, Text)
{
    // The radix applies to both parts of a ratio, so 3/4 in base 2 is 11/100, while flonums such
    // as 1.5 stay decimal even with radix 16. The flonum rows pin the switch to exponent form: 1e9
    // is written out and 1e10 is not, 0.001 is written out and 1.5e-4 is not. Where neither a
    // point nor an exponent would appear, .0 is added, as in 100.0, so that the text still reads
    // as inexact.
    const struct {
        const char* number;
        int radix;
        const char* text;
    } cases[] = {
        {"255", 16, "ff"}, {"-255", 16, "-ff"}, {"8", 8, "10"}, {"-5", 2, "-101"}, {"0", 2, "0"},
        {"100", 10, "100"}, {"2^100", 16, "10000000000000000000000000"}, {"-2^40", 10, "-1099511627776"},
        {"3/4", 2, "11/100"}, {"-1/3", 10, "-1/3"}, {"-536870912", 2, "-100000000000000000000000000000"},
        {"1.5", 10, "1.5"}, {"0.1", 10, "0.1"}, {"100.0", 10, "100.0"}, {"1e-7", 10, "1e-7"},
        {"1e21", 10, "1e21"}, {"1e10", 10, "1e10"}, {"1e9", 10, "1000000000.0"}, {"0.001", 10, "0.001"},
        {"1.5e-4", 10, "1.5e-4"}, {"123456789012345678901234.0", 10, "1.2345678901234569e23"},
        {"5e-324", 10, "5e-324"}, {"-0.0", 10, "-0.0"}, {"+inf.0", 10, "+inf.0"}, {"-inf.0", 10, "-inf.0"},
        {"+nan.0", 10, "+nan.0"}, {"1.7976931348623157e308", 10, "1.7976931348623157e308"},
        {"12345.678", 10, "12345.678"}, {"1+2i", 10, "1+2i"}, {"1.5+2i", 10, "1.5+2i"},
        {"1/2-1/3i", 10, "1/2-1/3i"}, {"1-2i", 10, "1-2i"}, {"1.5", 16, "1.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberToText(num(c.number), c.radix), c.text) << c.number;
    EXPECT_EQ(numberToText(num("#t"), 10), "");
    // The imaginary part's own text already starts with a sign, so no second plus may be put
    // between the parts.
    EXPECT_EQ(numberToText(makeComplexNumber(num("1.0"), num("+inf.0")), 10), "1.0+inf.0i");
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

// Shortest texts read back to the same double, over random bit patterns.
TEST(NumericKernels, FlonumTextRoundTrips)
{
    // The state must start nonzero, because the shifts and exclusive-ors below map zero to itself
    // for ever. The fixed value makes each run test the same doubles.
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int n = 0; n < 100000; n++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Using the raw bits as a double spreads the samples over all exponents, so huge, tiny and
        // subnormal values occur as well as infinities.
        const double d = std::bit_cast<double>(state);
        // NaN is skipped because it never equals itself, so the comparison below could not hold.
        if (std::isnan(d)) continue;
        const std::string text = flonumToText(d);
        // Infinities pass as well: strtod reads the +inf of +inf.0 and stops at the point.
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
        // A point alone would be too strict a test, since 1e21 is a valid flonum text without one.
        ASSERT_NE(text.find_first_of(".en"), std::string::npos) << text;  // never reads as an exact integer
    }
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

// Writes a Chez Scheme program comparing its flonum texts with ours for
// random doubles of every magnitude (run it with `scheme --script`). Run
// once: all agree except subnormals, where Chez appends a mantissa width
// ("|52").
TEST(NumericKernels, DISABLED_WriteFlonumTextOracle)
{
    // GoogleTest leaves out tests with the DISABLED_ prefix unless told to run them, so this file
    // is written only on request. The environment variable chooses its path; otherwise it goes to
    // the working directory.
    const char* path = std::getenv("KELP_ORACLE_SCRIPT");
    FILE* out = std::fopen(path ? path : "flonum-oracle.ss", "w");
    // The Scheme procedure rebuilds each double from its 64 bits, so Chez never has to parse our
    // decimal text. It prints the bits, our text and its own only where the two texts differ; a
    // run without output means full agreement.
    std::fputs("(define (check bits text)\n"
               "  (let ((b (make-bytevector 8)))\n"
               "    (bytevector-u64-set! b 0 bits (endianness little))\n"
               "    (let ((chez (number->string (bytevector-ieee-double-ref b 0 (endianness little)))))\n"
               "      (unless (string=? chez text) (write (list bits text chez)) (newline)))))\n",
               out);
    // The same generator as in FlonumTextRoundTrips, started from another nonzero state.
    uint64_t state = 0x2545f4914f6cdd1dull;
    for (int n = 0; n < 5000; n++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Exponents spread over the whole range, and short mantissas often.
        uint64_t bits = state;
        // Clears 44 of the 52 stored significand bits on every third sample. Sign and exponent are
        // untouched, so the value keeps its magnitude but has few binary digits.
        if (n % 3 == 0) bits &= ~((uint64_t(1) << 44) - 1);
        // Every fifth sample is replaced by a 24-bit integer times a power of ten from 10^-20 to
        // 10^19, which tends to have a short decimal text. This also overrides the masking above
        // when n is a multiple of 15. The remainder is cast to int before 20 is subtracted,
        // because in unsigned arithmetic the difference would wrap.
        if (n % 5 == 0) bits = std::bit_cast<uint64_t>(static_cast<double>(static_cast<int64_t>(state >> 40)) *
                                                       std::pow(10.0, static_cast<int>(state % 40) - 20));
        const double d = std::bit_cast<double>(bits);
        if (std::isnan(d)) continue;
        // The bits are written as an unsigned decimal integer, the form bytevector-u64-set! takes,
        // and the text as a Scheme string.
        std::fprintf(out, "(check %llu \"%s\")\n", static_cast<unsigned long long>(bits), flonumToText(d).c_str());
    }
    std::fclose(out);
}

}  // namespace
}  // namespace scheme
