// Symbols and generated symbols.
//
// A generated name is the prefix character, a hexadecimal counter and, for a
// name made from a symbol, "@" and that symbol's name (G1a, G1b@loop). The
// prefix is the first character of KELP_GENSYM_PREFIX, read at the first
// gensym ("G" when it is unset or empty). gensym never answers a symbol that
// already exists: a name someone has interned meanwhile is skipped.
#include "builtins/base/SymbolBuiltins.h"

#include <cstdio>

#include "core/Builtin.h"
#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "platform/OsServices.h"

namespace scheme {

namespace {

bool prefixIsSet = false;
CodePoint gensymPrefix = 'G';
uint32_t gensymCounter = 0;

void initGensymPrefix()
{
    prefixIsSet = true;
    CodePoint* value = getEnvironmentVariable(CodePointString::fromCString("KELP_GENSYM_PREFIX"));
    if (value && value[0] != 0) gensymPrefix = value[0];
}

CodePointString counterName()
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(gensymCounter++));
    CodePointString name(1, gensymPrefix);
    name.append(CodePointString::fromCString(digits));
    return name;
}

}  // namespace

Object ungensymSymbol(Object symbol)
{
    CodePointStringVector parts;
    symbol.toSymbol()->text().split('@', parts);
    return parts.size() == 2 ? internSymbol(parts[1]) : symbol;
}

Object ungensymList(Object list)
{
    Object head = EmptyList;
    Object* tail = &head;
    for (Object p = list; p.isPair(); p = p.cdr()) {
        const Object x = p.car();
        *tail = cons(x.isSymbol() ? ungensymSymbol(x) : x, EmptyList);
        tail = &tail->toPair()->cdr;
    }
    return head;
}

Object subrName() { return FalseValue; }

Object internString(Object string) { return internSymbol(string.toString()->data()); }

Object gensymEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountBetween(vm, "gen-sym", argc, 0, 1));
    if (!prefixIsSet) initGensymPrefix();
    for (;;) {
        CodePointString name = counterName();
        if (argc == 1 && argv[0].isSymbol()) {
            name.push_back('@');
            name.append(argv[0].toSymbol()->text());
        } else if (argc == 1) {
            name = counterName();  // a non-symbol argument is ignored but uses a counter value
        }
        if (lookupSymbol(name) == FalseValue) return internSymbol(name);
    }
}

Object ungensymEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "ungensym", argc, 1));
    KELP_CHECK(checkSymbol(vm, "ungensym", argv[0]));
    return ungensymSymbol(argv[0]);
}

Object symbolToStringEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "symbol->string", argc, 1));
    KELP_CHECK(checkSymbol(vm, "symbol->string", argv[0]));
    return makeStringFromCodePointString(argv[0].toSymbol()->text());
}

Object stringToSymbolEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "string->symbol", argc, 1));
    KELP_CHECK(checkString(vm, "string->symbol", argv[0]));
    return internString(argv[0]);
}

}  // namespace scheme
