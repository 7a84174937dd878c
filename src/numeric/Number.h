// Number: the five representations of numbers, their makers, the
// conversions to and from machine values, and the number predicates.
//
//   Fixnum          in the Object word, -2^29 .. 2^29-1            exact
//   Flonum          kind 123 -> one double (pointer-free block)    inexact
//   Bignum          kind 127 -> one mpz_t, owned by this cell      exact
//   RationalNumber  kind 119 -> one mpq_t, owned by this cell      exact
//   ComplexNumber   kind 131 -> {real part, imaginary part}        exact iff both parts are
//
// Invariants every operation of the numeric tower keeps:
// - An exact integer is a fixnum whenever it fits; a Bignum never holds a
//   value in the fixnum range (so it is never 0), and equal exact integers
//   always have the same representation.
// - A RationalNumber is canonical (no common factor, positive denominator)
//   and its denominator is never 1.
// - A ComplexNumber's parts are reals (fixnum, Bignum, RationalNumber or
//   Flonum) and its imaginary part is never an exact zero; the parts may
//   differ in exactness (1+2.0i keeps the exact 1).
// - Numbers are immutable: a Bignum or RationalNumber is made by copying a
//   working GMP value; nothing ever changes the GMP value inside a number.
// - All storage (cells, doubles, GMP structs and limbs) comes from the
//   collector; GMP's memory functions point at it (initCollector), so working
//   GMP values are never cleared.
//
// Nothing here raises: kernels answer 0, false, FalseValue or
// UnspecifiedValue for arguments they do not handle, and the builtins check
// kinds beforehand. GMP aborts the process on a zero divisor, on the exact
// value of a NaN or an infinity and on results too large to represent; every
// caller in the tower tests for those before reaching GMP.
//
// Callers: the VM's numeric instructions, the reader (makeIntegerFromDecimalText,
// makeFlonumFromText), equality, the printer, the bytevector and port
// builtins (the machine-integer conversions), and the numeric builtins.
#ifndef SCHEME_NUMERIC_NUMBER_H
#define SCHEME_NUMERIC_NUMBER_H

#include <cstdint>

#include <gmp.h>

#include "core/CodePointString.h"
#include "core/Object.h"

