// Generic arithmetic and comparison: dispatch on the representation pair.
#include "numeric/Arithmetic.h"

#include <cmath>

namespace scheme {

namespace {

// Adds, subtracts, multiplies, divides and compares numbers of mixed representation. Addition,
// subtraction and multiplication share arith, which tries machine integers first, then classifies
// both operands and picks a kernel by the widest class: complex, then flonum, then rational, then
// integer. Division has its own dispatch, and the ordering tests share compareReals. The complex
// kernels work on real parts by calling the generic operations again, so exactness is settled
// separately for each part.
const Object Zero = Object::makeFixnum(0);

// Operand classes of the dispatch tables.
enum Class { F, B, Q, D, Z, X };

// Whatever is not a number becomes X. The heap header is read only after both tests on o have
// passed; its low two bits are shifted away to leave the kind.
inline Class classify(Object o)
{
    if (o.isFixnum()) return F;
    if (!o.isPointer() || !o.isHeapObject()) return X;
    switch (static_cast<HeapKind>(o.heapHeader() >> 2)) {
    case HeapKind::Flonum: return D;
    case HeapKind::Bignum: return B;
    case HeapKind::RationalNumber: return Q;
    case HeapKind::ComplexNumber: return Z;
    default: return X;
    }
}

enum Op { Add, Sub, Mul };

// A read-only GMP view of an exact integer operand: a Bignum's own value,
// or a fixnum set into the view's local storage.
class IntegerView {
public:
    explicit IntegerView(Object x)
    {
        if (x.isBignum()) {
            value_ = bignumValue(x);
        } else {
            mpz_init_set_si(local_, x.toFixnum());
            value_ = local_;
        }
    }
    mpz_srcptr get() const { return value_; }

private:
    // Set up only for a fixnum. value_ then points into this same object, so a view must not be
    // copied or used after its scope ends.
    mpz_t local_;
    mpz_srcptr value_;
};

// The same for exact rationals: a RationalNumber's own value, or n/1.
class RationalView {
public:
    explicit RationalView(Object x)
    {
        if (x.isRationalNumber()) {
            value_ = rationalValue(x);
        } else {
            // Reached by fixnums and Bignums only: the callers have already sent flonums and
            // complex numbers elsewhere.
            initMpqFromExact(local_, x);
            value_ = local_;
        }
    }
    mpq_srcptr get() const { return value_; }

private:
    mpq_t local_;
    mpq_srcptr value_;
};

// Two exact integers, one of them a Bignum (arith has taken the results
// within 64 bits).
Object integerOp(Op op, Object a, Object b)
{
    mpz_t r;
    mpz_init(r);
    if (op == Mul && b.isFixnum()) {
        mpz_mul_si(r, bignumValue(a), b.toFixnum());  // a is the Bignum here
    } else if (op == Mul && a.isFixnum()) {
        mpz_mul_si(r, bignumValue(b), a.toFixnum());
    } else {
        const IntegerView x(a), y(b);
        switch (op) {
        case Add: mpz_add(r, x.get(), y.get()); break;
        case Sub: mpz_sub(r, x.get(), y.get()); break;
        case Mul: mpz_mul(r, x.get(), y.get()); break;
        }
    }
    return takeIntegerFromMpz(r);
}

Object rationalOp(Op op, Object a, Object b)
{
    const RationalView x(a), y(b);
    switch (op) {
    case Add: return rationalAdd(x.get(), y.get());
    case Sub: return rationalSub(x.get(), y.get());
    case Mul: return rationalMul(x.get(), y.get());
    }
    return FalseValue;
}

Object doubleOp(Op op, double x, double y)
{
    switch (op) {
    case Add: return makeFlonum(x + y);
    case Sub: return makeFlonum(x - y);
    case Mul: return makeFlonum(x * y);
    }
    return FalseValue;
}

Object complexOp(Op op, Class ca, Object a, Class cb, Object b)
{
    if (ca == Z && cb == Z) {
        switch (op) {
        case Add: return addComplexComplex(a, b);
        case Sub: return subComplexComplex(a, b);
        case Mul: {
            // (a+bi)(c+di) is (ac-bd) + (ad+bc)i. For 1+2i times 3+4i the parts are 3-8 = -5 and
            // 4+6 = 10. The operands of these calls are real, so they do not come back here.
            const Object re1 = complexReal(a), im1 = complexImag(a);
            const Object re2 = complexReal(b), im2 = complexImag(b);
            return makeComplexNumber(numberSub(numberMul(re1, re2), numberMul(im1, im2)),
                                     numberAdd(numberMul(re1, im2), numberMul(re2, im1)));
        }
        }
    }
    if (ca == Z) {
        switch (op) {
        case Add: return addComplexReal(a, b);
        case Sub: return subComplexReal(a, b);
        case Mul: return mulComplexReal(a, b);
        }
    }
    switch (op) {
    case Add: return addRealComplex(a, b);
    case Sub: return subRealComplex(a, b);
    case Mul: return mulRealComplex(a, b);
    }
    return FalseValue;
}

Object arith(Op op, Object a, Object b)
{
    if (a.isFixnum() && b.isFixnum()) {
        // Two 30-bit values: sums, differences and products all fit 64 bits.
        const int64_t x = a.toFixnum(), y = b.toFixnum();
        const int64_t r = op == Add ? x + y : op == Sub ? x - y : x * y;
        return makeIntegerFromInt64(r);
    }
    int64_t x, y, v;
    // On overflow v is discarded and the operands go on to GMP: 2^40 * 2^10 is finished here, 2^40
    // * 2^40 is not.
    if (exactIntegerToInt64(a, &x) && exactIntegerToInt64(b, &y)) {
        // Within 64 bits (a Bignum of one limb): GMP only when the result is not.
        bool overflow = false;
        switch (op) {
        case Add: overflow = __builtin_add_overflow(x, y, &v); break;
        case Sub: overflow = __builtin_sub_overflow(x, y, &v); break;
        case Mul: overflow = __builtin_mul_overflow(x, y, &v); break;
        }
        if (!overflow) return makeIntegerFromInt64(v);
    }
    const Class ca = classify(a), cb = classify(b);
    if (ca == X || cb == X) return FalseValue;
    // The order of these tests matters: the complex kernels accept a real of another class beside
    // them, and a flonum makes the result inexact even beside a rational. 1/2 + 1.5 therefore goes
    // to doubleOp and gives 2.0.
    if (ca == Z || cb == Z) return complexOp(op, ca, a, cb, b);
    if (ca == D || cb == D) return doubleOp(op, numberToDouble(a), numberToDouble(b));
    if (ca == Q || cb == Q) return rationalOp(op, a, b);
    return integerOp(op, a, b);
}

// The sign of exact - d for an exact real and a finite double, computed
// exactly: comparisons stay transitive across exactness ((= (expt 10 23)
// 1e23) is #f although both round to the same double).
int compareExactWithDouble(Class c, Object exact, double d)
{
    if (c == F) {
        // 30-bit fixnums convert to doubles exactly.
        const double x = static_cast<double>(exact.toFixnum());
        return x < d ? -1 : x > d ? 1 : 0;
    }
    if (c == B) {
        const int r = mpz_cmp_d(bignumValue(exact), d);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    // d is converted without rounding, so 1/10 compares below the double 0.1, which is slightly
    // larger than a tenth. d must be finite, since GMP has no rational for an infinity or a NaN.
    mpq_t t;
    mpq_init(t);
    mpq_set_d(t, d);
    const int r = mpq_cmp(rationalValue(exact), t);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Orders two reals: -1, 0 or 1; false when either is not real or a NaN is
// involved (unordered).
bool compareReals(Object a, Object b, int* order)
{
    if (a.isFixnum() && b.isFixnum()) {
        const int64_t x = a.toFixnum(), y = b.toFixnum();
        *order = x < y ? -1 : x > y ? 1 : 0;
        return true;
    }
    const Class ca = classify(a), cb = classify(b);
    // *order stays unset on a false return, so callers must test the result first.
    if (ca == X || cb == X || ca == Z || cb == Z) return false;
    if (ca == D && cb == D) {
        const double x = flonumValue(a), y = flonumValue(b);
        if (std::isnan(x) || std::isnan(y)) return false;
        *order = x < y ? -1 : x > y ? 1 : 0;
        return true;
    }
    if (ca == D || cb == D) {
        // One exact, one flonum. Every exact number is finite, so it lies
        // between the infinities.
        const bool flonumFirst = ca == D;
        const double d = flonumValue(flonumFirst ? a : b);
        if (std::isnan(d)) return false;
        // Computed as the exact number against the flonum, then negated if the flonum came first.
        // For +inf against 5 the exact side gives -1, which becomes 1.
        const int exactVsDouble = std::isinf(d) ? (d > 0 ? -1 : 1)
                                                : compareExactWithDouble(flonumFirst ? cb : ca, flonumFirst ? b : a, d);
        *order = flonumFirst ? -exactVsDouble : exactVsDouble;
        return true;
    }
    int c;
    if (ca == Q || cb == Q) {
        const RationalView x(a), y(b);
        c = mpq_cmp(x.get(), y.get());
    } else if (ca == B && cb == B) {
        c = mpz_cmp(bignumValue(a), bignumValue(b));
    } else if (ca == B) {
        c = mpz_cmp_si(bignumValue(a), b.toFixnum());
    } else {
        // GMP takes the Bignum first, so the sign is turned round: 5 against 2^70 compares 2^70
        // with 5, gets a positive value and yields -1.
        c = -mpz_cmp_si(bignumValue(b), a.toFixnum());
    }
    *order = c < 0 ? -1 : c > 0 ? 1 : 0;
    return true;
}

}  // namespace

Object numberAdd(Object a, Object b) { return arith(Add, a, b); }
Object numberSub(Object a, Object b) { return arith(Sub, a, b); }
Object numberMul(Object a, Object b) { return arith(Mul, a, b); }

Object numberMulInt(int64_t n, Object x) { return numberMul(Object::makeFixnum(n), x); }
Object numberNegate(Object x) { return numberMul(x, Object::makeFixnum(-1)); }

// Exact real operands give an exact quotient: 6/3 passes the remainder test and returns 2, while
// 1/3 goes through a GMP rational. The flag must be false beforehand, because a successful
// division does not clear it.
Object numberDiv(Object a, Object b, bool* divisionByZero)
{
    const Class ca = classify(a), cb = classify(b);
    if (ca == X || cb == X) return FalseValue;
    // A Flonum divided by the exact 0 is the one IEEE division by zero.
    if (numberIsExactZero(b) && ca != D) {
        *divisionByZero = true;
        // Only a placeholder; the flag is what tells this case from a true quotient of 0.
        return Zero;
    }
    if (ca == F && cb == F) {
        const int64_t x = a.toFixnum(), y = b.toFixnum();
        if (y == 1) return a;
        // The exact-zero test above has already removed y == 0, so the remainder and the quotient
        // are defined.
        if (x % y == 0) return makeIntegerFromInt64(x / y);
        mpq_t q;
        setMpqFromInts(q, x, y);
        return takeExactFromMpq(q);
    }
    if (ca == Z && cb == Z) return divComplexComplex(a, b, divisionByZero);
    if (ca == Z) return divComplexReal(a, b, divisionByZero);
    if (cb == Z) return divRealComplex(a, b, divisionByZero);
    // A flonum over the exact 0 arrives here as a division by 0.0: 1.5 gives an infinity and 0.0
    // gives a NaN.
    if (ca == D || cb == D) return makeFlonum(numberToDouble(a) / numberToDouble(b));
    const RationalView x(a), y(b);
    mpq_t r;
    mpq_init(r);
    mpq_div(r, x.get(), y.get());
    return takeExactFromMpq(r);
}

bool numberEqual(Object a, Object b)
{
    if (a.isFixnum() && b.isFixnum()) return a == b;
    const Class ca = classify(a), cb = classify(b);
    if (ca == X || cb == X) return false;
    if (ca == Z && cb == Z) return equalComplexComplex(a, b);
    if (ca == Z) return equalComplexReal(a, b);
    if (cb == Z) return equalRealComplex(a, b);
    int order;
    return compareReals(a, b, &order) && order == 0;
}

bool numberLt(Object a, Object b)
{
    int order;
    return compareReals(a, b, &order) && order < 0;
}

// Not the negation of numberGt: with a NaN or a complex operand both are false.
bool numberLe(Object a, Object b)
{
    int order;
    return compareReals(a, b, &order) && order <= 0;
}

bool numberGt(Object a, Object b)
{
    int order;
    return compareReals(a, b, &order) && order > 0;
}

bool numberGe(Object a, Object b)
{
    int order;
    return compareReals(a, b, &order) && order >= 0;
}

// --- ComplexNumber pieces ----------------------------------------------------------------

Object addRealComplex(Object x, Object z)
{
    return makeComplexNumber(numberAdd(x, complexReal(z)), complexImag(z));
}

Object addComplexReal(Object z, Object x)
{
    return makeComplexNumber(numberAdd(complexReal(z), x), complexImag(z));
}

Object addComplexComplex(Object z1, Object z2)
{
    return makeComplexNumber(numberAdd(complexReal(z1), complexReal(z2)), numberAdd(complexImag(z1), complexImag(z2)));
}

// The imaginary part is taken from Zero: 5 - (2+3i) gives 3-3i. A flonum part of 0.0 stays 0.0,
// where numberNegate would give -0.0.
Object subRealComplex(Object x, Object z)
{
    return makeComplexNumber(numberSub(x, complexReal(z)), numberSub(Zero, complexImag(z)));
}

Object subComplexReal(Object z, Object x)
{
    return makeComplexNumber(numberSub(complexReal(z), x), complexImag(z));
}

Object subComplexComplex(Object z1, Object z2)
{
    return makeComplexNumber(numberSub(complexReal(z1), complexReal(z2)), numberSub(complexImag(z1), complexImag(z2)));
}

Object mulRealComplex(Object x, Object z)
{
    return makeComplexNumber(numberMul(x, complexReal(z)), numberMul(x, complexImag(z)));
}

Object mulComplexReal(Object z, Object x)
{
    return makeComplexNumber(numberMul(complexReal(z), x), numberMul(complexImag(z), x));
}

// Treats x as x+0i and multiplies above and below by the conjugate of z. For 5/(1+2i) the
// numerator is 5-10i and the denominator 5, giving 1-2i. The final numberDiv has a real divisor,
// so it cannot come back here.
Object divRealComplex(Object x, Object z, bool* divisionByZero)
{
    const Object c = complexReal(z), d = complexImag(z);
    const Object numerator = makeComplexNumber(numberAdd(numberMul(x, c), numberMul(Zero, d)),
                                               numberSub(numberMul(Zero, c), numberMul(x, d)));
    const Object denominator = numberAdd(numberMul(c, c), numberMul(d, d));
    return numberDiv(numerator, denominator, divisionByZero);
}

// numberDiv stops an exact zero x before calling this; a direct call with one reports it through
// the parts, unless both are flonums.
Object divComplexReal(Object z, Object x, bool* divisionByZero)
{
    const Object re = numberDiv(complexReal(z), x, divisionByZero);
    const Object im = numberDiv(complexImag(z), x, divisionByZero);
    return makeComplexNumber(re, im);
}

// The same conjugate method: for (1+2i)/(3+4i) the numerator is (3+8) + (6-4)i = 11+2i and the
// denominator 9+16 = 25, giving 11/25 + 2/25i.
Object divComplexComplex(Object z1, Object z2, bool* divisionByZero)
{
    const Object a = complexReal(z1), b = complexImag(z1);
    const Object c = complexReal(z2), d = complexImag(z2);
    const Object numerator = makeComplexNumber(numberAdd(numberMul(a, c), numberMul(b, d)),
                                               numberSub(numberMul(b, c), numberMul(a, d)));
    const Object denominator = numberAdd(numberMul(c, c), numberMul(d, d));
    return numberDiv(numerator, denominator, divisionByZero);
}

bool equalRealComplex(Object x, Object z)
{
    return numberEqual(complexImag(z), Zero) && numberEqual(x, complexReal(z));
}

bool equalComplexReal(Object z, Object x)
{
    return numberEqual(complexImag(z), Zero) && numberEqual(complexReal(z), x);
}

bool equalComplexComplex(Object z1, Object z2)
{
    return numberEqual(complexReal(z1), complexReal(z2)) && numberEqual(complexImag(z1), complexImag(z2));
}

}  // namespace scheme
