// Powers, roots, exponentials, logarithms and trigonometric functions.
#include "numeric/Transcendental.h"

#include <cmath>

#include "numeric/Arithmetic.h"
#include "numeric/Bitwise.h"

namespace scheme {

namespace {

// Both constants are exact. A Flonum 0.0 is not covered by a test for Zero, so numberExpt checks
// for it separately.
const Object Zero = Object::makeFixnum(0);
const Object One = Object::makeFixnum(1);
const double Pi = 3.141592653589793;

// i, -i and i/2, made on first use (the collector must be up by then).
Object imaginaryUnit()
{
    static Object i = makeComplexNumber(Zero, One);
    return i;
}

Object negativeImaginaryUnit()
{
    static Object i = makeComplexNumber(Zero, Object::makeFixnum(-1));
    return i;
}

Object halfImaginaryUnit()
{
    static Object i = makeComplexNumber(Zero, makeRationalNumber(1, 2));
    return i;
}

// The real part is the exact 0 whatever the part is. An exact root such as 3i therefore stays
// exact in both parts.
Object imaginary(Object part) { return makeComplexNumber(Zero, part); }

// b^n for an exact base and n >= 0 (GMP's power functions).
Object exactPower(Object base, unsigned long n)
{
    if (base.isRationalNumber()) {
        mpq_t q;
        mpq_init(q);
        // Numerator and denominator are raised separately and written straight into q: (2/3)^3
        // becomes 8/27 without a gcd step.
        mpz_pow_ui(mpq_numref(q), mpq_numref(rationalValue(base)), n);
        mpz_pow_ui(mpq_denref(q), mpq_denref(rationalValue(base)), n);
        return takeExactFromMpq(q);  // powers of coprime parts stay coprime
    }
    mpz_t z;
    initMpzFromInteger(z, base);
    mpz_pow_ui(z, z, n);
    return takeIntegerFromMpz(z);
}

// The natural logarithm of the magnitude of a non-zero exact number, also
// where its double would overflow or vanish.
double exactLogMagnitude(Object x)
{
    if (x.isRationalNumber()) {
        mpz_t num;
        mpz_init(num);
        mpz_abs(num, mpq_numref(rationalValue(x)));
        const Object n = makeIntegerFromMpz(num);
        const Object d = makeIntegerFromMpz(mpq_denref(rationalValue(x)));
        // The quotient's own logarithm is used while its double is well inside the range.
        // Otherwise the logarithms of the two integers are subtracted: 1/10^400 vanishes as a
        // double, but 0 - log(10^400) gives about -921.03. The recursion goes one level deep,
        // since n and d are integers.
        const double direct = std::fabs(numberToDouble(x));
        if (direct > 1e-300 && direct < 1e300) return std::log(direct);
        return exactLogMagnitude(n) - exactLogMagnitude(d);
    }
    if (x.isBignum()) {
        mpz_srcptr z = bignumValue(x);
        const long bits = static_cast<long>(mpz_sizeinbase(z, 2));
        // Below 1000 bits the value is finite as a double, whose range ends near 2^1024. Past this
        // line bits - 64 is positive, so the shift below really drops low bits.
        if (bits < 1000) return std::log(std::fabs(mpzToDouble(z)));
        // z = m * 2^(bits - 64) with m below 2^64; the sum is formed in
        // extended precision so the result keeps its last place.
        mpz_t top;
        // Only the top 64 bits are kept. For 2^2000, bits is 2001, the shift is 1937 and m is
        // 2^63, so the sum is (63 + 1937) * ln 2, about 1386.29.
        mpz_init(top);
        mpz_abs(top, z);
        mpz_fdiv_q_2exp(top, top, bits - 64);
        const long double m = static_cast<long double>(mpz_get_d(top));
        const long double ln2 = 0.693147180559945309417232121458176568L;
        return static_cast<double>(std::log(m) + static_cast<long double>(bits - 64) * ln2);
    }
    return std::log(std::fabs(numberToDouble(x)));
}

// sin and cos of a + bi with Flonum parts.
Object complexSin(double a, double b)
{
    // Uses sin(a + bi) = sin a cosh b + i cos a sinh b, so only real library functions are needed.
    // With b = 0 it reduces to sin a.
    return makeComplexNumber(makeFlonum(std::sin(a) * std::cosh(b)), makeFlonum(std::cos(a) * std::sinh(b)));
}

Object complexCos(double a, double b)
{
    // The imaginary part carries a minus sign, unlike the one in complexSin: cos(a + bi) = cos a
    // cosh b - i sin a sinh b.
    return makeComplexNumber(makeFlonum(std::cos(a) * std::cosh(b)), makeFlonum(-(std::sin(a) * std::sinh(b))));
}

// -i log(sqrt(1 - z^2) + iz) and -i log(z + i sqrt(1 - z^2)).
Object complexAsin(Object z)
{
    // For z = 2 the root is sqrt(-3), about 1.732i. Adding iz gives 3.732i, whose logarithm is
    // about 1.317 + 1.571i, and the factor -i turns that into 1.571 - 1.317i.
    const Object root = numberSqrt(numberSub(One, numberMul(z, z)));
    return numberMul(negativeImaginaryUnit(), numberLog(numberAdd(root, numberMul(imaginaryUnit(), z))));
}

Object complexAcos(Object z)
{
    // For z = 2, i times the root 1.732i is -1.732, so the logarithm is taken of about 0.268 and
    // the result is about 1.317i.
    const Object root = numberSqrt(numberSub(One, numberMul(z, z)));
    return numberMul(negativeImaginaryUnit(), numberLog(numberAdd(z, numberMul(imaginaryUnit(), root))));
}

bool isExactReal(Object x) { return x.isFixnum() || x.isBignum() || x.isRationalNumber(); }

}  // namespace

// --- Powers ---------------------------------------------------------------------------

bool exptResultTooBig(Object base, Object exponent)
{
    // Complex and Flonum bases answer false because numberExpt computes their powers in doubles,
    // whose size does not grow with the exponent.
    if (!isExactReal(base) || !exponent.isFixnum()) return false;
    int64_t n = exponent.toFixnum();
    if (n < 0) n = -n;
    int64_t bits;
    if (base.isRationalNumber()) {
        const int64_t a = static_cast<int64_t>(mpz_sizeinbase(mpq_numref(rationalValue(base)), 2));
        const int64_t b = static_cast<int64_t>(mpz_sizeinbase(mpq_denref(rationalValue(base)), 2));
        // The longer of the two parts decides the size. For 1/2 that is the denominator with 2
        // bits, so the 10th power is estimated at 10 bits.
        bits = a > b ? a : b;
    } else {
        const Object magnitude = numberAbs(base);
        // Powers of 0, 1 and -1 never grow, so no exponent is too big for them. A zero base with a
        // negative exponent also answers false here, which is how a caller tells it from an
        // oversized result.
        if (magnitude == Zero || magnitude == One) return false;
        bits = exactIntegerBitLength(magnitude);
    }
    // The result has at most bits * n bits, at least (bits - 1) * n.
    return (bits - 1) * n > maxIntegerBits;
}

// Computes e^(exponent * log base) on the principal branch of the logarithm. numberExpt handles
// zero bases with complex exponents before calling this, since log 0 is minus infinity.
Object exptByExpLog(Object base, Object exponent) { return numberExp(numberMul(exponent, numberLog(base))); }

Object numberExpt(Object base, Object exponent)
{
    // A complex base takes this route even for integer exponents, so i^2 comes out as a Flonum
    // complex close to -1, not as the exact -1.
    if (base.isComplexNumber()) return objectIsNumber(exponent) ? exptByExpLog(base, exponent) : UnspecifiedValue;
    if (!objectIsReal(base)) return UnspecifiedValue;
    if (exponent.isFixnum()) {
        const int64_t n = exponent.toFixnum();
        // The Flonum base is handled before the exact shortcuts below, so 2.0 to the power 0 is
        // 1.0 and not the exact 1.
        if (base.isFlonum()) return makeFlonum(std::pow(flonumValue(base), static_cast<double>(n)));
        if (n == 0) return One;
        if (n == 1) return base;
        // Must come before exactPower, which would otherwise make GMP build the whole oversized
        // number.
        if (exptResultTooBig(base, exponent)) return UnspecifiedValue;
        if (n > 0) return exactPower(base, static_cast<unsigned long>(n));
        if (base == Zero) return UnspecifiedValue;
        bool unused = false;
        // A negative power is the reciprocal of the positive one: 2^-3 is 1/8. The zero base has
        // already returned, so the divisor is not zero and the flag can be dropped.
        return numberDiv(One, exactPower(base, static_cast<unsigned long>(-n)), &unused);
    }
    if (exponent.isRationalNumber() || exponent.isFlonum()) {
        // (-8)^(1/3) goes to the complex route and gives about 1 + 1.732i, while (-2)^2.0 has an
        // integral exponent and stays with pow. The isfinite test keeps a NaN exponent, which
        // differs from its own floor, on the pow route.
        const double b = numberToDouble(base), e = numberToDouble(exponent);
        // A negative base with a non-integral power has a complex principal
        // value; pow would only say NaN.
        if (b < 0 && std::floor(e) != e && std::isfinite(e)) return exptByExpLog(base, exponent);
        return makeFlonum(std::pow(b, e));
    }
    if (exponent.isComplexNumber()) {
        // With a zero base only the sign of the exponent's real part matters: negative has no
        // value, anything else gives zero. The next test does the same for 0.0 but answers an
        // inexact zero.
        if (base == Zero) return numberLt(complexReal(exponent), Zero) ? UnspecifiedValue : Zero;
        if (base.isFlonum() && flonumValue(base) == 0.0)
            return numberLt(complexReal(exponent), Zero) ? UnspecifiedValue : makeFlonum(0.0);
        return exptByExpLog(base, exponent);
    }
    return UnspecifiedValue;
}

// --- Square roots ---------------------------------------------------------------------------

Object fixnumSqrt(int64_t n)
{
    // Zero needs its own exit: the test n > 0 below would otherwise send it to the imaginary
    // branch.
    if (n == 0) return Zero;
    const int64_t m = n < 0 ? -n : n;
    const double root = std::sqrt(static_cast<double>(m));
    const int64_t d = static_cast<int64_t>(std::floor(root));
    // Squaring the floored root in integers decides whether the result is exact. For -9, m is 9
    // and d is 3, giving the exact 3i; for 7, d is 2 and 4 differs from 7, so the Flonum root is
    // returned.
    if (d * d == m) return n > 0 ? Object::makeFixnum(d) : imaginary(Object::makeFixnum(d));
    if (n > 0) return makeFlonum(root);
    return makeComplexNumber(makeFlonum(0.0), makeFlonum(root));
}

Object bignumSqrt(mpz_srcptr z)
{
    mpz_t magnitude, root, rem;
    mpz_init(magnitude);
    mpz_abs(magnitude, z);
    mpz_init(root);
    mpz_init(rem);
    // A zero remainder proves a perfect square, and only then is the integer root the exact
    // answer. Otherwise the root is taken as that of the ratio magnitude / 1, sharing the helper
    // with rationalSqrt.
    mpz_sqrtrem(root, rem, magnitude);
    Object result;
    if (mpz_sgn(rem) == 0) {
        result = makeIntegerFromMpz(root);
    } else {
        mpz_t one;
        mpz_init_set_ui(one, 1);
        result = makeFlonum(sqrtRatioToDouble(magnitude, one));
    }
    if (mpz_sgn(z) > 0) return result;
    // The zero real part follows the exactness of the root, so both parts are exact or both are
    // Flonums.
    return makeComplexNumber(result.isFlonum() ? makeFlonum(0.0) : Zero, result);
}

Object rationalSqrt(mpq_srcptr q)
{
    mpq_t magnitude;
    mpq_init(magnitude);
    mpq_abs(magnitude, q);
    Object result;
    // In lowest terms the fraction has a rational root only if both parts are squares: 9/4 gives
    // 3/2. The roots of coprime parts are coprime too, so no reduction is needed.
    if (mpz_perfect_square_p(mpq_numref(magnitude)) && mpz_perfect_square_p(mpq_denref(magnitude))) {
        mpq_t root;
        mpq_init(root);
        mpz_sqrt(mpq_numref(root), mpq_numref(magnitude));
        mpz_sqrt(mpq_denref(root), mpq_denref(magnitude));
        result = makeExactFromMpq(root);
    } else {
        result = makeFlonum(sqrtRatioToDouble(mpq_numref(magnitude), mpq_denref(magnitude)));
    }
    if (mpq_sgn(q) > 0) return result;
    return makeComplexNumber(result.isFlonum() ? makeFlonum(0.0) : Zero, result);
}

Object numberSqrt(Object n)
{
    if (n.isFixnum()) return fixnumSqrt(n.toFixnum());
    if (n.isBignum()) return bignumSqrt(bignumValue(n));
    if (n.isRationalNumber()) return rationalSqrt(rationalValue(n));
    if (n.isFlonum()) {
        const double x = flonumValue(n);
        if (x < 0) return makeComplexNumber(makeFlonum(0.0), makeFlonum(std::sqrt(-x)));
        return makeFlonum(std::sqrt(x));
    }
    if (n.isComplexNumber()) {
        const double x = numberToDouble(complexReal(n)), y = numberToDouble(complexImag(n));
        // Halves the angle and takes the root of the magnitude. For -3 + 4i the magnitude is 5,
        // and the result is about 1 + 2i, always with a non-negative real part up to rounding.
        const Object scale = makeFlonum(std::sqrt(std::hypot(x, y)));
        return numberMul(scale, numberExp(imaginary(makeFlonum(std::atan2(y, x) * 0.5))));
    }
    return UnspecifiedValue;
}

// --- Exponential and logarithm -------------------------------------------------------------------

Object fixnumExp(int64_t n) { return n == 0 ? One : makeFlonum(std::exp(static_cast<double>(n))); }

Object fixnumLog(int64_t n) { return n == 1 ? Zero : makeFlonum(std::log(static_cast<double>(n))); }

Object numberExp(Object n)
{
    if (n.isFixnum()) return fixnumExp(n.toFixnum());
    if (n.isComplexNumber()) {
        const double a = numberToDouble(complexReal(n)), b = numberToDouble(complexImag(n));
        const double scale = std::exp(a);
        // Uses e^(a + bi) = e^a (cos b + i sin b); a sets the magnitude and b the angle.
        return makeComplexNumber(makeFlonum(scale * std::cos(b)), makeFlonum(scale * std::sin(b)));
    }
    return makeFlonum(std::exp(numberToDouble(n)));
}

Object numberLog(Object n)
{
    // Negative fixnums skip this line because their logarithm is complex; -1 reaches the last
    // return and gives about 3.14159i. Zero stays here and gives minus infinity.
    if (n.isFixnum() && n.toFixnum() >= 0) return fixnumLog(n.toFixnum());
    if (n.isComplexNumber()) {
        const double x = numberToDouble(complexReal(n)), y = numberToDouble(complexImag(n));
        return makeComplexNumber(makeFlonum(std::log(std::hypot(x, y))), makeFlonum(std::atan2(y, x)));
    }
    const double d = numberToDouble(n);
    // Large integers and extreme fractions take their magnitude from exactLogMagnitude, since d
    // may be infinite or 0. Below, d mainly supplies the sign.
    const double logMagnitude = (n.isBignum() || n.isRationalNumber()) ? exactLogMagnitude(n) : std::log(std::fabs(d));
    if (d >= 0) return makeFlonum(n.isFlonum() ? std::log(d) : logMagnitude);
    return makeComplexNumber(makeFlonum(logMagnitude), makeFlonum(std::atan2(0.0, d)));
}

// The logarithm of the base 1 is the exact 0: a division by zero even when
// the logarithm of x is a Flonum.
Object numberLogBase(Object x, Object base, bool* divisionByZero)
{
    // The base is examined first, so a base of exact 1 is reported whatever x is. The Flonum base
    // 1.0 has the logarithm 0.0, which is not an exact zero, and goes on to numberDiv.
    const Object logBase = numberLog(base);
    if (numberIsExactZero(logBase)) {
        *divisionByZero = true;
        return Zero;
    }
    return numberDiv(numberLog(x), logBase, divisionByZero);
}

// --- Trigonometry ------------------------------------------------------------------------------------

Object fixnumSin(int64_t n) { return n == 0 ? Zero : makeFlonum(std::sin(static_cast<double>(n))); }
Object fixnumCos(int64_t n) { return n == 0 ? One : makeFlonum(std::cos(static_cast<double>(n))); }
Object fixnumTan(int64_t n) { return n == 0 ? Zero : makeFlonum(std::tan(static_cast<double>(n))); }
// The arcsine and arccosine here are real only for -1, 0 and 1; other arguments give NaN, so
// numberAsin and numberAcos divert them first. Unlike fixnumSin, a zero argument gives a Flonum
// 0.0.
Object fixnumAsin(int64_t n) { return makeFlonum(std::asin(static_cast<double>(n))); }
Object fixnumAcos(int64_t n) { return makeFlonum(std::acos(static_cast<double>(n))); }
Object fixnumAtan(int64_t n) { return makeFlonum(std::atan(static_cast<double>(n))); }

Object numberSin(Object n)
{
    if (n.isFixnum()) return fixnumSin(n.toFixnum());
    if (objectIsReal(n)) return makeFlonum(std::sin(numberToDouble(n)));
    if (n.isComplexNumber()) return complexSin(numberToDouble(complexReal(n)), numberToDouble(complexImag(n)));
    return UnspecifiedValue;
}

Object numberCos(Object n)
{
    if (n.isFixnum()) return fixnumCos(n.toFixnum());
    if (objectIsReal(n)) return makeFlonum(std::cos(numberToDouble(n)));
    if (n.isComplexNumber()) return complexCos(numberToDouble(complexReal(n)), numberToDouble(complexImag(n)));
    return UnspecifiedValue;
}

Object numberTan(Object n, bool* divisionByZero)
{
    // The real paths leave the flag untouched, so the caller must initialise it.
    if (n.isFixnum()) return fixnumTan(n.toFixnum());
    if (n.isComplexNumber()) {
        const double a = numberToDouble(complexReal(n)), b = numberToDouble(complexImag(n));
        return numberDiv(complexSin(a, b), complexCos(a, b), divisionByZero);
    }
    return makeFlonum(std::tan(numberToDouble(n)));
}

// Reals outside -1 .. 1 have complex arcsines and arccosines; the complex
// formulas give them instead of NaN.
Object numberAsin(Object n)
{
    if (n.isComplexNumber()) return complexAsin(n);
    const double d = numberToDouble(n);
    // The bounds 1 and -1 themselves stay on the real path. NaN also stays there, because its
    // comparison with 1 is false.
    if (objectIsReal(n) && std::fabs(d) > 1) return complexAsin(n);
    if (n.isFixnum()) return fixnumAsin(n.toFixnum());
    return makeFlonum(std::asin(d));
}

Object numberAcos(Object n)
{
    if (n.isComplexNumber()) return complexAcos(n);
    const double d = numberToDouble(n);
    if (objectIsReal(n) && std::fabs(d) > 1) return complexAcos(n);
    if (n.isFixnum()) return fixnumAcos(n.toFixnum());
    return makeFlonum(std::acos(d));
}

Object numberAtan(Object n, bool* divisionByZero)
{
    if (n.isFixnum()) return fixnumAtan(n.toFixnum());
    if (n.isComplexNumber()) {
        const Object i = imaginaryUnit();
        // Computes (i/2) log((i + z) / (i - z)). The divisor is zero at z = i, so the flag is
        // checked before the ratio is used.
        const Object ratio = numberDiv(numberAdd(i, n), numberSub(i, n), divisionByZero);
        if (*divisionByZero) return Zero;
        return numberMul(halfImaginaryUnit(), numberLog(ratio));
    }
    return makeFlonum(std::atan(numberToDouble(n)));
}

// An exact zero y gives the exact 0 on the right half-plane and pi on the
// left, as atan2 of the doubles would in value.
Object numberAtan2(Object y, Object x)
{
    // The NaN test is needed because NaN is not less than zero and would otherwise yield an exact
    // 0. An x of zero also gives 0.
    if (numberIsExactZero(y) && !numberLt(x, Zero) && !flonumIsNaN(x)) return Zero;
    return makeFlonum(std::atan2(numberToDouble(y), numberToDouble(x)));
}

Object numberAngle(Object n)
{
    if (n.isComplexNumber())
        return makeFlonum(std::atan2(numberToDouble(complexImag(n)), numberToDouble(complexReal(n))));
    if (!objectIsReal(n)) return UnspecifiedValue;
    // A negative real points along the negative axis, at angle pi. For the others the zero keeps
    // the argument's exactness.
    if (numberLt(n, Zero)) return makeFlonum(Pi);
    return n.isFlonum() ? makeFlonum(0.0) : Zero;
}

Object numberMagnitude(Object n)
{
    if (n.isComplexNumber()) {
        const Object re = complexReal(n), im = complexImag(n);
        // Exact parts give the exact root where there is one; otherwise
        // hypot, whose squares neither overflow nor underflow.
        if (numberIsExact(re) && numberIsExact(im)) {
            // 3 + 4i gives sqrt(25), the exact 5; 1 + i gives the Flonum root of 2.
            return numberSqrt(numberAdd(numberMul(re, re), numberMul(im, im)));
        }
        return makeFlonum(std::hypot(numberToDouble(re), numberToDouble(im)));
    }
    if (!objectIsReal(n)) return UnspecifiedValue;
    return numberLt(n, Zero) ? numberNegate(n) : n;
}

Object numberMakePolar(Object magnitude, Object angle)
{
    const Object m = numberRealPart(magnitude);
    const Object a = numberRealPart(angle);
    // At angle zero the magnitude is returned as it is, so an exact one stays exact instead of
    // passing through doubles.
    if (numberEqual(a, Zero)) return m;
    const double md = numberToDouble(m), ad = numberToDouble(a);
    return makeComplexNumber(makeFlonum(md * std::cos(ad)), makeFlonum(md * std::sin(ad)));
}

}  // namespace scheme
