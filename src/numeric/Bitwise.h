// Bitwise: two's-complement bit operations on exact integers of any size.
//
// Fixnums are handled on the machine word and never reach GMP except in
// the shifts; Bignums go through GMP's two's-complement operations. Results
// are normalised (an integer that fits is a fixnum). The kernels answer
// UnspecifiedValue (FalseValue for the shifts and numberFirstBitSet) for
// operands that are not exact integers, and never raise: the builtins check
// first, including the size of a left shift (maxShiftBits), so GMP is never
// asked for a result it cannot hold.
#ifndef SCHEME_NUMERIC_BITWISE_H
#define SCHEME_NUMERIC_BITWISE_H

#include <cstdint>

#include <gmp.h>

#include "core/Object.h"

namespace scheme {

Object numberBitwiseAnd(Object x, Object y);
Object numberBitwiseIor(Object x, Object y);
Object numberBitwiseXor(Object x, Object y);
Object numberBitwiseNot(Object x);
Object numberBitCount(Object x);
Object numberBitLength(Object x);
Object numberFirstBitSet(Object x);
Object numberShiftLeft(Object x, int64_t n);   // n >= 0
Object numberShiftRight(Object x, int64_t n);  // n >= 0, flooring

Object bignumAnd(mpz_srcptr a, mpz_srcptr b);
Object bignumAndInt(mpz_srcptr a, int64_t n);
Object bignumIor(mpz_srcptr a, mpz_srcptr b);
Object bignumIorInt(mpz_srcptr a, int64_t n);
Object bignumXor(mpz_srcptr a, mpz_srcptr b);
Object bignumXorInt(mpz_srcptr a, int64_t n);
Object bignumNot(mpz_srcptr z);
int64_t bignumBitLength(mpz_srcptr z);

// The largest bit length an exact integer result may have: beyond it the
// result would need gigabytes, and GMP aborts when it cannot allocate.
inline constexpr int64_t maxIntegerBits = int64_t(1) << 31;
// The bit length of an exact integer (0 for 0 and -1).
int64_t exactIntegerBitLength(Object x);

}  // namespace scheme

#endif  // SCHEME_NUMERIC_BITWISE_H
