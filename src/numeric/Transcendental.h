// Transcendental: powers, roots, exponentials, logarithms and the
// trigonometric functions over the whole tower.
//
// Fixnum arguments give exact results at the special points (exp 0 = 1,
// log 1 = 0, sin 0 = 0, cos 0 = 1, tan 0 = 0, exact roots of exact squares);
// other reals are computed in doubles with the C math library; complex
// arguments use the real formulas or the generic arithmetic. Inexact results
// are new Flonums; complex results go through makeComplexNumber.
//
// Exact integer powers use GMP's power functions (cost grows with the
// result's size, not with the exponent). numberExpt answers
// UnspecifiedValue for the exact 0 raised to a negative power and for an
// exact result larger than maxIntegerBits (exptResultTooBig tells the two
// apart); division by an exact zero inside tan, atan and the two-argument
// log sets the caller's flag. Nothing here raises.
#ifndef SCHEME_NUMERIC_TRANSCENDENTAL_H
#define SCHEME_NUMERIC_TRANSCENDENTAL_H

#include <cstdint>

#include "core/Object.h"
#include "numeric/Number.h"

namespace scheme {

Object numberExpt(Object base, Object exponent);
// True when an exact base raised to an exact integer exponent would exceed
// the representable size (the builtin raises "too big" for it).
bool exptResultTooBig(Object base, Object exponent);
Object exptByExpLog(Object base, Object exponent);
Object numberSqrt(Object n);
Object numberExp(Object n);
Object numberLog(Object n);
Object numberLogBase(Object x, Object base, bool* divisionByZero);
Object numberSin(Object n);
Object numberCos(Object n);
Object numberTan(Object n, bool* divisionByZero);
Object numberAsin(Object n);
Object numberAcos(Object n);
Object numberAtan(Object n, bool* divisionByZero);
Object numberAtan2(Object y, Object x);
Object numberAngle(Object n);
Object numberMagnitude(Object n);
Object numberMakePolar(Object magnitude, Object angle);

Object fixnumExp(int64_t n);
Object fixnumLog(int64_t n);
Object fixnumSin(int64_t n);
Object fixnumCos(int64_t n);
Object fixnumTan(int64_t n);
Object fixnumAsin(int64_t n);
Object fixnumAcos(int64_t n);
Object fixnumAtan(int64_t n);
Object fixnumSqrt(int64_t n);
Object bignumSqrt(mpz_srcptr z);
Object rationalSqrt(mpq_srcptr q);

}  // namespace scheme

#endif  // SCHEME_NUMERIC_TRANSCENDENTAL_H
