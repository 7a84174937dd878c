/*
 * Turns the parts found by parseNumberSyntax into a number object. Short exact integers are summed
 * directly in an int64_t; other reals pass through evaluateReal into a RealValue, which holds
 * either a GMP rational or a double. evaluateReal applies the sign and then the exactness prefix,
 * and evaluateNumber joins one or two such values into a real, rectangular or polar result. The
 * digit runs point into the source text, so that text must stay alive until evaluation ends.
 */
#include "reader/NumberValue.h"

#include <gmp.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "numeric/Number.h"

namespace scheme {

namespace {

// One real part while it is being computed: exact (q) or inexact (d).
class RealValue {
public:
    // The rational is initialised, to 0/1, even for values that end up inexact, so the destructor
    // can clear it unconditionally. Copying is deleted because two copies would clear the same GMP
    // memory.
    RealValue() { mpq_init(q); }
    ~RealValue() { mpq_clear(q); }
    RealValue(const RealValue&) = delete;
    RealValue& operator=(const RealValue&) = delete;

    bool isExactZero() const { return exact && mpq_sgn(q) == 0; }
    double toDouble() const { return exact ? mpqToDouble(q) : d; }
    // Once exact is false only d counts; q keeps its old value and must not be read.
    void makeInexact()
    {
        if (!exact) return;
        d = mpqToDouble(q);
        exact = false;
    }
    // False for an infinity or a NaN, which have no exact value.
    bool makeExact()
    {
        if (exact) return true;
        if (!std::isfinite(d)) return false;
        // This conversion does not round: 0.5 becomes 1/2. GMP has no rational for an infinity or
        // a NaN, hence the test before it.
        mpq_set_d(q, d);
        exact = true;
        return true;
    }
    Object toObject() const { return exact ? makeExactFromMpq(q) : makeFlonum(d); }

    bool exact = true;
    mpq_t q;
    double d = 0.0;
};

void appendAscii(std::string& s, const DigitRun& run)
{
    for (size_t i = 0; i < run.count; ++i) s.push_back(static_cast<char>(run.begin[i]));
}

std::string asciiOf(const DigitRun& run)
{
    std::string s;
    appendAscii(s, run);
    return s;
}

void setInteger(mpz_ptr z, const DigitRun& run, int radix)
{
    const std::string digits = asciiOf(run);
    // GMP takes letters of either case as digits in bases up to 36, so #xFF and #xff need no
    // folding.
    mpz_set_str(z, digits.c_str(), radix);
}

// The signed decimal exponent of a decimal, saturated far beyond any limit.
int64_t exponentValue(const RealSyntax& r)
{
    if (!r.hasExponent) return 0;
    int64_t v = 0;
    for (size_t i = 0; i < r.exponent.count; ++i) {
        v = v * 10 + (r.exponent.begin[i] - '0');
        // Stopping just above 2^50 keeps the next multiplication from overflowing, and the value
        // is still far past ExactExponentLimit.
        if (v > (int64_t(1) << 50)) break;
    }
    return r.exponentSign * v;
}

NumberStatus evaluateDecimal(const RealSyntax& r, bool exact, RealValue* out)
{
    if (!exact) {
        // The whole text at once: strtod rounds correctly and saturates huge
        // or tiny exponents to an infinity or zero.
        std::string text;
        // The 4 covers the characters that may be added to the runs: a leading 0, the point, the e
        // and a minus sign.
        text.reserve(r.digits.count + r.fraction.count + r.exponent.count + 4);
        appendAscii(text, r.digits);
        if (r.digits.count == 0) text.push_back('0');
        text.push_back('.');
        appendAscii(text, r.fraction);
        if (r.hasExponent) {
            // Written as e whatever the marker was, because strtod does not know s, f, d or l.
            text.push_back('e');
            if (r.exponentSign < 0) text.push_back('-');
            appendAscii(text, r.exponent);
        }
        out->exact = false;
        out->d = std::strtod(text.c_str(), nullptr);
        return NumberStatus::Ok;
    }
    mpz_t mantissa;
    mpz_init(mantissa);
    // Both digit runs are read as one integer and the point goes into the scale: 4.35e2 is 435
    // with scale 2 - 2 = 0, and 1.1 is 11 with scale -1, so 11/10.
    std::string digits = asciiOf(r.digits);
    appendAscii(digits, r.fraction);
    mpz_set_str(mantissa, digits.empty() ? "0" : digits.c_str(), 10);
    NumberStatus status = NumberStatus::Ok;
    // Zero is settled before the scale is looked at, so #e0e9999999 is 0 and not TooLarge.
    if (mpz_sgn(mantissa) == 0) {
        mpq_set_ui(out->q, 0, 1);
    } else {
        const int64_t scale = exponentValue(r) - static_cast<int64_t>(r.fraction.count);
        // Checked before the power is computed, since the power itself is what would use up the
        // memory.
        if (scale > ExactExponentLimit || scale < -ExactExponentLimit) {
            status = NumberStatus::TooLarge;
        } else {
            mpz_t power;
            mpz_init(power);
            mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(scale < 0 ? -scale : scale));
            if (scale >= 0) {
                mpz_mul(mantissa, mantissa, power);
                mpq_set_z(out->q, mantissa);
            } else {
                mpq_set_num(out->q, mantissa);
                mpq_set_den(out->q, power);
                // GMP rational functions expect lowest terms: 2.5 arrives as 25/10 and becomes
                // 5/2.
                mpq_canonicalize(out->q);
            }
            mpz_clear(power);
        }
    }
    mpz_clear(mantissa);
    out->exact = true;
    return status;
}

// exactness: 0, 'e' or 'i'.
NumberStatus evaluateReal(const RealSyntax& r, int radix, int exactness, RealValue* out)
{
    NumberStatus status = NumberStatus::Ok;
    switch (r.kind) {
    case RealSyntax::Integer: {
        mpz_t z;
        mpz_init(z);
        setInteger(z, r.digits, radix);
        mpq_set_z(out->q, z);
        mpz_clear(z);
        out->exact = true;
        break;
    }
    case RealSyntax::Rational: {
        mpz_t n, d;
        mpz_init(n);
        mpz_init(d);
        setInteger(n, r.digits, radix);
        setInteger(d, r.denominator, radix);
        // Tested before the rational is built, because mpq_canonicalize would divide by zero. The
        // result is kept in a flag so that both integers are cleared before the early return.
        const bool zero = mpz_sgn(d) == 0;
        if (!zero) {
            mpq_set_num(out->q, n);
            mpq_set_den(out->q, d);
            mpq_canonicalize(out->q);
        }
        mpz_clear(n);
        mpz_clear(d);
        if (zero) return NumberStatus::DivisionByZero;
        out->exact = true;
        break;
    }
    case RealSyntax::Decimal:
        // Only #e asks for the exact route. Going through a double would make #e1.1 the exact
        // value of the nearest double instead of 11/10.
        status = evaluateDecimal(r, exactness == 'e', out);
        if (status != NumberStatus::Ok) return status;
        break;
    case RealSyntax::Infinity:
        out->exact = false;
        out->d = std::numeric_limits<double>::infinity();
        break;
    case RealSyntax::NaN:
        out->exact = false;
        out->d = std::numeric_limits<double>::quiet_NaN();
        break;
    }
    // The sign before the exactness: #i-0 is 0.0 (exact -0 is 0), while
    // -0.0 keeps its sign.
    if (r.sign < 0) {
        if (out->exact) mpq_neg(out->q, out->q);
        else if (r.kind != RealSyntax::NaN) out->d = -out->d;
    }
    if (exactness == 'i') out->makeInexact();
    if (exactness == 'e' && !out->makeExact()) return NumberStatus::Invalid;
    return NumberStatus::Ok;
}

}  // namespace

