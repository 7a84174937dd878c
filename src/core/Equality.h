// Equality: the equivalences beyond eq? (word identity).
//
// - Object::eqv: records (and everything not listed) by identity; numbers
//   only with equal exactness and equal value, flonums by bit pattern (so
//   0.0 and -0.0 differ and a NaN is eqv to the same NaN); codecs by kind.
// - fastEqual: structural (pairs, vectors, strings with every unit,
//   bytevectors, regexps by pattern, Subrs by native function), leaves by
//   eqv; keeps no visited set, but it always returns: after a fixed number
//   of steps it starts again as equalWithVisited (so on cyclic data it
//   answers as that does).
// - equalWithVisited: the same with a visited table (an EqHashTable from
//   the pairs and vectors of a's structure to the list of their partners in
//   b's), so it terminates on cycles and two cycles of one shape are equal.
// Neither recurses natively: pending comparisons live on an explicit stack,
// so any nesting depth is compared without overflowing the native stack.
#ifndef SCHEME_CORE_EQUALITY_H
#define SCHEME_CORE_EQUALITY_H

#include "core/Object.h"

namespace scheme {

class CodePointString;

bool fastEqual(Object a, Object b);
// visited: an EqHashTable cell, fresh for each top-level comparison.
bool equalWithVisited(Object a, Object b, Object visited);
// The answer of equalWithVisited with a fresh table (what the run loop and
// equal? use); the table is only made when the data turns out large or
// cyclic, so small comparisons allocate nothing.
bool equalObjects(Object a, Object b);

// The pattern text of a Regexp cell (defined with Regexp).
const CodePointString* regexpPatternText(Object regexp);

}  // namespace scheme

#endif  // SCHEME_CORE_EQUALITY_H
