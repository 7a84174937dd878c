// Number makers, normalisation and conversions to machine values.
#include "numeric/Number.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/Collector.h"
#include "numeric/NumberCells.h"

namespace scheme {

using numeric_detail::allocatePayload;
using numeric_detail::makeNumberCell;

// These three hold no usable number until initFlonumConstants has run, so it must be called before
// code reads them.
Object flonumPositiveInfinity;
Object flonumNegativeInfinity;
Object flonumNaN;

void initFlonumConstants()
{
    // flonumNaN is assigned last, so a non-zero word here means all three constants exist. A
    // repeated call then keeps the same shared objects.
    if (flonumNaN.raw() != 0) return;
    flonumPositiveInfinity = makeFlonum(std::numeric_limits<double>::infinity());
    flonumNegativeInfinity = makeFlonum(-std::numeric_limits<double>::infinity());
    // The sign bit set, as the platform's 0.0/0.0 gives it.
    flonumNaN = makeFlonum(-std::numeric_limits<double>::quiet_NaN());
}

Object makeFlonum(double d)
{
    return makeInlineObject<Flonum>(HeapKind::Flonum, true, Flonum{d});
}

// Follows strtod: text that starts with no number gives 0.0, and a magnitude past the double range
// gives an infinity.
Object makeFlonumFromText(const char* ascii) { return makeFlonum(std::strtod(ascii, nullptr)); }

Object makeFlonumFromText(const CodePointString& text) { return makeFlonumFromText(text.asciiCString()); }

// Bignums are one block: the header, the mpz_t, and, up to InlineLimbs
// limbs, the limbs themselves, so a small Bignum holds no pointer to other
// memory and its block is pointer-free. Numbers are immutable: no GMP
// operation ever writes to a Bignum's value, so GMP never reallocates
// limbs it did not allocate.
namespace {
// With 64-bit limbs, four of them cover magnitudes below 2^256.
constexpr int InlineLimbs = 4;

// A Bignum with a copy of z's limbs in its own block (|size| <= InlineLimbs).
Object makeInlineBignum(mpz_srcptr z)
{
    const int size = z->_mp_size;
    const int limbs = size < 0 ? -size : size;
    // Room for one limb is reserved even when z is 0, which keeps _mp_alloc at least 1 and _mp_d
    // pointing inside the block.
    auto* block = static_cast<word*>(
        allocateAtomic(sizeof(word) + sizeof(Bignum) + static_cast<size_t>(limbs > 0 ? limbs : 1) * sizeof(mp_limb_t)));
    block[0] = headerOf(HeapKind::Bignum);
    auto* b = reinterpret_cast<Bignum*>(block + 1);
    auto* d = reinterpret_cast<mp_limb_t*>(b + 1);
    for (int i = 0; i < limbs; i++) d[i] = z->_mp_d[i];
    b->value->_mp_alloc = limbs > 0 ? limbs : 1;
    // GMP keeps the sign in the size: -2^40 is size -1 with the limb 2^40.
    b->value->_mp_size = size;
    // This pointer leads back into the same block, so whatever keeps the block alive keeps the
    // limbs too, and the collector need not scan it.
    b->value->_mp_d = d;
    return Object::fromPointer(block);
}

// A Bignum that takes over z's limbs (z is not cleared afterwards).
Object wrapBignum(mpz_srcptr z)
{
    // Scanned, unlike the inline form, because the limbs stay in a separate allocation that is
    // reached through this block's mpz_t.
    auto* block = static_cast<word*>(allocateScanned(sizeof(word) + sizeof(Bignum)));
    block[0] = headerOf(HeapKind::Bignum);
    // Copies the struct but not the limbs, so z's limbs must be collector storage. A limb on the
    // stack would dangle.
    std::memcpy(reinterpret_cast<Bignum*>(block + 1)->value, z, sizeof(mpz_t));
    return Object::fromPointer(block);
}
}  // namespace

// A new Bignum holding a copy of z; z must be outside the fixnum range.
static Object makeBignumCell(mpz_srcptr z)
{
    if (mpz_size(z) <= InlineLimbs) return makeInlineBignum(z);
    // wrapBignum takes limbs over, so a larger value is duplicated first and the caller's z stays
    // independent of the new number.
    mpz_t copy;
    mpz_init_set(copy, z);
    return wrapBignum(copy);
}

// Makes no range test: passing 5 would build a Bignum that breaks the rule of one representation
// per integer.
Object makeBignumFromInt32(int32_t v)
{
    mpz_t z;
    mpz_init_set_si(z, v);
    return makeBignumCell(z);
}

// The magnitude is negated in unsigned limb arithmetic, so INT64_MIN becomes 2^63 without signed
// overflow.
Object makeIntegerFromInt64(int64_t v)
{
    if (isFixnumRange(v)) return Object::makeFixnum(v);
    // One limb on the stack: the Bignum copies it into its block.
    mp_limb_t limb = v < 0 ? static_cast<mp_limb_t>(0) - static_cast<mp_limb_t>(v) : static_cast<mp_limb_t>(v);
    __mpz_struct z;
    z._mp_alloc = 1;
    // v is not 0 here, since 0 has already left as a fixnum, so exactly one limb is in use.
    z._mp_size = v < 0 ? -1 : 1;
    z._mp_d = &limb;
    // Must be the copying maker, because z points at a local variable.
    return makeInlineBignum(&z);
}

Object makeIntegerFromUint64(uint64_t v)
{
    // Compared as unsigned before the cast, so a value such as 2^63 cannot turn negative and pass
    // for a fixnum.
    if (v <= static_cast<uint64_t>(GreatestFixnum)) return Object::makeFixnum(static_cast<int64_t>(v));
    mpz_t z;
    mpz_init_set_ui(z, v);
    return makeBignumCell(z);
}

Object makeIntegerFromInt32(int32_t v) { return makeIntegerFromInt64(v); }
Object makeIntegerFromUint32(uint32_t v) { return makeIntegerFromUint64(v); }

Object makeIntegerFromMpz(mpz_srcptr z)
{
    // mpz_get_si keeps just the low bits of a value that does not fit, so without this test a huge
    // integer could come out as a small fixnum.
    if (mpz_fits_slong_p(z)) {
        const long v = mpz_get_si(z);
        if (isFixnumRange(v)) return Object::makeFixnum(v);
    }
    return makeBignumCell(z);
}

Object takeIntegerFromMpz(mpz_ptr z)
{
    if (mpz_fits_slong_p(z)) {
        const long v = mpz_get_si(z);
        if (isFixnumRange(v)) return Object::makeFixnum(v);
    }
    // Small values are copied into their own block even here, and the working limbs are left to
    // the collector. Larger values hand their limbs over.
    if (mpz_size(z) <= InlineLimbs) return makeInlineBignum(z);
    return wrapBignum(z);
}

// q must be canonical, as the denominator alone decides the kind: an unreduced 4/2 would become a
// RationalNumber instead of the fixnum 2.
Object takeExactFromMpq(mpq_ptr q)
{
    if (mpz_cmp_ui(mpq_denref(q), 1) != 0) return wrapRationalNumber(q);
    return takeIntegerFromMpz(mpq_numref(q));
}

Object makeIntegerFromDecimalText(const char* ascii)
{
    const char* p = ascii;
    bool negative = false;
    // Steps past either sign but records just the minus.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const size_t n = std::strlen(p);
    // Rejects a lone sign and text such as "12a", so the digit loop and mpz_set_str below see
    // nothing but digits.
    if (n == 0 || std::strspn(p, "0123456789") != n) return Object::makeFixnum(0);
    // Eighteen digits reach at most 10^18 - 1, below 2^63, so the int64_t sum cannot overflow.
    // Nineteen digits could.
    if (n <= 18) {
        int64_t v = 0;
        for (const char* q = p; *q; q++) v = v * 10 + (*q - '0');
        return makeIntegerFromInt64(negative ? -v : v);
    }
    // GMP rejects a leading "+", so only the digits go in.
    mpz_t z;
    mpz_init(z);
    mpz_set_str(z, p, 10);
    if (negative) mpz_neg(z, z);
    return takeIntegerFromMpz(z);
}

Object makeIntegerFromDecimalText(const CodePointString& text)
{
    return makeIntegerFromDecimalText(text.asciiCString());
}

Object makeRationalNumberFromMpq(mpq_srcptr q)
{
    auto* r = static_cast<RationalNumber*>(allocatePayload(sizeof(RationalNumber), false));
    mpq_init(r->value);
    mpq_set(r->value, q);
    return makeNumberCell(HeapKind::RationalNumber, r);
}

Object wrapRationalNumber(mpq_srcptr q)
{
    auto* r = static_cast<RationalNumber*>(allocatePayload(sizeof(RationalNumber), false));
    // Copies both mpz structs with their limb pointers, so q's limbs belong to the new number from
    // here on.
    std::memcpy(r->value, q, sizeof(mpq_t));
    return makeNumberCell(HeapKind::RationalNumber, r);
}

Object makeRationalNumber(int64_t numerator, int64_t denominator)
{
    mpq_t q;
    setMpqFromInts(q, numerator, denominator);
    return wrapRationalNumber(q);
}

Object makeExactFromMpq(mpq_srcptr q)
{
    if (mpz_cmp_ui(mpq_denref(q), 1) != 0) return makeRationalNumberFromMpq(q);
    return makeIntegerFromMpz(mpq_numref(q));
}

Object flonumToExact(double d)
{
    if (!std::isfinite(d)) return UnspecifiedValue;  // GMP would abort
    mpq_t q;
    mpq_init(q);
    // The conversion is exact and already canonical: 0.1 becomes
    // 3602879701896397/36028797018963968, and 4.0 becomes 4/1, which the next call turns into the
    // fixnum 4.
    mpq_set_d(q, d);
    return takeExactFromMpq(q);
}

Object flonumToRationalNumber(double d)
{
    if (!std::isfinite(d)) return UnspecifiedValue;
    mpq_t q;
    mpq_init(q);
    mpq_set_d(q, d);
    // Wrapped without the denominator test, so 4.0 stays 4/1 and rationalValue works on every
    // result for a finite d.
    return wrapRationalNumber(q);
}

Object makeComplexNumber(Object real, Object imag)
{
    // Tests for an exact zero: an imaginary part of 0.0 is inexact and still makes a
    // ComplexNumber.
    if (numberIsExactZero(imag)) return real;
    auto* z = static_cast<ComplexNumber*>(allocatePayload(sizeof(ComplexNumber), false));
    z->real = real;
    z->imag = imag;
    return makeNumberCell(HeapKind::ComplexNumber, z);
}

// --- GMP helpers --------------------------------------------------------------------

void setMpqFromInts(mpq_ptr q, int64_t numerator, int64_t denominator)
{
    mpq_init(q);
    mpz_set_si(mpq_numref(q), numerator);
    mpz_set_si(mpq_denref(q), denominator);
    // Moves the sign to the numerator: 6/-4 becomes -6/4, which mpq_canonicalize then reduces to
    // -3/2.
    if (denominator < 0) {
        mpz_neg(mpq_numref(q), mpq_numref(q));
        mpz_neg(mpq_denref(q), mpq_denref(q));
    }
    mpq_canonicalize(q);
}

void initMpzFromInt(mpz_ptr z, int64_t v) { mpz_init_set_si(z, v); }

void initMpzFromInteger(mpz_ptr z, Object x)
{
    if (x.isFixnum()) {
        mpz_init_set_si(z, x.toFixnum());
    } else if (x.isBignum()) {
        mpz_init_set(z, bignumValue(x));
    } else {
        // Any other kind gives 0, so z is initialised on every path.
        mpz_init(z);
    }
}

void initMpqFromExact(mpq_ptr q, Object x)
{
    // Sets q to 0/1, which is also what stays for a kind not handled below.
    mpq_init(q);
    if (x.isFixnum()) {
        mpq_set_si(q, x.toFixnum(), 1);
    } else if (x.isBignum()) {
        mpq_set_z(q, bignumValue(x));
    } else if (x.isRationalNumber()) {
        mpq_set(q, rationalValue(x));
    }
}

// Operands must be canonical; GMP then keeps the sum canonical, as takeExactFromMpq needs. For
// example, 1/2 + 1/2 gives 1/1 and returns the fixnum 1.
Object rationalAdd(mpq_srcptr a, mpq_srcptr b)
{
    mpq_t r;
    mpq_init(r);
    mpq_add(r, a, b);
    return takeExactFromMpq(r);
}

Object rationalSub(mpq_srcptr a, mpq_srcptr b)
{
    mpq_t r;
    mpq_init(r);
    mpq_sub(r, a, b);
    return takeExactFromMpq(r);
}

Object rationalMul(mpq_srcptr a, mpq_srcptr b)
{
    mpq_t r;
    mpq_init(r);
    mpq_mul(r, a, b);
    return takeExactFromMpq(r);
}

Object bignumMulInt(mpz_srcptr z, int64_t n)
{
    mpz_t r;
    mpz_init(r);
    mpz_mul_si(r, z, n);
    return takeIntegerFromMpz(r);
}

bool bignumGreaterThanInt(mpz_srcptr z, int64_t n) { return mpz_cmp_si(z, n) > 0; }

Object bignumRemainder(mpz_srcptr a, mpz_srcptr b)
{
    mpz_t r;
    mpz_init(r);
    mpz_tdiv_r(r, a, b);
    return takeIntegerFromMpz(r);
}

Object bignumRemainderInt(mpz_srcptr a, int64_t b)
{
    mpz_t d, r;
    mpz_init_set_si(d, b);
    mpz_init(r);
    mpz_tdiv_r(r, a, d);
    return takeIntegerFromMpz(r);
}

// Not simply a, even when a is a fixnum: -536870912 and the Bignum 536870912 have equal
// magnitudes, so the remainder is 0.
Object intRemainderBignum(int64_t a, mpz_srcptr b)
{
    mpz_t n, r;
    mpz_init_set_si(n, a);
    mpz_init(r);
    mpz_tdiv_r(r, n, b);
    return takeIntegerFromMpz(r);
}

// --- Correctly rounded doubles ----------------------------------------------------------

// The double nearest to (m + sticky) * 2^e2, m > 0, where sticky stands for
// a non-zero fraction below m's lowest bit; ties go to even. The kept bits
// are the 53 of a normal double or the multiples of 2^-1074 of a subnormal.
static double roundScaled(mpz_srcptr m, long e2, bool sticky)
{
    const long bits = static_cast<long>(mpz_sizeinbase(m, 2));
    long drop = bits - 53;
    // Drops more bits when the lowest kept one would fall below 2^-1074. With 64 bits and e2 =
    // -1100, drop rises from 11 to 26 and 38 bits remain.
    if (drop < -1074 - e2) drop = -1074 - e2;
    // Exact, as m has at most 53 bits here. The sticky flag is not consulted, so a caller that may
    // set it must pass at least 54 bits; those below pass 64 or more.
    if (drop <= 0) return std::ldexp(mpz_get_d(m), static_cast<int>(e2));
    mpz_t q;
    mpz_init(q);
    mpz_fdiv_q_2exp(q, m, drop);
    const bool half = mpz_tstbit(m, drop - 1);
    // True if anything lies below the half bit, which rules out a tie. m > 0 guarantees that
    // mpz_scan1 finds a set bit.
    const bool below = sticky || mpz_scan1(m, 0) < static_cast<mp_bitcnt_t>(drop - 1);
    // On a tie the odd quotient goes up: 2^53+1 has q = 2^52 and stays at 2^53, while 2^53+3 has q
    // = 2^52+1 and becomes 2^53+4.
    if (half && (below || mpz_odd_p(q))) mpz_add_ui(q, q, 1);
    const long scale = e2 + drop;
    // Such a scale implies q of at least 2^52, far beyond the double range. Returning here also
    // keeps the cast to int in range.
    if (scale > 2000) return std::numeric_limits<double>::infinity();
    return std::ldexp(mpz_get_d(q), static_cast<int>(scale));
}

double mpzToDouble(mpz_srcptr z)
{
    const int sign = mpz_sgn(z);
    if (sign == 0) return 0.0;
    // mpz_get_d truncates, so it is used directly just for values whose bits all fit a double.
    if (mpz_sizeinbase(z, 2) <= 53) return mpz_get_d(z);
    mpz_t m;
    mpz_init(m);
    mpz_abs(m, z);
    const double d = roundScaled(m, 0, false);
    return sign < 0 ? -d : d;
}

double mpqToDouble(mpq_srcptr q)
{
    const int sign = mpq_sgn(q);
    if (sign == 0) return 0.0;
    mpz_srcptr num = mpq_numref(q);
    mpz_srcptr den = mpq_denref(q);
    // Scale the numerator so the integer quotient carries at least 64 bits;
    // the remainder only matters as the sticky bit.
    const long numBits = static_cast<long>(mpz_sizeinbase(num, 2));
    const long denBits = static_cast<long>(mpz_sizeinbase(den, 2));
    // For 1/3 the lengths are 1 and 2 bits, so k is 65 and the quotient of 2^65 by 3 has 64 bits.
    long k = 64 + denBits - numBits;
    if (k < 0) k = 0;
    mpz_t a, quotient, remainder;
    mpz_init(a);
    mpz_abs(a, num);
    mpz_mul_2exp(a, a, k);
    mpz_init(quotient);
    mpz_init(remainder);
    mpz_tdiv_qr(quotient, remainder, a, den);
    // The exponent -k undoes the scaling of the numerator.
    const double d = roundScaled(quotient, -k, mpz_sgn(remainder) != 0);
    return sign < 0 ? -d : d;
}

double sqrtRatioToDouble(mpz_srcptr num, mpz_srcptr den)
{
    // q = floor(num * 4^s / den) carries at least 129 bits, so its integer
    // root carries 64: what the two floors drop only sets the sticky bit.
    const long numBits = static_cast<long>(mpz_sizeinbase(num, 2));
    const long denBits = static_cast<long>(mpz_sizeinbase(den, 2));
    // Scaling by 4^s keeps the shift even, so the root is scaled by exactly 2^s. For 2/1, s is 65
    // and the root of 2^131 has 66 bits.
    const long s = (132 + denBits - numBits) / 2;
    mpz_t a, d, q, r;
    mpz_init_set(a, num);
    mpz_init_set(d, den);
    if (s > 0) mpz_mul_2exp(a, a, static_cast<mp_bitcnt_t>(2 * s));
    // A negative s enlarges the denominator, since shifting the numerator right would lose bits.
    if (s < 0) mpz_mul_2exp(d, d, static_cast<mp_bitcnt_t>(-2 * s));
    mpz_init(q);
    mpz_init(r);
    mpz_tdiv_qr(q, r, a, d);
    // Read before mpz_sqrtrem, which overwrites r with the root's own remainder.
    bool sticky = mpz_sgn(r) != 0;
    mpz_sqrtrem(a, r, q);
    sticky = sticky || mpz_sgn(r) != 0;
    return roundScaled(a, -s, sticky);
}

// --- Conversions out of numbers -------------------------------------------------------------

double numberToDouble(Object n)
{
    if (n.isFixnum()) return static_cast<double>(n.toFixnum());
    if (n.isFlonum()) return flonumValue(n);
    if (n.isBignum()) return mpzToDouble(bignumValue(n));
    if (n.isRationalNumber()) return mpqToDouble(rationalValue(n));
    return 0.0;
}

Object realToFlonum(Object n) { return n.isFlonum() ? n : makeFlonum(numberToDouble(n)); }

int64_t numberToInt64(Object n)
{
    if (n.isFixnum()) return n.toFixnum();
    // A Bignum that does not fit ends in the 0 below, so the result alone cannot tell it from a
    // real 0.
    if (n.isBignum() && mpz_fits_slong_p(bignumValue(n))) return mpz_get_si(bignumValue(n));
    return 0;
}

uint64_t numberToUint64(Object n)
{
    // A negative fixnum wraps modulo 2^64, so -1 gives 2^64-1, whereas a negative Bignum gives 0.
    if (n.isFixnum()) return static_cast<uint64_t>(n.toFixnum());
    if (n.isBignum() && mpz_fits_ulong_p(bignumValue(n))) return mpz_get_ui(bignumValue(n));
    return 0;
}

uint32_t numberToUint32(Object n)
{
    if (n.isFixnum()) return static_cast<uint32_t>(n.toFixnum());
    if (n.isBignum()) return static_cast<uint32_t>(mpz_getlimbn(bignumValue(n), 0) & 0xffffffffu);
    return 0;
}

bool numberFitsInt64(Object n)
{
    if (n.isFixnum()) return true;
    return n.isBignum() && mpz_fits_slong_p(bignumValue(n));
}

bool numberFitsUint64(Object n)
{
    if (n.isFixnum()) return n.toFixnum() >= 0;
    // The bit length ignores the sign, hence the separate sign test. 2^64-1 has 64 bits and
    // passes; 2^64 has 65 and fails.
    return n.isBignum() && mpz_sgn(bignumValue(n)) > 0 && mpz_sizeinbase(bignumValue(n), 2) <= 64;
}

bool numberFitsUint32(Object n)
{
    if (n.isFixnum()) return n.toFixnum() >= 0;
    return n.isBignum() && mpz_sgn(bignumValue(n)) > 0 && mpz_sizeinbase(bignumValue(n), 2) <= 32;
}

}  // namespace scheme
