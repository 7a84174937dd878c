// NumberText: numbers as text, for number->string, eqv-hash and the
// printer.
//
// Flonums are written as the shortest text that reads back to the same
// double: positional between 1e-3 and 1e10 ("100.0", "0.001", "1.5"),
// scientific outside it ("1e21", "1e-7", "1.2345678901234569e23"), and
// "+inf.0", "-inf.0", "+nan.0". Exact numbers use lower-case digits in any
// of the radixes 2, 8, 10 and 16; a ComplexNumber is its real part, a sign
// and its imaginary part followed by "i" ("1-2i", "1.0+inf.0i"). Equal
// numbers of one representation give equal text (eqv-hash relies on it).
//
// The text forms never allocate Scheme objects; numberToString makes the
// one String.
#ifndef SCHEME_NUMERIC_NUMBERTEXT_H
#define SCHEME_NUMERIC_NUMBERTEXT_H

#include <string>

#include <gmp.h>

#include "core/Object.h"

namespace scheme {

// The narrow text of a number in a radix (2, 8, 10 or 16; Flonums always
// in decimal); an empty text for a non-number.
std::string numberToText(Object n, int radix = 10);
std::string flonumToText(double d);
// Digits in the radix with a leading "-" for negative values; the storage
// comes from GMP's allocator, that is from the collector.
char* bignumToCString(mpz_srcptr z, int radix);

// A new String of numberToText; UnspecifiedValue for a non-number.
Object numberToString(Object n, int radix);

}  // namespace scheme

#endif  // SCHEME_NUMERIC_NUMBERTEXT_H
