// The printer's view of other subsystems' objects.
//
// TEMPORARY placeholders remain for the kinds whose classes have not landed
// (regexps, records, conditions); each becomes a call into the
// owner's class when it does.
#include "io/PrinterHooks.h"

#include <string>

#include "core/Builtin.h"
#include "core/SymbolTable.h"
#include "numeric/NumberText.h"
#include "platform/Socket.h"

namespace scheme {

const char* quotePrefix(Object sym)
{
    if (sym == QuoteSymbol) return "'";
    if (sym == QuasiquoteSymbol) return "`";
    if (sym == UnquoteSymbol) return ",";
    if (sym == UnquoteSplicingSymbol) return ",@";
    return nullptr;
}

bool isUnquote(Object obj) { return obj == UnquoteSymbol; }

CodePointString numberText(Object number)
{
    const std::string text = numberToText(number, 10);
    return ioTextFromAscii(text.c_str());
}

Object subrName(Object subr) { return builtinProcedureName(subr); }

CodePointString regexpPattern(Object) { return CodePointString(); }
Object recordTypeName(Object) { return FalseValue; }
Object compoundConditionComponents(Object) { return EmptyList; }
CodePointString socketText(Object socket) { return socket.toSocket()->toString(); }

}  // namespace scheme
