// PrinterHooks: what the printer asks of other subsystems' objects.
//
// Kept in one place so the printer reads the same whatever the owners'
// class layouts; PrinterHooks.cpp adapts each to its owner's interface.
#ifndef SCHEME_IO_PRINTERHOOKS_H
#define SCHEME_IO_PRINTERHOOKS_H

#include "core/Object.h"
#include "io/IoText.h"

namespace scheme {

// "'", "`", "," or ",@" when sym is quote, quasiquote, unquote or
// unquote-splicing; null otherwise.
const char* quotePrefix(Object sym);
bool isUnquote(Object obj);
// The text of a number other than a fixnum: flonums in the shortest form
// that reads back to the same value, "+inf.0", "-inf.0", "+nan.0", exact
// integers and rationals in decimal, complex numbers as "1-2i".
CodePointString numberText(Object number);
// The symbol naming a builtin procedure.
Object subrName(Object subr);
CodePointString regexpPattern(Object regexp);
// The name of the record's type, printed by write.
Object recordTypeName(Object record);
// The component conditions as a list.
Object compoundConditionComponents(Object condition);
CodePointString socketText(Object socket);

}  // namespace scheme

#endif  // SCHEME_IO_PRINTERHOOKS_H
