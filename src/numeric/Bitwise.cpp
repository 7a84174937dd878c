// Two's-complement bit operations on exact integers.
#include "numeric/Bitwise.h"

#include "numeric/Number.h"

namespace scheme {

namespace {

// Carries out logic, counting and shifting on exact integers as if negative values had endless
// leading one bits. Fixnums are handled in machine words and Bignums through GMP, whose logic
// functions take the same view of negatives, so mixed operands agree. Bit lengths and bit counts
// complement a negative value first, since the complement is non-negative and has finitely many
// set bits.
enum BitOp { And, Ior, Xor };

Object bignumBitOp(BitOp op, mpz_srcptr a, mpz_srcptr b)
{
    mpz_t r;
    mpz_init(r);
    switch (op) {
    case And: mpz_and(r, a, b); break;
    case Ior: mpz_ior(r, a, b); break;
    case Xor: mpz_xor(r, a, b); break;
    }
    return takeIntegerFromMpz(r);
}

Object bignumBitOpInt(BitOp op, mpz_srcptr a, int64_t n)
{
    mpz_t b;
    mpz_init_set_si(b, n);
    return bignumBitOp(op, a, b);
}

Object bitOp(BitOp op, Object x, Object y)
{
    if (x.isFixnum() && y.isFixnum()) {
        // Sign-extended 30-bit values combine to a 30-bit value.
        const int64_t a = x.toFixnum(), b = y.toFixnum();
        return Object::makeFixnum(op == And ? (a & b) : op == Ior ? (a | b) : (a ^ b));
    }
    if (x.isBignum() && y.isBignum()) return bignumBitOp(op, bignumValue(x), bignumValue(y));
    if (x.isBignum() && y.isFixnum()) return bignumBitOpInt(op, bignumValue(x), y.toFixnum());
    // The operands may be swapped because and, or and xor are commutative.
    if (x.isFixnum() && y.isBignum()) return bignumBitOpInt(op, bignumValue(y), x.toFixnum());
    return UnspecifiedValue;
}

int64_t popcount64(int64_t v) { return __builtin_popcountll(static_cast<uint64_t>(v)); }

// Significant bits of v >= 0.
int64_t bitsOf(int64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(static_cast<uint64_t>(v)); }

}  // namespace

Object bignumAnd(mpz_srcptr a, mpz_srcptr b) { return bignumBitOp(And, a, b); }
Object bignumAndInt(mpz_srcptr a, int64_t n) { return bignumBitOpInt(And, a, n); }
Object bignumIor(mpz_srcptr a, mpz_srcptr b) { return bignumBitOp(Ior, a, b); }
Object bignumIorInt(mpz_srcptr a, int64_t n) { return bignumBitOpInt(Ior, a, n); }
Object bignumXor(mpz_srcptr a, mpz_srcptr b) { return bignumBitOp(Xor, a, b); }
Object bignumXorInt(mpz_srcptr a, int64_t n) { return bignumBitOpInt(Xor, a, n); }

Object bignumNot(mpz_srcptr z)
{
    mpz_t r;
    mpz_init(r);
    mpz_com(r, z);
    return takeIntegerFromMpz(r);
}

int64_t bignumBitLength(mpz_srcptr z)
{
    // Zero is handled apart because mpz_sizeinbase reports one digit for it.
    if (mpz_sgn(z) >= 0) return mpz_sgn(z) == 0 ? 0 : static_cast<int64_t>(mpz_sizeinbase(z, 2));
    mpz_t c;
    mpz_init(c);
    // A negative value has the length of its complement: -2^40 becomes 2^40 - 1, which is 40 bits.
    mpz_com(c, z);
    return mpz_sgn(c) == 0 ? 0 : static_cast<int64_t>(mpz_sizeinbase(c, 2));
}

int64_t exactIntegerBitLength(Object x)
{
    if (x.isFixnum()) {
        const int64_t v = x.toFixnum();
        return bitsOf(v < 0 ? ~v : v);
    }
    if (x.isBignum()) return bignumBitLength(bignumValue(x));
    // Not distinguishable from the length of 0, so numberBitLength checks the type before calling.
    return 0;
}

Object numberBitwiseAnd(Object x, Object y) { return bitOp(And, x, y); }
Object numberBitwiseIor(Object x, Object y) { return bitOp(Ior, x, y); }
Object numberBitwiseXor(Object x, Object y) { return bitOp(Xor, x, y); }

Object numberBitwiseNot(Object x)
{
    if (x.isFixnum()) return Object::makeFixnum(~x.toFixnum());
    if (x.isBignum()) return bignumNot(bignumValue(x));
    return UnspecifiedValue;
}

Object numberBitCount(Object x)
{
    if (x.isFixnum()) {
        const int64_t v = x.toFixnum();
        // For a negative v this is the complement of the count for ~v: -5 has ~v = 4, one set bit,
        // so the answer is -2.
        return Object::makeFixnum(v >= 0 ? popcount64(v) : -popcount64(~v) - 1);
    }
    if (x.isBignum()) {
        mpz_srcptr z = bignumValue(x);
        if (mpz_sgn(z) > 0) return makeIntegerFromUint64(mpz_popcount(z));
        mpz_t c;
        mpz_init(c);
        // mpz_popcount has no finite count for a negative value, hence the complement first.
        mpz_com(c, z);
        return makeIntegerFromInt64(-static_cast<int64_t>(mpz_popcount(c)) - 1);
    }
    return UnspecifiedValue;
}

Object numberBitLength(Object x)
{
    if (!x.isFixnum() && !x.isBignum()) return UnspecifiedValue;
    return makeIntegerFromInt64(exactIntegerBitLength(x));
}

Object numberFirstBitSet(Object x)
{
    if (x.isFixnum()) {
        const int64_t v = x.toFixnum();
        // Zero is tested first because __builtin_ctzll is undefined for it. 12 gives 2 and -8
        // gives 3.
        return Object::makeFixnum(v == 0 ? -1 : __builtin_ctzll(static_cast<uint64_t>(v)));
    }
    if (x.isBignum()) return makeIntegerFromUint64(mpz_scan1(bignumValue(x), 0));
    return FalseValue;
}

Object numberShiftLeft(Object x, int64_t n)
{
    if (x.isFixnum()) {
        const int64_t v = x.toFixnum();
        if (v == 0) return x;
        // n must not be negative. Multiplying by a power of two keeps the sign without shifting a
        // negative value: -3 by 4 is -3 * 16 = -48.
        if (n < 32) return makeIntegerFromInt64(v * (int64_t(1) << n));  // |v| < 2^29: fits 64 bits
    } else if (!x.isBignum()) {
        return FalseValue;
    }
    mpz_t r;
    initMpzFromInteger(r, x);
    mpz_mul_2exp(r, r, static_cast<mp_bitcnt_t>(n));
    return takeIntegerFromMpz(r);
}

Object numberShiftRight(Object x, int64_t n)
{
    if (x.isFixnum()) {
        const int64_t v = x.toFixnum();
        // A machine shift by 64 or more is undefined, so large counts answer from the sign alone.
        // Smaller ones round down, as mpz_fdiv_q_2exp does below: -5 by 1 gives -3.
        return Object::makeFixnum(n >= 63 ? (v < 0 ? -1 : 0) : (v >> n));
    }
    if (!x.isBignum()) return FalseValue;
    mpz_t r;
    mpz_init(r);
    mpz_fdiv_q_2exp(r, bignumValue(x), static_cast<mp_bitcnt_t>(n));
    return takeIntegerFromMpz(r);
}

}  // namespace scheme
