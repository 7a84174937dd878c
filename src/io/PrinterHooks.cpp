// The printer's view of other subsystems' objects.
//
// TEMPORARY stand-ins until the owners' headers land: symbols are compared
// by name, numbers other than fixnums print through a plain conversion, and
// the kinds whose classes do not exist yet print a placeholder.
#include "io/PrinterHooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/ObjectAccess.h"

namespace scheme {

namespace {

bool isSymbolNamed(Object obj, const char* s)
{
    if (!obj.isSymbol()) return false;
    const CodePoint* name = io::symbolName(obj);
    size_t i = 0;
    for (; s[i] != 0; i++)
        if (name[i] != static_cast<CodePoint>(static_cast<unsigned char>(s[i]))) return false;
    return name[i] == 0;
}

}  // namespace

const char* quotePrefix(Object sym)
{
    if (isSymbolNamed(sym, "quote")) return "'";
    if (isSymbolNamed(sym, "quasiquote")) return "`";
    if (isSymbolNamed(sym, "unquote")) return ",";
    if (isSymbolNamed(sym, "unquote-splicing")) return ",@";
    return nullptr;
}

bool isUnquote(Object obj) { return isSymbolNamed(obj, "unquote"); }

CodePointString numberText(Object number)
{
    char buf[64];
    if (number.isFixnum()) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(number.toFixnum()));
    } else if (number.isFlonum()) {
        // Shortest of %.1g .. %.17g that reads back to the same double.
        const double d = io::flonumValue(number);
        for (int precision = 1; precision <= 17; precision++) {
            std::snprintf(buf, sizeof buf, "%.*g", precision, d);
            if (std::strtod(buf, nullptr) == d) break;
        }
        // The text must read back as a flonum: the mantissa needs a point
        // (an integer mantissa with an exponent reads as an exact number).
        std::string text(buf);
        const size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string exponent = e == std::string::npos ? "" : text.substr(e + 1);
        if (mantissa.find('.') == std::string::npos) mantissa += ".0";
        if (!exponent.empty() && exponent[0] == '+') exponent.erase(0, 1);
        text = exponent.empty() ? mantissa : mantissa + "e" + exponent;
        return ioTextFromAscii(text.c_str());
    } else {
        std::snprintf(buf, sizeof buf, "#<number>");
    }
    return ioTextFromAscii(buf);
}

Object complexRealPart(Object z) { return reinterpret_cast<const Object*>(z.heapPayload())[0]; }
Object complexImagPart(Object z) { return reinterpret_cast<const Object*>(z.heapPayload())[1]; }

Object subrName(Object) { return FalseValue; }
CodePointString regexpPattern(Object) { return CodePointString(); }
Object recordTypeName(Object) { return FalseValue; }
Object compoundConditionComponents(Object) { return EmptyList; }
CodePointString socketText(Object) { return ioTextFromAscii("#<socket>"); }

}  // namespace scheme
