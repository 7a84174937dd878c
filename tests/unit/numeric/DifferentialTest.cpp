// Random operands near the representation boundaries (2^29, 2^31, 2^53,
// 2^63, 2^64), rationals and flonums: + - * / = < checked against GMP
// computing on the same values directly, with the invariants checked on
// every result; the bitwise operations likewise.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "NumericTestSupport.h"
#include "numeric/Numeric.h"

namespace scheme {
namespace {

using numeric_test::invariantViolation;

// An operand: the Object and, for exact ones, the GMP value it must hold.
struct Operand {
    // The reader's and makers' result, handed to the numeric functions under test; value or d
    // beside it feeds the reference calculation.
    Object object;
    bool exact;
    mpq_t value;  // exact operands only
    double d;     // inexact operands only
};

// One random engine drives both methods, so a seed fixes the whole operand sequence and a failing
// case comes back on the next run. Changing the number or order of draws changes every operand
// after it.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // Sets z, which the caller must have initialised, to a power of two plus an offset from -1000
    // to 1000, negated half the time. Centre 29 with offset -1 gives 536870911, the largest
    // fixnum; offset 0 gives the first positive bignum.
    void integer(mpz_ptr z)
    {
        static const int centres[] = {0, 4, 29, 31, 53, 63, 64, 100};
        const int bits = centres[pick(8)];
        mpz_set_ui(z, 0);
        // Centre 0 sets no bit, so the offset alone remains and small values, zero included, turn
        // up often.
        if (bits > 0) mpz_setbit(z, static_cast<mp_bitcnt_t>(bits));
        mpz_t delta;
        // The cast comes before the subtraction because pick returns unsigned, where 0 - 1000
        // would wrap.
        mpz_init_set_si(delta, static_cast<long>(pick(2001)) - 1000);
        mpz_add(z, z, delta);
        if (pick(2)) mpz_neg(z, z);
    }

