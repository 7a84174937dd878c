// Number kinds, predicates and part accessors.
#include <cmath>

#include "numeric/Arithmetic.h"
#include "numeric/Number.h"

namespace scheme {

// Sorts numbers by representation (fixnum, bignum, rational, flonum, complex) and takes complex
// numbers apart. The objectIs tests refuse a ComplexNumber as real, rational or integer, while the
// Valued tests ask them first and then also accept a complex whose imaginary part equals zero,
// exact or not. Tests that look inside a complex recurse on its parts, so the flonum and rational
// rules are written once.
static const Object Zero = Object::makeFixnum(0);

bool objectIsReal(Object n) { return n.isFixnum() || n.isFlonum() || n.isBignum() || n.isRationalNumber(); }

bool objectIsNumber(Object n) { return objectIsReal(n) || n.isComplexNumber(); }

bool objectIsRational(Object n)
{
    if (n.isFixnum() || n.isBignum() || n.isRationalNumber()) return true;
    return n.isFlonum() && std::isfinite(flonumValue(n));
}

bool objectIsInteger(Object n)
{
    if (n.isFixnum() || n.isBignum()) return true;
    // A ComplexNumber is never real (its imaginary part is not the exact 0),
    // so never an integer; integer-valued? looks past an inexact zero part.
    if (n.isFlonum() || n.isRationalNumber()) return numberIsInteger(n);
    return false;
}

bool flonumIsNaN(Object n) { return n.isFlonum() && std::isnan(flonumValue(n)); }
bool flonumIsInfinite(Object n) { return n.isFlonum() && std::isinf(flonumValue(n)); }

bool numberIsExact(Object n)
{
    if (n.isFixnum() || n.isBignum() || n.isRationalNumber()) return true;
    if (n.isComplexNumber()) return numberIsExact(complexReal(n)) && numberIsExact(complexImag(n));
    return false;
}

// Only the fixnum 0 can be an exact zero, by the normalisation invariants.
bool numberIsExactZero(Object n) { return n == Zero; }

bool numberIsInteger(Object n)
{
    if (n.isFixnum() || n.isBignum()) return true;
    if (n.isFlonum()) {
        const double d = flonumValue(n);
        // The finiteness test comes first because floor leaves an infinity unchanged, so the
        // comparison alone would take +inf.0 for an integer.
        return std::isfinite(d) && std::floor(d) == d;
    }
    if (n.isRationalNumber()) return mpz_cmp_ui(mpq_denref(rationalValue(n)), 1) == 0;
    if (n.isComplexNumber()) return numberEqual(complexImag(n), Zero) && numberIsInteger(complexReal(n));
    return false;
}

bool numberIsRealValued(Object n)
{
    if (objectIsReal(n)) return true;
    return n.isComplexNumber() && numberEqual(complexImag(n), Zero);
}

bool numberIsRationalValued(Object n)
{
    if (objectIsRational(n)) return true;
    return n.isComplexNumber() && numberEqual(complexImag(n), Zero) && numberIsRationalValued(complexReal(n));
}

bool numberIsIntegerValued(Object n)
{
    if (objectIsInteger(n)) return true;
    // For 3.0+0.0i objectIsInteger says no, the imaginary part equals zero, and the recursion then
    // accepts 3.0; with 2.5 as the real part the recursion refuses.
    return n.isComplexNumber() && numberEqual(complexImag(n), Zero) && numberIsIntegerValued(complexReal(n));
}

bool numberIsEven(Object n)
{
    if (n.isFixnum()) return (n.toFixnum() & 1) == 0;
    if (n.isBignum()) return mpz_even_p(bignumValue(n));
    if (n.isFlonum()) {
        // A whole flonum is even when its half is whole too: 6.0 gives 3.0, 7.0 gives 3.5. An
        // infinity would also pass, so the argument must be known to be integer-valued beforehand.
        const double half = flonumValue(n) * 0.5;
        return half == std::floor(half);
    }
    if (n.isComplexNumber()) return numberIsEven(complexReal(n));
    return false;
}

bool numberIsNegative(Object n) { return numberLt(n, Zero); }

// Both tests are needed: 0.0 equals the exact 0 but is not exact.
bool complexHasExactZeroImag(Object real, Object imag) { return numberEqual(imag, Zero) && numberIsExact(imag); }

Object numberRealPart(Object n) { return n.isComplexNumber() ? complexReal(n) : n; }

Object numberImagPart(Object n) { return n.isComplexNumber() ? complexImag(n) : Zero; }

}  // namespace scheme