NumberStatus evaluateNumber(const NumberSyntax& syntax, Object* out)
{
    // Most numbers in source text are short integers: no GMP for them.
    const RealSyntax& r = syntax.real;
    // Fifteen digits are at most 16^15 - 1, which is 2^60 - 1, so the sum fits an int64_t in every
    // radix. #i is left out because this path gives an exact result.
    if (syntax.form == NumberSyntax::Real && r.kind == RealSyntax::Integer && r.digits.count <= 15 &&
        syntax.exactness != 'i') {
        int64_t v = 0;
        for (size_t i = 0; i < r.digits.count; ++i) {
            const CodePoint c = r.digits.begin[i];
            // Bit 0x20 folds letters to lower case: in radix 16, FF gives 15, then 15 * 16 + 15 =
            // 255.
            v = v * syntax.radix + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        *out = makeIntegerFromInt64(r.sign < 0 ? -v : v);
        return NumberStatus::Ok;
    }
    RealValue a, b;
    NumberStatus status = NumberStatus::Ok;
    // Without a real part, a keeps the exact zero it was constructed with.
    if (syntax.hasRealPart) {
        status = evaluateReal(syntax.real, syntax.radix, syntax.exactness, &a);
        if (status != NumberStatus::Ok) return status;
    } else if (syntax.exactness == 'i') {
        a.makeInexact();  // #i+2i is 0.0+2.0i
    }
    if (syntax.form == NumberSyntax::Real) {
        *out = a.toObject();
        return NumberStatus::Ok;
    }
    status = evaluateReal(syntax.imag, syntax.radix, syntax.exactness, &b);
    if (status != NumberStatus::Ok) return status;
    if (syntax.form == NumberSyntax::Rectangular) {
        *out = makeComplexNumber(a.toObject(), b.toObject());
        return NumberStatus::Ok;
    }
    // Polar: an exact zero angle leaves the magnitude as it is (1@0 is 1);
    // an inexact one gives an inexact complex, as in make-polar.
    if (b.isExactZero()) {
        *out = a.toObject();
        return NumberStatus::Ok;
    }
    const double m = a.toDouble();
    const double angle = b.toDouble();
    RealValue re, im;
    re.exact = im.exact = false;
    re.d = m * std::cos(angle);
    im.d = m * std::sin(angle);
    // The parts were computed as doubles, so #e yields the exact values of those doubles; a part
    // that is not finite makes the number Invalid.
    if (syntax.exactness == 'e' && (!re.makeExact() || !im.makeExact())) return NumberStatus::Invalid;
    *out = makeComplexNumber(re.toObject(), im.toObject());
    return NumberStatus::Ok;
}

NumberStatus parseNumber(const CodePoint* begin, const CodePoint* end, int defaultRadix, Object* out)
{
    NumberSyntax syntax;
    // The result is left untouched on failure, here and in evaluateNumber, which stores it just
    // before returning Ok.
    if (!parseNumberSyntax(begin, end, defaultRadix, &syntax)) return NumberStatus::Invalid;
    return evaluateNumber(syntax, out);
}

}  // namespace scheme
