#include "core/SymbolTable.h"

#include <map>

#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/WidenLiteral.h"

namespace scheme {

namespace {
struct NameOrder {
    bool operator()(const CodePoint* a, const CodePoint* b) const { return compareCodePoints(a, b) < 0; }
};
using SymbolMap = std::map<const CodePoint*, Object, NameOrder,
                           gc_allocator<std::pair<const CodePoint* const, Object>>>;

// Never destroyed: symbols and their names must outlive every static
// destructor that might still print one. The map object sits in collector
// memory reached from a static pointer, so its nodes are scanned.
SymbolMap& symbolMap()
{
    static SymbolMap* map = new (allocateScanned(sizeof(SymbolMap))) SymbolMap;
    return *map;
}
}  // namespace

#define SCHEME_DEFINE_WELL_KNOWN(var, name) Object var = FalseValue;
SCHEME_WELL_KNOWN_SYMBOLS(SCHEME_DEFINE_WELL_KNOWN)
#undef SCHEME_DEFINE_WELL_KNOWN

Object internSymbol(const CodePoint* name)
{
    SymbolMap& map = symbolMap();
    auto it = map.lower_bound(name);
    if (it != map.end() && compareCodePoints(it->first, name) == 0) return it->second;
    Object symbol = makeSymbol(name);
    map.emplace_hint(it, name, symbol);
    return symbol;
}

Object internSymbol(const CodePointString& name)
{
    Object found = lookupSymbol(name.data());
    if (found != FalseValue) return found;
    return internSymbol(name.nulTerminatedCopy());
}

Object internLiteral(const char* literal) { return internSymbol(widenLiteral(literal)); }

Object lookupSymbol(const CodePoint* name)
{
    SymbolMap& map = symbolMap();
    auto it = map.find(name);
    return it == map.end() ? FalseValue : it->second;
}

void internWellKnownSymbols()
{
#define SCHEME_INTERN_WELL_KNOWN(var, name) var = internLiteral(name);
    SCHEME_WELL_KNOWN_SYMBOLS(SCHEME_INTERN_WELL_KNOWN)
#undef SCHEME_INTERN_WELL_KNOWN
}

}  // namespace scheme
