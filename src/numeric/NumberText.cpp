// Numbers as text.
#include "numeric/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric/Number.h"
#include "core/HeapObjects.h"

namespace scheme {

namespace {

// Digits of |v| in radix 2, 8 or 16 (lower case), with the sign.
std::string fixnumText(int64_t v, int radix)
{
    if (radix == 10) return std::to_string(v);
    // Large enough for the longest case, 64 binary digits and a sign.
    char buf[72];
    char* end = buf + sizeof buf;
    char* p = end;
    uint64_t magnitude = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    // Digits are written backwards from the end of the buffer, lowest first. The test comes after
    // the body so that 0 still gives one digit.
    do {
        *--p = "0123456789abcdef"[magnitude % radix];
        magnitude /= radix;
    } while (magnitude != 0);
    if (v < 0) *--p = '-';
    return std::string(p, end);
}

}  // namespace

std::string flonumToText(double d)
{
    // NaN and the infinities leave here because the layout below needs digits and an 'e' in the
    // text.
    if (std::isnan(d)) return "+nan.0";
    if (std::isinf(d)) return d > 0 ? "+inf.0" : "-inf.0";
    // The shortest digits that read back to d, in scientific form
    // "d[.ddd]e[+-]xx"; then laid out positionally or with an exponent.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const std::string text(buf, result.ptr);
    std::string out;
    size_t i = 0;
    if (text[0] == '-') {
        out += '-';
        i = 1;
    }
    // Splits the text into bare digits and a decimal exponent: 0.0125 arrives as "1.25e-02" and
    // becomes digits "125" and exponent -2.
    const size_t e = text.find('e');
    std::string digits;
    for (size_t k = i; k < e; k++)
        if (text[k] != '.') digits += text[k];
    const int exponent = std::atoi(text.c_str() + e + 1);
    if (exponent >= -3 && exponent < 10) {
        if (exponent >= 0) {
            const size_t intDigits = static_cast<size_t>(exponent) + 1;
            // Too few digits to fill the integer part: 100.0 has digits "1" and exponent 2, so two
            // zeros are added. The ".0" keeps the text that of a flonum and not of an exact
            // integer.
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
                out += ".0";
            } else {
                // The point falls inside the digits: 123.5 has digits "1235" and exponent 2, so
                // three go before the point.
                out += digits.substr(0, intDigits);
                out += '.';
                out += digits.substr(intDigits);
            }
        } else {
            out += "0.";
            // The first digit stands at place -exponent after the point, so one zero fewer goes
            // before it: exponent -2 gives "0.0" and then the digits.
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        // Writing the parsed number drops the plus sign and any leading zero that to_chars put in
        // the exponent: "1e-07" becomes "1e-7".
        out += std::to_string(exponent);
    }
    return out;
}

char* bignumToCString(mpz_srcptr z, int radix) { return mpz_get_str(nullptr, radix, z); }

std::string numberToText(Object n, int radix)
{
    if (n.isFixnum()) return fixnumText(n.toFixnum(), radix);
    if (n.isFlonum()) return flonumToText(flonumValue(n));
    if (n.isBignum()) return bignumToCString(bignumValue(n), radix);
    if (n.isRationalNumber()) return mpq_get_str(nullptr, radix, rationalValue(n));
    if (n.isComplexNumber()) {
        std::string text = numberToText(complexReal(n), radix);
        const std::string imag = numberToText(complexImag(n), radix);
        // Negative parts, infinities and NaNs bring their own sign; a plus is added only where the
        // text starts with a digit, or "1" and "2" would run together as "12i".
        if (imag[0] != '-' && imag[0] != '+') text += '+';
        return text + imag + "i";
    }
    return std::string();
}

// A fixnum's digits are made as code points at once: the text numberToText
// gives, without a narrow string to widen.
static Object fixnumToString(int64_t v, int radix)
{
    CodePoint buf[72];
    CodePoint* const end = buf + sizeof buf / sizeof buf[0];
    CodePoint* p = end;
    // Converting before negating keeps the arithmetic unsigned, where it is defined for every
    // int64_t, also the smallest, whose magnitude has no signed form.
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        *--p = static_cast<CodePoint>("0123456789abcdef"[magnitude % static_cast<uint64_t>(radix)]);
        magnitude /= static_cast<uint64_t>(radix);
    } while (magnitude != 0);
    if (v < 0) *--p = '-';
    return makeStringFromCodePointString(CodePointString(p, static_cast<size_t>(end - p)));
}

Object numberToString(Object n, int radix)
{
    if (n.isFixnum()) return fixnumToString(n.toFixnum(), radix);
    // numberToText answers an empty text for a non-number, so the kind is tested here to give
    // UnspecifiedValue in place of an empty String.
    if (!objectIsNumber(n)) return UnspecifiedValue;
    return makeStringFromCString(numberToText(n, radix).c_str());
}

}  // namespace scheme
