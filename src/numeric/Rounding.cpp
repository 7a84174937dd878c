// Exactness changes, rounding, absolute value, numerator and denominator,
// and the integer-division kernels on machine integers.
#include <cmath>

#include "numeric/Arithmetic.h"

namespace scheme {

// Converts between exact and inexact numbers, rounds them, and splits them into numerator and
// denominator; it also holds integer division on int64_t values. The kernels on Objects branch on
// the kind and keep exactness: rounding returns exact integers unchanged, flonums give flonums,
// and rationals go through GMP. A GMP result is built in a local mpz_t or mpq_t and handed to a
// take function that makes the Object. The rounding kernels answer UnspecifiedValue for complex
// numbers and non-numbers, which callers must rule out or handle.
static const Object One = Object::makeFixnum(1);

bool numberHasExactValue(Object n)
{
    if (n.isFlonum()) return std::isfinite(flonumValue(n));
    if (n.isComplexNumber()) return numberHasExactValue(complexReal(n)) && numberHasExactValue(complexImag(n));
    return objectIsNumber(n);
}

Object numberToExact(Object n)
{
    if (n.isFixnum() || n.isBignum() || n.isRationalNumber()) return n;
    // No finiteness test is made here; exactEx asks numberHasExactValue first.
    if (n.isFlonum()) return flonumToExact(flonumValue(n));
    if (n.isComplexNumber()) {
        // Tests both parts before converting either, so the recursion below does not meet an
        // infinity or a NaN.
        if (!numberHasExactValue(n)) return UnspecifiedValue;
        return makeComplexNumber(numberToExact(complexReal(n)), numberToExact(complexImag(n)));
    }
    return UnspecifiedValue;
}

Object numberToInexact(Object n)
{
    if (n.isFlonum()) return n;
    if (n.isFixnum() || n.isBignum() || n.isRationalNumber()) return makeFlonum(numberToDouble(n));
    if (n.isComplexNumber()) return makeComplexNumber(numberToInexact(complexReal(n)), numberToInexact(complexImag(n)));
    return UnspecifiedValue;
}

// GMP's three integer divisions of the numerator by the denominator.
Object rationalFloor(mpq_srcptr q)
{
    mpz_t r;
    mpz_init(r);
    // The three divisions differ in direction only: -7/2 gives -4 with fdiv, and -3 with cdiv and
    // with tdiv.
    mpz_fdiv_q(r, mpq_numref(q), mpq_denref(q));
    return takeIntegerFromMpz(r);
}

Object rationalCeiling(mpq_srcptr q)
{
    mpz_t r;
    mpz_init(r);
    mpz_cdiv_q(r, mpq_numref(q), mpq_denref(q));
    return takeIntegerFromMpz(r);
}

Object rationalTruncate(mpq_srcptr q)
{
    mpz_t r;
    mpz_init(r);
    mpz_tdiv_q(r, mpq_numref(q), mpq_denref(q));
    return takeIntegerFromMpz(r);
}

// Nearest integer, ties to even: compare twice the flooring remainder with
// the denominator.
Object rationalRound(mpq_srcptr q)
{
    mpz_t fl, rem;
    mpz_init(fl);
    mpz_init(rem);
    mpz_fdiv_qr(fl, rem, mpq_numref(q), mpq_denref(q));
    mpz_mul_2exp(rem, rem, 1);
    const int c = mpz_cmp(rem, mpq_denref(q));
    // For 5/2 the floor is 2 and the doubled remainder 2 equals the denominator, a tie, and the
    // even 2 stays. For 7/2 the floor 3 is odd and goes up to 4. The flooring remainder is never
    // negative, so -5/2 follows the same rule: floor -3, tie, odd, result -2.
    if (c > 0 || (c == 0 && mpz_odd_p(fl))) mpz_add_ui(fl, fl, 1);
    return takeIntegerFromMpz(fl);
}

// Round half to even. x + 0.5 is whole exactly when x lay half-way (or
// rounded up onto a whole number, which the odd test then undoes); doubles
// of magnitude 2^52 and above are integers already and come back unchanged,
// as x + 0.5 would round there.
double flonumRound(double x)
{
    // Written as a negated "less than" so that a NaN, for which the comparison is false, also
    // returns unchanged, as the infinities do.
    if (!(std::fabs(x) < 4503599627370496.0)) return x;
    const double b = x + 0.5;
    const double c = std::floor(b);
    // 2.5 gives b = c = 3, which is odd, so the answer is 2; 3.5 gives 4, which is even and stays.
    if (c == b && c * 0.5 != std::floor(c * 0.5)) return c - 1;
    return c;
}

Object numberFloor(Object n)
{
    if (n.isFixnum() || n.isBignum()) return n;
    if (n.isFlonum()) return makeFlonum(std::floor(flonumValue(n)));
    if (n.isRationalNumber()) return rationalFloor(rationalValue(n));
    return UnspecifiedValue;
}

Object numberCeiling(Object n)
{
    if (n.isFixnum() || n.isBignum()) return n;
    if (n.isFlonum()) return makeFlonum(std::ceil(flonumValue(n)));
    if (n.isRationalNumber()) return rationalCeiling(rationalValue(n));
    return UnspecifiedValue;
}

Object numberTruncate(Object n)
{
    if (n.isFixnum() || n.isBignum()) return n;
    if (n.isFlonum()) return makeFlonum(std::trunc(flonumValue(n)));
    if (n.isRationalNumber()) return rationalTruncate(rationalValue(n));
    return UnspecifiedValue;
}

Object numberRound(Object n)
{
    if (n.isFixnum() || n.isBignum()) return n;
    if (n.isFlonum()) return makeFlonum(flonumRound(flonumValue(n)));
    if (n.isRationalNumber()) return rationalRound(rationalValue(n));
    return UnspecifiedValue;
}

// The result goes through makeIntegerFromInt64 and not makeFixnum, because the magnitude of the
// least fixnum can lie outside the fixnum range.
Object fixnumAbs(int64_t v) { return makeIntegerFromInt64(v < 0 ? -v : v); }

Object numberAbs(Object n)
{
    if (n.isFixnum()) return fixnumAbs(n.toFixnum());
    if (n.isBignum()) {
        // A positive value is returned as the same object; only a negative one needs a new number.
        if (mpz_sgn(bignumValue(n)) > 0) return n;
        mpz_t r;
        mpz_init(r);
        mpz_abs(r, bignumValue(n));
        return takeIntegerFromMpz(r);
    }
    if (n.isFlonum()) return makeFlonum(std::fabs(flonumValue(n)));
    if (n.isRationalNumber()) {
        if (mpq_sgn(rationalValue(n)) > 0) return n;
        mpq_t r;
        mpq_init(r);
        mpq_abs(r, rationalValue(n));
        return takeExactFromMpq(r);
    }
    return UnspecifiedValue;
}

Object numberNumerator(Object n)
{
    if (n.isRationalNumber()) return makeIntegerFromMpz(mpq_numref(rationalValue(n)));
    if (n.isFlonum()) {
        const double d = flonumValue(n);
        // mpq_set_d needs a finite value. An infinity or a NaN is its own numerator, and
        // numberDenominator answers 1.0 for it.
        if (!std::isfinite(d)) return n;
        mpq_t q;
        mpq_init(q);
        // The conversion is exact and in lowest terms: 0.75 becomes 3/4, so the numerator is 3.0.
        // It gives the double's true value, not its decimal text, so 0.1 has the denominator
        // 36028797018963968.0.
        mpq_set_d(q, d);
        return makeFlonum(mpzToDouble(mpq_numref(q)));
    }
    return n;
}

Object numberDenominator(Object n)
{
    if (n.isRationalNumber()) return makeIntegerFromMpz(mpq_denref(rationalValue(n)));
    if (n.isFlonum()) {
        const double d = flonumValue(n);
        if (!std::isfinite(d)) return makeFlonum(1.0);
        mpq_t q;
        mpq_init(q);
        mpq_set_d(q, d);
        return makeFlonum(mpzToDouble(mpq_denref(q)));
    }
    return One;
}

// Takes a bare double, and unlike numberNumerator it answers UnspecifiedValue for a NaN;
// flonumDenominator does the same.
Object flonumNumerator(double d)
{
    if (std::isnan(d)) return UnspecifiedValue;
    if (std::isinf(d)) return d > 0 ? flonumPositiveInfinity : flonumNegativeInfinity;
    if (d == 0.0) return makeFlonum(d);  // keeps the sign of -0.0
    mpq_t q;
    mpq_init(q);
    mpq_set_d(q, d);
    return makeFlonum(mpzToDouble(mpq_numref(q)));
}

Object flonumDenominator(double d)
{
    if (std::isnan(d)) return UnspecifiedValue;
    if (std::isinf(d) || d == 0.0) return makeFlonum(1.0);
    mpq_t q;
    mpq_init(q);
    mpq_set_d(q, d);
    return makeFlonum(mpzToDouble(mpq_denref(q)));
}

// Rounds the quotient so that the remainder a - b * q is never negative; b must not be 0. C++
// division truncates towards zero, which is right for a > 0. For a < 0 the dividend is first moved
// away from zero: -7 by 2 is -8 / 2 = -4, and -7 by -2 is -8 / -2 = 4, both with remainder 1.
int64_t fixnumDiv(int64_t a, int64_t b)
{
    if (a == 0) return 0;
    if (a > 0) return a / b;
    if (b > 0) return (a - b + 1) / b;
    return (a + b + 1) / b;
}

int64_t fixnumDiv0(int64_t a, int64_t b)
{
    const int64_t d = fixnumDiv(a, b);
    const int64_t m = a - b * d;
    const int64_t magnitude = b < 0 ? -b : b;
    // Moves the remainder from 0 up to |b| into the range from -|b|/2 up to but not including
    // |b|/2. For 7 by 4, d is 1 and m is 3; 6 is not below 4, so the answer is 2 with remainder
    // -1. A tie moves as well: 6 by 4 gives 2 with remainder -2.
    if (2 * m < magnitude) return d;
    return b > 0 ? d + 1 : d - 1;
}

// The quotient can leave the fixnum range, as when the least fixnum is divided by -1, so the
// general integer constructor is used.
Object fixnumDivToObject(int64_t a, int64_t b) { return makeIntegerFromInt64(fixnumDiv(a, b)); }

}  // namespace scheme
