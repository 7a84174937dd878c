#include "core/SymbolTable.h"

#include <map>

#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/WidenLiteral.h"

namespace scheme {

namespace {
struct Name {
    const CodePoint* units;
    size_t length;
};
struct NameOrder {
    bool operator()(const Name& a, const Name& b) const
    {
        const size_t n = a.length < b.length ? a.length : b.length;
        for (size_t i = 0; i < n; i++) {
            if (a.units[i] != b.units[i]) return a.units[i] < b.units[i];
        }
        return a.length < b.length;
    }
};
using SymbolMap = std::map<Name, Object, NameOrder, gc_allocator<std::pair<const Name, Object>>>;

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

namespace {
// The symbol of the name; on a miss made by keep() (the name to take over).
template <class Keep>
Object intern(Name name, Keep keep)
{
    SymbolMap& map = symbolMap();
    auto it = map.lower_bound(name);
    if (it != map.end() && !NameOrder()(name, it->first)) return it->second;
    const Name kept{keep(), name.length};
    Object symbol = makeSymbol(kept.units, kept.length);
    map.emplace_hint(it, kept, symbol);
    return symbol;
}

Object find(Name name)
{
    SymbolMap& map = symbolMap();
    auto it = map.find(name);
    return it == map.end() ? FalseValue : it->second;
}
}  // namespace

Object internSymbol(const CodePoint* name)
{
    return intern(Name{name, codePointLength(name)}, [&] { return name; });
}

Object internSymbol(const CodePointString& name)
{
    return intern(Name{name.data(), name.size()}, [&] { return name.nulTerminatedCopy(); });
}

Object internLiteral(const char* literal) { return internSymbol(widenLiteral(literal)); }

Object lookupSymbol(const CodePoint* name) { return find(Name{name, codePointLength(name)}); }

Object lookupSymbol(const CodePointString& name) { return find(Name{name.data(), name.size()}); }

void internWellKnownSymbols()
{
#define SCHEME_INTERN_WELL_KNOWN(var, name) var = internLiteral(name);
    SCHEME_WELL_KNOWN_SYMBOLS(SCHEME_INTERN_WELL_KNOWN)
#undef SCHEME_INTERN_WELL_KNOWN
}

}  // namespace scheme
