// NumberValue: the number object a checked number text denotes.
//
// Values are computed exactly with GMP and made into objects through the
// numeric tower's makers only at the end, so:
// - exact integers and fractions of any size in every radix are exact;
// - a decimal without #e is the correctly rounded double of the whole text
//   (the C library's strtod, which rounds correctly), never a double scaled
//   by a power of ten: 4.35e2 is 435.0;
// - a decimal with #e is its exact value (#e1.1 is 11/10, #e1e3 is 1000);
// - #i of an exact value is its correctly rounded double.
// Exponents never make the reader hang or exhaust memory: an inexact one
// gives an infinity or zero as the rounding says; an exact one whose power
// of ten would exceed ExactExponentLimit is refused (TooLarge). #e of an
// infinity or a NaN has no value (Invalid).
#ifndef SCHEME_READER_NUMBERVALUE_H
#define SCHEME_READER_NUMBERVALUE_H

#include "core/Object.h"
#include "reader/NumberSyntax.h"

namespace scheme {

enum class NumberStatus {
    Ok,
    Invalid,         // not a number, or a value the prefix cannot have
    DivisionByZero,  // an exact fraction with a zero denominator
    TooLarge,        // an exact power of ten beyond ExactExponentLimit
};

// |decimal exponent| allowed for exact results (10^1000000 has ~415 KB).
inline constexpr int64_t ExactExponentLimit = 1000000;

NumberStatus evaluateNumber(const NumberSyntax& syntax, Object* out);

// Syntax and value in one step: the number that [begin, end) wholly
// denotes in the default radix.
NumberStatus parseNumber(const CodePoint* begin, const CodePoint* end, int defaultRadix, Object* out);

}  // namespace scheme

#endif  // SCHEME_READER_NUMBERVALUE_H
