#include "builtins/data/HashTable.h"

#include "builtins/data/EqHashTable.h"
#include "builtins/data/GenericHashTable.h"
#include "core/Builtin.h"
#include "core/Collector.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/VM.h"
#include "numeric/Number.h"

namespace scheme {

// The bucket counts of the classic STL hash containers.
static const uint32_t bucketPrimes[] = {
    53u,        97u,        193u,       389u,       769u,        1543u,       3079u,
    6151u,      12289u,     24593u,     49157u,     98317u,      196613u,     393241u,
    786433u,    1572869u,   3145739u,   6291469u,   12582917u,   25165843u,   50331653u,
    100663319u, 201326611u, 402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u,
};

uint32_t hashTablePrimeAtLeast(uint64_t n)
{
    for (uint32_t p : bucketPrimes)
        if (p >= n) return p;
    return bucketPrimes[sizeof(bucketPrimes) / sizeof(bucketPrimes[0]) - 1];
}

HashTable* toHashTable(Object table)
{
    if (table.isEqHashTable()) return table.toEqHashTable();
    if (table.isEqvHashTable()) return table.toEqvHashTable();
    if (table.isGenericHashTable()) return table.toGenericHashTable();
    return nullptr;
}

template <class Map>
Object hashMapKeys(const Map& map)
{
    Object v = makeVector(map.size(), UnspecifiedValue);
    Object* out = v.toVector()->data();
    size_t i = 0;
    map.forEach([&](HashNode* n) { out[i++] = n->key; });
    return v;
}
template Object hashMapKeys<EqHashMap>(const EqHashMap&);
template Object hashMapKeys<GenericHashMap>(const GenericHashMap&);

// EqHashTable ----------------------------------------------------------------

Object makeEqHashTable()
{
    return makeHeapCell(HeapKind::EqHashTable, new EqHashTable());
}

Object EqHashTable::ref(Object key, Object fallback)
{
    HashNode* n = map_.find(key);
    return n ? n->value : fallback;
}

Object EqHashTable::copy(bool mutableCopy)
{
    Object cell = makeEqHashTable();
    EqHashTable* t = cell.toEqHashTable();
    t->map_.copyFrom(map_);
    t->mutable_ = mutableCopy;
    return cell;
}

Object EqHashTable::keys() { return hashMapKeys(map_); }

// The procedure object a program sees under the builtin's name, so that a
// table's equivalence function is eq? to it; a Subr of its own before the
// builtin procedures exist.
static Object builtinProcedure(const char* name, BuiltinFunction f)
{
    if (!builtinProcedures) return makeSubr(f);
    const int i = builtinPosition(name);
    return i >= 0 && builtinFunctionTable[i] == f ? builtinProcedures[i] : makeSubr(f);
}

Object EqHashTable::equivalenceFunction()
{
    static Object eqProcedure = FalseValue;
    if (eqProcedure == FalseValue && builtinProcedures) eqProcedure = builtinProcedure("eq?", eqPEx);
    return eqProcedure != FalseValue ? eqProcedure : makeSubr(eqPEx);
}

// GenericHashTable -------------------------------------------------------------

Object functorHashProcedure = FalseValue;
Object functorEquivalenceProcedure = FalseValue;
VM* functorVM = nullptr;

// The system's hash functions and equivalences are computed here, without
// a nested run of the VM, for the arguments they take without raising:
// eqv-hash and equal-hash take anything, string-hash a string, symbol-hash a
// symbol; eq?, eqv? and equal? any two objects, string=? two strings. Each
// answers what the builtin answers (a hash cut to its low 29 bits).
uint64_t GenericHashTraits::hash(Object key)
{
    const Object f = functorHashProcedure;
    if (f.isSubr()) {
        const BuiltinFunction b = f.toSubr()->function;
        if (b == eqvHashEx) return eqvHashValue(key) & 0x1fffffffu;
        if (b == equalHashEx) return equalHashValue(key) & 0x1fffffffu;
        if (b == stringHashEx && key.isString()) return stringHashValue(key) & 0x1fffffffu;
        if (b == symbolHashEx && key.isSymbol()) return symbolHashValue(key) & 0x1fffffffu;
    }
    Object h = functorVM->callWith1(f, key);
    // By the value: a fixnum's, or a bignum's low 32 bits (never the word of
    // a fresh bignum, which differs between equal values).
    if (h.isFixnum() && h.toFixnum() >= 0) return static_cast<uint32_t>(h.toFixnum());
    if (h.isBignum() && !numberIsNegative(h)) return numberToUint32(h);
    // The operation cannot go on with a hash it does not have.
    raiseAssertionViolationAtOnce(functorVM, "hashtable", "hash function must return a non-negative exact integer",
                                  makeList2(h, key));
    return 0;
}

bool GenericHashTraits::equal(Object stored, Object probe)
{
    const Object f = functorEquivalenceProcedure;
    if (f.isSubr()) {
        const BuiltinFunction b = f.toSubr()->function;
        if (b == eqvPEx) return stored.eqv(probe);
        if (b == eqPEx) return stored == probe;
        if (b == equalPEx) return equalObjects(stored, probe);
        if (b == stringEqPEx && stored.isString() && probe.isString())
            return stored.toString()->data() == probe.toString()->data();
    }
    return functorVM->callWith2Guarded(functorEquivalenceProcedure, stored, probe) != FalseValue;
}

GenericHashTable::GenericHashTable(VM* vm, Object hashProcedure, Object equivalenceProcedure)
    : vm_(vm), map_(InitialBuckets), hashProcedure_(hashProcedure), equivalenceProcedure_(equivalenceProcedure), mutable_(true)
{
}

GenericHashTable::FunctorState GenericHashTable::installFunctorState()
{
    FunctorState saved{functorHashProcedure, functorEquivalenceProcedure, functorVM};
    functorHashProcedure = hashProcedure_;
    functorEquivalenceProcedure = equivalenceFunction();
    functorVM = vm_;
    return saved;
}

void GenericHashTable::restoreFunctorState(const FunctorState& saved)
{
    functorHashProcedure = saved.hashProcedure;
    functorEquivalenceProcedure = saved.equivalenceProcedure;
    functorVM = saved.vm;
}

Object GenericHashTable::ref(Object key, Object fallback)
{
    const FunctorState saved = installFunctorState();
    HashNode* n = map_.find(key);
    restoreFunctorState(saved);
    return n ? n->value : fallback;
}

void GenericHashTable::set(Object key, Object value)
{
    const FunctorState saved = installFunctorState();
    map_.set(key, value);
    restoreFunctorState(saved);
}

void GenericHashTable::deleteKey(Object key)
{
    const FunctorState saved = installFunctorState();
    map_.erase(key);
    restoreFunctorState(saved);
}

void GenericHashTable::clear()
{
    const FunctorState saved = installFunctorState();
    map_.clear();
    restoreFunctorState(saved);
}

bool GenericHashTable::contains(Object key)
{
    const FunctorState saved = installFunctorState();
    const bool found = map_.find(key) != nullptr;
    restoreFunctorState(saved);
    return found;
}

Object GenericHashTable::copy(bool mutableCopy)
{
    // An Eqv table's copy is a plain generic table over the same procedures,
    // so it reports its hash procedure.
    Object cell = makeGenericHashTable(vm_, hashProcedure_, equivalenceFunction());
    GenericHashTable* t = cell.toGenericHashTable();
    t->map_.copyFrom(map_);
    t->mutable_ = mutableCopy;
    return cell;
}

Object GenericHashTable::keys() { return hashMapKeys(map_); }

Object makeGenericHashTable(VM* vm, Object hashProcedure, Object equivalenceProcedure)
{
    return makeHeapCell(HeapKind::GenericHashTable, new GenericHashTable(vm, hashProcedure, equivalenceProcedure));
}

// EqvHashTable -------------------------------------------------------------------

EqvHashTable::EqvHashTable(VM* vm)
    : GenericHashTable(vm, builtinProcedure("eqv-hash", eqvHashEx), builtinProcedure("eqv?", eqvPEx))
{
}

Object EqvHashTable::copy(bool mutableCopy)
{
    Object cell = makeEqvHashTable(vm_);
    EqvHashTable* t = cell.toEqvHashTable();
    t->map_.copyFrom(map_);
    t->mutable_ = mutableCopy;
    return cell;
}

Object makeEqvHashTable(VM* vm)
{
    return makeHeapCell(HeapKind::EqvHashTable, new EqvHashTable(vm));
}

}  // namespace scheme
