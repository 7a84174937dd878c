// NumberSyntax: the text of one number, checked against the number grammar
// and cut into its parts, without building any value.
//
// The grammar is the number syntax of R6RS for radixes 2, 8, 10 and 16:
// prefixes #b #o #d #x and #e #i (either case, either order, each at most
// once); exact integers and fractions in every radix; in radix 10 the
// decimal forms digits [. digits] [exponent], . digits [exponent] with the
// exponent markers e s f d l (either case), an optional sign and at least
// one digit; +inf.0 -inf.0 +nan.0 -nan.0 (lower case only); the complex
// forms real, real@real, real(+|-)ureal i, real(+|-)i, real(+|-)naninf i and
// the pure imaginaries. No mantissa widths.
//
// The whole text must be one number: a text with anything after the number
// is rejected. Parsing allocates nothing; the parts point into the text, so
// the text must outlive the result. Used by the datum lexer to recognise
// number tokens and by NumberValue to build them.
#ifndef SCHEME_READER_NUMBERSYNTAX_H
#define SCHEME_READER_NUMBERSYNTAX_H

#include <cstddef>

#include "core/Object.h"

namespace scheme {

// A run of digit characters inside the text.
struct DigitRun {
    const CodePoint* begin = nullptr;
    size_t count = 0;
};

struct RealSyntax {
    enum Kind { Integer, Rational, Decimal, Infinity, NaN };
    Kind kind = Integer;
    int sign = 0;        // -1, +1, or 0 when no sign was written
    DigitRun digits;     // integer digits, numerator, or the decimal's integer part
    DigitRun denominator;  // Rational
    DigitRun fraction;     // Decimal: digits after the point (may be empty)
    bool hasPoint = false;
    bool hasExponent = false;
    int exponentSign = 1;
    DigitRun exponent;     // decimal digits of the exponent
};

struct NumberSyntax {
    enum Form { Real, Rectangular, Polar };
    int radix = 10;
    int exactness = 0;  // 0 none, 'e' or 'i'
    Form form = Real;
    bool hasRealPart = true;  // false for a pure imaginary
    RealSyntax real;          // the real part, or the magnitude
    RealSyntax imag;          // the imaginary part, or the angle
};

// True when [begin, end) is wholly one number in the given default radix (a
// radix prefix in the text overrides it).
bool parseNumberSyntax(const CodePoint* begin, const CodePoint* end, int defaultRadix, NumberSyntax* out);

}  // namespace scheme

#endif  // SCHEME_READER_NUMBERSYNTAX_H
