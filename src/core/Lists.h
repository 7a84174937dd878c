// Lists: pair construction and the small list functions the native code
// shares. None of these check their arguments.
//
// Source information: a pair made by makePairWithSourceInfo has a third word
// that holds it (the datum reader makes the first pair of every list so);
// information attached later to a plain two-word pair lives in a table that
// forgets the pair when the pair is collected. Every other pair has none
// (FalseValue).
#ifndef SCHEME_CORE_LISTS_H
#define SCHEME_CORE_LISTS_H

#include <cstdint>

#include "core/Object.h"

namespace scheme {

Object makePairWithSourceInfo(Object car, Object cdr, Object sourceInfo);
Object cons(Object car, Object cdr);
Object pairSourceInfo(Object pair);
void setPairSourceInfo(Object pair, Object sourceInfo);

Object makeList1(Object a);
Object makeList2(Object a, Object b);
Object makeList3(Object a, Object b, Object c);
Object makeList4(Object a, Object b, Object c, Object d);

// 0 for a non-pair; the number of pairs when the chain ends in EmptyList;
// -1 when it ends in anything else. No cycle check: callers pass lists
// built by Scheme code.
int64_t listLength(Object list);
// A fresh copy of the list's pairs with tail as the last cdr; tail itself
// when list is not a pair. An improper list's own tail is dropped. The one
// append copy of the system (APPEND2, append, append2); it does not end on
// a circular list, so callers check isList first.
Object appendTwoLists(Object list, Object tail);
// Whether the cdr chain from list comes back to itself (tortoise and hare).
bool isCircular(Object list);
// A fresh list of the elements in reverse order; stops at the first
// non-pair.
Object reverseList(Object list);

}  // namespace scheme

#endif  // SCHEME_CORE_LISTS_H
