// Arithmetic: the generic operations on two numbers of any representation,
// exactness changes, rounding, and the integer-division kernels.
//
// Every result obeys the invariants of numeric/Number.h. The kernels never
// raise: arithmetic answers FalseValue when an operand is not a number
// (FalseValue is never a numeric result, so callers use it to raise their
// own type errors), comparisons answer false, the one-argument operations
// UnspecifiedValue. numberDiv reports an exact-zero divisor through a flag
// owned by the caller: it only ever sets it (several calls may share one)
// and returns the fixnum 0 without dividing.
//
// Fixnum pairs come first and allocate nothing unless the result leaves the
// fixnum range; mixed exact/inexact operands give Flonums (0 * 1.5 is 0.0);
// comparisons with a Flonum compare doubles, so a NaN makes every relation
// false, = included.
//
// Callers: the run loop's numeric instructions, eqv?/equal?, the reader,
// the printer and the numeric builtins.
#ifndef SCHEME_NUMERIC_ARITHMETIC_H
#define SCHEME_NUMERIC_ARITHMETIC_H

#include <cstdint>

#include "core/Object.h"
#include "numeric/Number.h"

namespace scheme {

Object numberAdd(Object a, Object b);
Object numberSub(Object a, Object b);
Object numberMul(Object a, Object b);
Object numberDiv(Object a, Object b, bool* divisionByZero);
Object numberMulInt(int64_t n, Object x);  // n in the fixnum range
Object numberNegate(Object x);             // x * -1, so 0.0 gives -0.0

bool numberEqual(Object a, Object b);
// Real operands only; false when either is a ComplexNumber or not a number.
bool numberLt(Object a, Object b);
bool numberLe(Object a, Object b);
bool numberGt(Object a, Object b);
bool numberGe(Object a, Object b);

// ComplexNumber pieces (x real, z ComplexNumber); results via makeComplexNumber.
Object addRealComplex(Object x, Object z);
Object addComplexReal(Object z, Object x);
Object addComplexComplex(Object z1, Object z2);
Object subRealComplex(Object x, Object z);
Object subComplexReal(Object z, Object x);
Object subComplexComplex(Object z1, Object z2);
Object mulRealComplex(Object x, Object z);
Object mulComplexReal(Object z, Object x);
Object divRealComplex(Object x, Object z, bool* divisionByZero);
Object divComplexReal(Object z, Object x, bool* divisionByZero);
Object divComplexComplex(Object z1, Object z2, bool* divisionByZero);
bool equalRealComplex(Object x, Object z);
bool equalComplexReal(Object z, Object x);
bool equalComplexComplex(Object z1, Object z2);

// --- Exactness and rounding ---------------------------------------------------
// numberToExact of an infinite or NaN Flonum (alone or as a complex part)
// has no answer: callers test numberHasExactValue first (the kernel answers
// UnspecifiedValue rather than reach GMP).
bool numberHasExactValue(Object n);
Object numberToExact(Object n);
// Correctly rounded (nearest, ties to even): (inexact 1/10) is 0.1.
Object numberToInexact(Object n);
Object numberFloor(Object n);
Object numberCeiling(Object n);
Object numberTruncate(Object n);
Object numberRound(Object n);  // ties to even; Flonums of magnitude >= 2^52 unchanged
Object rationalFloor(mpq_srcptr q);
Object rationalCeiling(mpq_srcptr q);
Object rationalTruncate(mpq_srcptr q);
Object rationalRound(mpq_srcptr q);
double flonumRound(double x);  // the double kernel of numberRound and flround
Object numberAbs(Object n);
Object fixnumAbs(int64_t v);
// Rationals only (finite Flonums included); the Flonum answers are inexact.
Object numberNumerator(Object n);
Object numberDenominator(Object n);
// Finite or infinite doubles; a NaN gives UnspecifiedValue (callers raise).
Object flonumNumerator(double d);
Object flonumDenominator(double d);

// Integer division on machine integers; b != 0.
int64_t fixnumDiv(int64_t a, int64_t b);   // a = b*d + m, 0 <= m < |b|
int64_t fixnumDiv0(int64_t a, int64_t b);  // a = b*d + m, -|b|/2 <= m < |b|/2
Object fixnumDivToObject(int64_t a, int64_t b);

}  // namespace scheme

#endif  // SCHEME_NUMERIC_ARITHMETIC_H