    void make(Operand& op)
    {
        // Initialisation gives 0/1, so the integer kinds need to fill in only the numerator to
        // have a canonical rational.
        mpq_init(op.value);
        // Kinds 0 to 2 are integers, 3 is a ratio and 4 a flonum, so about one operand in five is
        // inexact.
        const unsigned kind = pick(5);
        if (kind == 4) {
            op.exact = false;
            static const double scales[] = {1.0, 0x1p29, 0x1p31, 0x1p53, 0x1p63, 0x1p64, 1e-3, 1e300};
            std::uniform_real_distribution<double> unit(-2.0, 2.0);
            // The largest magnitude is about 2e300, so d is always finite, though the product of
            // two such operands can still overflow.
            op.d = unit(random_) * scales[pick(8)];
            // Rounding a quarter of the flonums makes integral ones common, and with the 1e-3
            // scale it yields zeros of either sign.
            if (pick(4) == 0) op.d = std::nearbyint(op.d);
            op.object = makeFlonum(op.d);
            return;
        }
        op.exact = true;
        integer(mpq_numref(op.value));
        if (kind == 3) {
            // A zero denominator is drawn again, since canonicalising a ratio over zero would
            // divide by zero.
            do integer(mpq_denref(op.value));
            while (mpz_sgn(mpq_denref(op.value)) == 0);
            // Moves the sign to the numerator without changing the value: 3/-6 becomes -3/6, which
            // is then reduced to -1/2.
            if (mpz_sgn(mpq_denref(op.value)) < 0) {
                mpz_neg(mpq_denref(op.value), mpq_denref(op.value));
                mpz_neg(mpq_numref(op.value), mpq_numref(op.value));
            }
            // Lowest terms are needed by expectedKind and mpq_equal, which look at the parts as
            // they stand. The denominator can shrink to 1, as in 16/8, so this branch also yields
            // integers.
            mpq_canonicalize(op.value);
            op.object = makeExactFromMpq(op.value);
        } else {
            // Integers enter through the reader's path.
            op.object = makeIntegerFromDecimalText(mpz_get_str(nullptr, 10, mpq_numref(op.value)));
        }
    }

private:
    // The distribution includes both ends, hence n - 1; n must be at least 1, or the bound wraps.
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
    std::mt19937 random_;
};

// The exact value of an exact result, or failure text.
bool exactValue(Object o, mpq_ptr q)
{
    // Initialises q itself, so callers pass a fresh variable. Flonums, complex numbers and
    // non-numbers return false and leave q at zero.
    mpq_init(q);
    if (o.isFixnum()) {
        mpq_set_si(q, o.toFixnum(), 1);
        return true;
    }
    if (o.isBignum()) {
        mpq_set_z(q, bignumValue(o));
        return true;
    }
    if (o.isRationalNumber()) {
        mpq_set(q, rationalValue(o));
        return true;
    }
    return false;
}

// The representation an exact value must have.
char expectedKind(mpq_srcptr q)
{
    // Relies on q being canonical: 4/2 would be taken for a ratio.
    if (mpz_cmp_ui(mpq_denref(q), 1) != 0) return 'Q';
    // The fit test must come first, because mpz_get_si keeps only low bits: 2^64 would come back
    // as 0 and pass for a fixnum.
    if (mpz_fits_slong_p(mpq_numref(q)) && Object::fitsFixnum(mpz_get_si(mpq_numref(q)))) return 'F';
    return 'B';
}

// True when d is the double nearest to q (ties to even).
bool isNearest(mpq_srcptr q, double d)
{
    // An infinity has no rational value to subtract, so this case only asks that mpqToDouble
    // overflows as well.
    if (!std::isfinite(d)) return std::fabs(mpqToDouble(q)) == HUGE_VAL;
    mpq_t x, error, other;
    mpq_init(x);
    mpq_init(error);
    mpq_init(other);
    mpq_set_d(x, d);
    mpq_sub(error, q, x);
    mpq_abs(error, error);
    // Comparing with the two adjacent doubles is enough, as any other double lies farther from q
    // than one of them.
    for (double neighbour : {std::nextafter(d, HUGE_VAL), std::nextafter(d, -HUGE_VAL)}) {
        if (!std::isfinite(neighbour)) continue;
        mpq_set_d(other, neighbour);
        mpq_sub(other, q, other);
        mpq_abs(other, other);
        const int c = mpq_cmp(error, other);
        if (c > 0) return false;
        // On a tie the even significand must win. 2^53+1 lies midway between 2^53 and 2^53+2; the
        // latter has its last bit set, so only 2^53 passes.
        if (c == 0 && (std::bit_cast<uint64_t>(d) & 1) != 0) return false;
    }
    return true;
}

TEST(NumericDifferential, ExactArithmeticAgainstGmp)
{
    Generator gen(20261221);
    for (int n = 0; n < 20000; n++) {
        Operand a, b;
        gen.make(a);
        gen.make(b);
        // Pairs with a flonum are left to MixedArithmeticAndConversion.
        if (!a.exact || !b.exact) continue;
        const char* names[] = {"+", "-", "*", "/"};
        for (int op = 0; op < 4; op++) {
            mpq_t expected;
            mpq_init(expected);
            bool flag = false;
            Object result;
            switch (op) {
            case 0: mpq_add(expected, a.value, b.value); result = numberAdd(a.object, b.object); break;
            case 1: mpq_sub(expected, a.value, b.value); result = numberSub(a.object, b.object); break;
            case 2: mpq_mul(expected, a.value, b.value); result = numberMul(a.object, b.object); break;
            case 3:
                // The call precedes the zero test so that zero divisors are exercised too. They
                // must raise the flag, and the continue moves on to the next operator before
                // mpq_div, which cannot divide by zero.
                result = numberDiv(a.object, b.object, &flag);
                if (mpq_sgn(b.value) == 0) {
                    EXPECT_TRUE(flag);
                    continue;
                }
                mpq_div(expected, a.value, b.value);
                break;
            }
            const std::string where = std::string(names[op]) + " " + numberToText(a.object) + " " + numberToText(b.object);
            ASSERT_FALSE(flag) << where;
            mpq_t got;
            ASSERT_TRUE(exactValue(result, got)) << where;
            EXPECT_TRUE(mpq_equal(got, expected)) << where << " = " << numberToText(result);
            // Equal values are not enough: 536870911 held in a bignum would pass the comparison
            // above but fail here.
            EXPECT_EQ(numeric_test::kindOf(result), expectedKind(expected)) << where;
            EXPECT_EQ(invariantViolation(result), "") << where;
        }
        const int c = mpq_cmp(a.value, b.value);
        EXPECT_EQ(numberEqual(a.object, b.object), c == 0);
        EXPECT_EQ(numberLt(a.object, b.object), c < 0);
        EXPECT_EQ(numberGe(a.object, b.object), c >= 0);
    }
}

TEST(NumericDifferential, MixedArithmeticAndConversion)
{
    Generator gen(4242);
    for (int n = 0; n < 20000; n++) {
        Operand a, b;
        gen.make(a);
        gen.make(b);
        if (a.exact) {
            // Exact to inexact is correctly rounded.
            const double d = numberToDouble(a.object);
            EXPECT_TRUE(isNearest(a.value, d)) << numberToText(a.object) << " -> " << d;
            if (std::isfinite(d)) {
                // ... and the shortest text reads back to the same double.
                EXPECT_EQ(std::strtod(flonumToText(d).c_str(), nullptr), d) << flonumToText(d);
            }
        }
        // The conversion checks above come before this skip, so operands of exact pairs are still
        // tested for rounding.
        if (a.exact && b.exact) continue;
        const double x = a.exact ? numberToDouble(a.object) : a.d;
        const double y = b.exact ? numberToDouble(b.object) : b.d;
        const Object sum = numberAdd(a.object, b.object);
        const Object product = numberMul(a.object, b.object);
        bool flag = false;
        const Object quotient = numberDiv(a.object, b.object, &flag);
        ASSERT_TRUE(sum.isFlonum() && product.isFlonum());
        // Exact equality is right here: the reference rounds the operands to doubles and then does
        // a single machine operation. Finite operands cannot make a sum or product NaN, and an
        // overflow compares equal as infinity.
        EXPECT_EQ(flonumValue(sum), x + y);
        EXPECT_EQ(flonumValue(product), x * y);
        // Only an exact zero divisor may raise the flag; dividing by 0.0 has to give an infinity
        // or NaN, as the machine does.
        if (flag) {
            EXPECT_TRUE(b.object == Object::makeFixnum(0));
        } else {
            ASSERT_TRUE(quotient.isFlonum());
            const double q = flonumValue(quotient);
            EXPECT_TRUE(q == x / y || (std::isnan(q) && std::isnan(x / y)));
        }
        EXPECT_EQ(numberLt(a.object, b.object), x < y);
        EXPECT_EQ(numberEqual(a.object, b.object), x == y);
        // Exact values of finite flonums round-trip.
        if (!a.exact) {
            const Object e = numberToExact(a.object);
            EXPECT_EQ(invariantViolation(e), "");
            // -0.0 may come back as 0.0, since the two compare equal.
            EXPECT_EQ(numberToDouble(e), a.d);
        }
    }
}

TEST(NumericDifferential, BitwiseAgainstGmp)
{
    Generator gen(777);
    for (int n = 0; n < 20000; n++) {
        mpz_t a, b, expected;
        mpz_init(a);
        mpz_init(b);
        mpz_init(expected);
        gen.integer(a);
        gen.integer(b);
        const Object x = makeIntegerFromMpz(a), y = makeIntegerFromMpz(b);
        // Shift counts run from 0 to 96, passing the 32-bit and 64-bit word boundaries and often
        // exceeding the operand's length.
        const unsigned shift = static_cast<unsigned>(n % 97);
        const struct {
            const char* name;
            Object result;
        } results[] = {
            {"and", numberBitwiseAnd(x, y)},       {"ior", numberBitwiseIor(x, y)},
            {"xor", numberBitwiseXor(x, y)},       {"not", numberBitwiseNot(x)},
            {"shl", numberShiftLeft(x, shift)},    {"shr", numberShiftRight(x, shift)},
        };
        for (const auto& r : results) {
            const std::string op = r.name;
            if (op == "and") mpz_and(expected, a, b);
            if (op == "ior") mpz_ior(expected, a, b);
            if (op == "xor") mpz_xor(expected, a, b);
            if (op == "not") mpz_com(expected, a);
            if (op == "shl") mpz_mul_2exp(expected, a, shift);
            // Right shifts round towards minus infinity, so -5 shifted by 1 is -3, where
            // truncation would give -2.
            if (op == "shr") mpz_fdiv_q_2exp(expected, a, shift);
            const std::string where = op + " " + numberToText(x) + " " + numberToText(y) + " " + std::to_string(shift);
            mpq_t got;
            ASSERT_TRUE(exactValue(r.result, got)) << where;
            EXPECT_EQ(mpz_cmp(mpq_numref(got), expected), 0) << where << " = " << numberToText(r.result);
            EXPECT_EQ(invariantViolation(r.result), "") << where;
        }
        mpz_t complement;
        mpz_init(complement);
        mpz_com(complement, a);
        // A negative number has the length of its complement: -256 gives 255, hence 8. Zero is
        // handled apart because mpz_sizeinbase returns 1 for it.
        const int64_t length = mpz_sgn(a) < 0 ? static_cast<int64_t>(mpz_sgn(complement) == 0 ? 0 : mpz_sizeinbase(complement, 2))
                                              : static_cast<int64_t>(mpz_sgn(a) == 0 ? 0 : mpz_sizeinbase(a, 2));
        EXPECT_EQ(numberToInt64(numberBitLength(x)), length);
        // Negatives count through the complement, since GMP has no finite count for them: -8 gives
        // 7, three ones, so -3 - 1 = -4.
        const int64_t count = mpz_sgn(a) >= 0 ? static_cast<int64_t>(mpz_popcount(a))
                                              : -static_cast<int64_t>(mpz_popcount(complement)) - 1;
        EXPECT_EQ(numberToInt64(numberBitCount(x)), count);
        // Zero has no set bit for mpz_scan1 to find, so its answer, -1, is supplied here.
        EXPECT_EQ(numberToInt64(numberFirstBitSet(x)), mpz_sgn(a) == 0 ? -1 : static_cast<int64_t>(mpz_scan1(a, 0)));
    }
}

}  // namespace
}  // namespace scheme
