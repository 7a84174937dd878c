// The printer's view of other subsystems' objects.
#include "io/PrinterHooks.h"

#include <string>

#include "builtins/data/Condition.h"
#include "builtins/data/Record.h"
#include "builtins/data/Regexp.h"
#include "core/Builtin.h"
#include "core/SymbolTable.h"
#include "numeric/NumberText.h"
#include "platform/Socket.h"

namespace scheme {

// The null result doubles as the test for an abbreviation, so a caller has to check it before
// using it as text.
const char* quotePrefix(Object sym)
{
    if (sym == QuoteSymbol) return "'";
    if (sym == QuasiquoteSymbol) return "`";
    if (sym == UnquoteSymbol) return ",";
    if (sym == UnquoteSplicingSymbol) return ",@";
    return nullptr;
}

// True for unquote alone: unquote-splicing answers false here although quotePrefix gives it a
// prefix too.
bool isUnquote(Object obj) { return obj == UnquoteSymbol; }

CodePointString numberText(Object number)
{
    // The named string keeps the bytes alive while ioTextFromAscii reads them through c_str().
    const std::string text = numberToText(number, 10);
    return ioTextFromAscii(text.c_str());
}

Object subrName(Object subr) { return builtinProcedureName(subr); }

// This and the three accessors below convert straight to the owner's class. Nothing here tests the
// kind, so the caller must have established it first.
CodePointString regexpPattern(Object regexp) { return regexp.toRegexp()->pattern(); }
Object recordTypeName(Object record) { return record.toRecord()->recordTypeDescriptor()->name(); }
Object compoundConditionComponents(Object condition) { return condition.toCompoundCondition()->toList(); }
CodePointString socketText(Object socket) { return socket.toSocket()->toString(); }

}  // namespace scheme
