#include "core/SymbolTable.h"

#include <cstdint>

#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/WidenLiteral.h"

namespace scheme {

namespace {
struct Name {
    const CodePoint* units;
    size_t length;
};

size_t hashName(Name name)
{
    uint64_t h = 0xcbf29ce484222325u;
    for (size_t i = 0; i < name.length; i++) h = (h ^ static_cast<uint32_t>(name.units[i])) * 0x100000001b3u;
    return static_cast<size_t>(h ^ (h >> 29));
}

bool sameName(Object symbol, Name name)
{
    const Symbol* s = symbol.toSymbol();
    if (s->length() != name.length) return false;
    for (size_t i = 0; i < name.length; i++) {
        if (s->name()[i] != name.units[i]) return false;
    }
    return true;
}

// Open addressing over a power-of-two array of symbols (0 for a free slot),
// at most half full. Never shrinks and never destroyed: symbols and their
// names must outlive every static destructor that might still print one.
// The array is collector memory reached from static storage, so it is
// scanned.
Object* symbolSlots;
size_t symbolSlotCount;
size_t symbolCount;

void growSymbolTable()
{
    const size_t count = symbolSlotCount ? symbolSlotCount * 2 : 8192;
    Object* slots = allocateObjectArray(count);
    for (size_t i = 0; i < symbolSlotCount; i++) {
        const Object symbol = symbolSlots[i];
        if (symbol == Object()) continue;
        const Symbol* s = symbol.toSymbol();
        size_t j = hashName(Name{s->name(), s->length()}) & (count - 1);
        while (slots[j] != Object()) j = (j + 1) & (count - 1);
        slots[j] = symbol;
    }
    symbolSlots = slots;
    symbolSlotCount = count;
}

// The slot of the name: its symbol, or the free slot where it belongs.
Object* slotOf(Name name)
{
    if (symbolSlotCount == 0) growSymbolTable();
    size_t j = hashName(name) & (symbolSlotCount - 1);
    while (symbolSlots[j] != Object() && !sameName(symbolSlots[j], name)) j = (j + 1) & (symbolSlotCount - 1);
    return &symbolSlots[j];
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
    Object* slot = slotOf(name);
    if (*slot != Object()) return *slot;
    Object symbol = makeSymbol(keep(), name.length);
    if (2 * (symbolCount + 1) > symbolSlotCount) {
        growSymbolTable();
        slot = slotOf(name);
    }
    *slot = symbol;
    ++symbolCount;
    return symbol;
}

Object find(Name name)
{
    const Object symbol = *slotOf(name);
    return symbol == Object() ? FalseValue : symbol;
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
