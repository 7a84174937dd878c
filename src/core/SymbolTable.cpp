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

uint64_t hashName(Name name)
{
    uint64_t h = 0xcbf29ce484222325u;
    for (size_t i = 0; i < name.length; i++) h = (h ^ static_cast<uint32_t>(name.units[i])) * 0x100000001b3u;
    h ^= h >> 32;
    return h * 0x9e3779b97f4a7c15u;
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
// at most half full, with each symbol's hash beside it so that a probe
// reads a symbol only when the hashes agree. Never shrinks and never
// destroyed: symbols and their names must outlive every static destructor
// that might still print one. The arrays are collector memory reached from
// static storage, so they are scanned (the hashes are pointer-free).
Object* symbolSlots;
uint64_t* symbolHashes;
size_t symbolSlotCount;
size_t symbolCount;

size_t firstSlot(uint64_t hash, size_t count) { return static_cast<size_t>(hash >> 40) & (count - 1); }

void growSymbolTable()
{
    const size_t count = symbolSlotCount ? symbolSlotCount * 2 : 8192;
    Object* slots = allocateObjectArray(count);
    auto* hashes = static_cast<uint64_t*>(allocateAtomic(count * sizeof(uint64_t)));
    for (size_t i = 0; i < symbolSlotCount; i++) {
        const Object symbol = symbolSlots[i];
        if (symbol == Object()) continue;
        size_t j = firstSlot(symbolHashes[i], count);
        while (slots[j] != Object()) j = (j + 1) & (count - 1);
        slots[j] = symbol;
        hashes[j] = symbolHashes[i];
    }
    symbolSlots = slots;
    symbolHashes = hashes;
    symbolSlotCount = count;
}

// The slot of the name: its symbol, or the free slot where it belongs.
size_t slotOf(Name name, uint64_t hash)
{
    if (symbolSlotCount == 0) growSymbolTable();
    size_t j = firstSlot(hash, symbolSlotCount);
    while (symbolSlots[j] != Object() && !(symbolHashes[j] == hash && sameName(symbolSlots[j], name))) {
        j = (j + 1) & (symbolSlotCount - 1);
    }
    return j;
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
    const uint64_t hash = hashName(name);
    size_t j = slotOf(name, hash);
    if (symbolSlots[j] != Object()) return symbolSlots[j];
    Object symbol = makeSymbol(keep(), name.length);
    if (2 * (symbolCount + 1) > symbolSlotCount) {
        growSymbolTable();
        j = slotOf(name, hash);
    }
    symbolSlots[j] = symbol;
    symbolHashes[j] = hash;
    ++symbolCount;
    return symbol;
}

Object find(Name name)
{
    const Object symbol = symbolSlots ? symbolSlots[slotOf(name, hashName(name))] : Object();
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