namespace scheme {

// --- Payloads -----------------------------------------------------------------
class Flonum {
public:
    double value;
};
static_assert(sizeof(Flonum) == sizeof(double), "the run loop reads a flonum's double right after its header");

class Bignum {
public:
    mpz_t value;
};

class RationalNumber {
public:
    mpq_t value;
};

class ComplexNumber {
public:
    Object real;
    Object imag;
};

inline double flonumValue(Object f) { return f.toFlonum()->value; }
inline mpz_srcptr bignumValue(Object b) { return b.toBignum()->value; }

// An exact integer (fixnum or Bignum) that fits 64 bits, as an int64_t.
inline bool exactIntegerToInt64(Object x, int64_t* v)
{
    if (x.isFixnum()) {
        *v = x.toFixnum();
        return true;
    }
    if (!x.isBignum()) return false;
    const __mpz_struct* z = bignumValue(x);
    const uint64_t limb = static_cast<uint64_t>(z->_mp_d[0]);
    if (z->_mp_size == 1 && limb <= static_cast<uint64_t>(INT64_MAX)) {
        *v = static_cast<int64_t>(limb);
        return true;
    }
    if (z->_mp_size == -1 && limb <= static_cast<uint64_t>(INT64_MAX) + 1) {
        *v = static_cast<int64_t>(0 - limb);
        return true;
    }
    return false;
}
inline mpq_srcptr rationalValue(Object q) { return q.toRationalNumber()->value; }
inline Object complexReal(Object z) { return z.toComplexNumber()->real; }
inline Object complexImag(Object z) { return z.toComplexNumber()->imag; }

// The fixnum range test on any machine integer.
inline constexpr bool isFixnumRange(int64_t v) { return Object::fitsFixnum(v); }
inline constexpr int64_t GreatestFixnum = Object::FixnumMax;  // 536870911
inline constexpr int64_t LeastFixnum = Object::FixnumMin;     // -536870912
inline constexpr int FixnumWidth = 30;

// --- Shared flonums (made once by initFlonumConstants) ----------------------------
extern Object flonumPositiveInfinity;
extern Object flonumNegativeInfinity;
extern Object flonumNaN;
void initFlonumConstants();

// --- Makers --------------------------------------------------------------------------
Object makeFlonum(double d);
// strtod of the ASCII text; the whole text need not be consumed.
Object makeFlonumFromText(const char* ascii);
Object makeFlonumFromText(const CodePointString& text);
// Always a Bignum; only for values known to be outside the fixnum range.
Object makeBignumFromInt32(int32_t v);
Object makeIntegerFromInt32(int32_t v);
Object makeIntegerFromUint32(uint32_t v);
Object makeIntegerFromInt64(int64_t v);
Object makeIntegerFromUint64(uint64_t v);
// The normalised copy: a fixnum when in range, else a new Bignum.
Object makeIntegerFromMpz(mpz_srcptr z);
// The same, taking a working value's storage over instead of copying it:
// the caller must not use z (or q) afterwards.
Object takeIntegerFromMpz(mpz_ptr z);
Object takeExactFromMpq(mpq_ptr q);
// Decimal digits with an optional sign ("+" included); 0 for an empty or
// malformed text (the reader hands only digit runs).
Object makeIntegerFromDecimalText(const char* ascii);
Object makeIntegerFromDecimalText(const CodePointString& text);
// q canonical: a RationalNumber copy, or the normalised numerator when the
// denominator is 1.
Object makeExactFromMpq(mpq_srcptr q);
// The exact value of a finite double, normalised (0.5 -> 1/2, 4.0 -> 4).
Object flonumToExact(double d);
// A RationalNumber holding the exact value, not normalised; internal only
// (its numerator and denominator are read), never handed to Scheme code.
Object flonumToRationalNumber(double d);

// RationalNumber cells. makeRationalNumber canonicalises (sign on the
// numerator); the denominator must not be 0. Neither normalises 2/1.
Object makeRationalNumber(int64_t numerator, int64_t denominator);
Object makeRationalNumberFromMpq(mpq_srcptr q);
// Takes the GMP value over (its limbs are shared, not copied).
Object wrapRationalNumber(mpq_srcptr q);
// The real part itself when the imaginary part is an exact zero.
Object makeComplexNumber(Object real, Object imag);

// --- GMP helpers ---------------------------------------------------------------------
void setMpqFromInts(mpq_ptr q, int64_t numerator, int64_t denominator);  // initialises q
void initMpzFromInt(mpz_ptr z, int64_t v);                               // initialises z
// z initialised to the exact integer x (a fixnum or a Bignum).
void initMpzFromInteger(mpz_ptr z, Object x);
// q initialised to the exact rational x (fixnum, Bignum or RationalNumber).
void initMpqFromExact(mpq_ptr q, Object x);
Object rationalAdd(mpq_srcptr a, mpq_srcptr b);
Object rationalSub(mpq_srcptr a, mpq_srcptr b);
Object rationalMul(mpq_srcptr a, mpq_srcptr b);
Object bignumMulInt(mpz_srcptr z, int64_t n);
bool bignumGreaterThanInt(mpz_srcptr z, int64_t n);
Object bignumRemainder(mpz_srcptr a, mpz_srcptr b);   // sign of a; b != 0
Object bignumRemainderInt(mpz_srcptr a, int64_t b);   // b != 0
Object intRemainderBignum(int64_t a, mpz_srcptr b);

// Correctly rounded (nearest, ties to even) doubles of GMP values; values
// beyond the double range give the infinities, tiny ones subnormals or 0.
double mpzToDouble(mpz_srcptr z);
double mpqToDouble(mpq_srcptr q);
// The correctly rounded double of the square root of num/den (both > 0).
double sqrtRatioToDouble(mpz_srcptr num, mpz_srcptr den);

// --- Conversions out of numbers ------------------------------------------------------
// A fixnum's value, a Flonum's double, the correctly rounded double of a
// Bignum or RationalNumber; 0.0 for anything else (ComplexNumber included).
double numberToDouble(Object n);
// The Flonum itself, else a new Flonum of numberToDouble.
Object realToFlonum(Object n);

// Callers test the fit first; the conversions answer 0 for non-integers.
int64_t numberToInt64(Object n);
uint64_t numberToUint64(Object n);
// A fixnum's value as unsigned; a Bignum's lowest 32 bits of its magnitude.
uint32_t numberToUint32(Object n);
bool numberFitsInt64(Object n);
bool numberFitsUint64(Object n);
bool numberFitsUint32(Object n);

// --- Kinds and predicates -----------------------------------------------------------------
// The kind tests behind Object::isNumber, isReal, isRational, isInteger.
bool objectIsNumber(Object n);    // a real or any ComplexNumber
bool objectIsReal(Object n);      // fixnum, Bignum, RationalNumber, Flonum
bool objectIsRational(Object n);  // exact reals and finite Flonums
bool objectIsInteger(Object n);   // exact integers and the integral Flonums
inline bool objectIsExactInteger(Object n) { return n.isFixnum() || n.isBignum(); }

bool numberIsExact(Object n);
bool numberIsExactZero(Object n);
// Flonum: finite with an integral value; ComplexNumber: zero imaginary part
// (0.0 included) and an integral real part.
bool numberIsInteger(Object n);
bool numberIsRealValued(Object n);
bool numberIsRationalValued(Object n);
bool numberIsIntegerValued(Object n);
bool numberIsEven(Object n);
bool numberIsNegative(Object n);
bool complexHasExactZeroImag(Object real, Object imag);
Object numberRealPart(Object n);  // anything but a ComplexNumber unchanged
Object numberImagPart(Object n);  // the fixnum 0 for anything but a ComplexNumber

bool flonumIsNaN(Object n);       // a Flonum holding a NaN
bool flonumIsInfinite(Object n);  // a Flonum holding an infinity

}  // namespace scheme

#endif  // SCHEME_NUMERIC_NUMBER_H
