/*
 * Drives the hash tables straight through their C++ interface, without going through Scheme
 * builtins. Entries go in with set, and keyValues turns the table's key vector back into plain
 * integers so that iteration order can be compared. Eq tables stand alone, while eqv and generic
 * ones are given the VM shared through testVM. Tests that compare against builtinProcedures first
 * call makeBuiltinProcedures to fill it. The last test leaves its keys and values reachable
 * through the table alone and then forces collections.
 */
#include <gtest/gtest.h>

#include "builtins/data/EqHashTable.h"
#include "builtins/data/GenericHashTable.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/VM.h"
#include "numeric/Number.h"

using namespace scheme;

namespace {
Object fx(int64_t n) { return Object::makeFixnum(n); }
VM* testVM()
{
    // Built on the first call and reused by later ones, so tables from different tests share this
    // VM.
    static VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    return vm;
}
std::vector<int64_t> keyValues(HashTable* t)
{
    std::vector<int64_t> out;
    Vector* v = t->keys().toVector();
    // toFixnum is applied without a check, so this helper suits only tables whose keys are all
    // fixnums.
    for (size_t i = 0; i < v->length(); ++i) out.push_back(v->ref(i).toFixnum());
    return out;
}
// Test procedures called through the generic tables as Subrs.
Object fixnumHash(VM*, int, Object* argv) { return argv[0]; }
// 2^32 - 1 (a bignum): every key in one bucket.
Object allOnesHash(VM*, int, Object*) { return makeIntegerFromUint32(0xffffffffu); }
// Comparing words is enough here because equal fixnums have the same encoding.
Object fixnumEqual(VM*, int, Object* argv) { return makeBoolean(argv[0] == argv[1]); }
}  // namespace

TEST(HashTable, EqKeyOrder)
{
    struct Case {
        std::vector<int64_t> inserted;
        std::vector<int64_t> keys;
    } cases[] = {
        {{0, 389}, {389, 0}},
        {{0, 389, 97}, {97, 389, 0}},
        {{}, {}},
        {{5, 5, 5}, {5}},
    };
    // Each case starts with an empty table. Setting 5 three times must leave one entry, and
    // inserting 0 then 389 must list 389 first.
    for (const Case& c : cases) {
        Object t = makeEqHashTable();
        for (int64_t k : c.inserted) t.toEqHashTable()->set(fx(k), TrueValue);
        EXPECT_EQ(keyValues(t.toEqHashTable()), c.keys);
    }
}

TEST(HashTable, EqGrowthPoints)
{
    EqHashTable* t = makeEqHashTable().toEqHashTable();
    // Fills the table to exactly one entry per bucket, which must not yet make it grow.
    for (int i = 0; i < 389; ++i) t->set(fx(i), fx(i));
    EXPECT_EQ(t->map().bucketCount(), 389u);
    t->set(fx(0), fx(-1));  // an existing key at count 389 still grows
    EXPECT_EQ(t->map().bucketCount(), 769u);
    EXPECT_EQ(t->size(), 389u);
    EXPECT_EQ(t->ref(fx(0), FalseValue), fx(-1));
    // A fresh box has its own identity, so getting it back proves that ref returned the very
    // default it was given.
    Object fallback = makeBox(FalseValue);
    EXPECT_EQ(t->ref(fx(100000), fallback), fallback);
    t->clear();
    EXPECT_EQ(t->size(), 0u);
    EXPECT_EQ(t->map().bucketCount(), 769u);  // never shrinks
    EXPECT_EQ(t->keys().toVector()->length(), 0u);
}

TEST(HashTable, EqOperations)
{
    EqHashTable* t = makeEqHashTable().toEqHashTable();
    // Same text but two objects: an eq table must treat s2 as absent, and deleting it must leave
    // the entry for s1 alone.
    Object s1 = makeStringFilled(1, 'a'), s2 = makeStringFilled(1, 'a');
    t->set(s1, fx(1));
    EXPECT_TRUE(t->contains(s1));
    EXPECT_FALSE(t->contains(s2));
    t->deleteKey(s2);
    EXPECT_EQ(t->size(), 1u);
    t->deleteKey(s1);
    EXPECT_EQ(t->size(), 0u);
    EXPECT_EQ(t->hashFunction(), FalseValue);
    // The very eq? procedure that programs see, every time.
    makeBuiltinProcedures();
    Object e1 = t->equivalenceFunction(), e2 = t->equivalenceFunction();
    EXPECT_EQ(e1, e2);
    // Position 423 holds eq? in both arrays, so the procedure and the C++ function behind it can
    // be checked together.
    EXPECT_EQ(e1, builtinProcedures[423]);
    EXPECT_EQ(e1.toSubr()->function, builtinFunctionTable[423]);
    EXPECT_TRUE(t->isMutable());
}

TEST(HashTable, Copies)
{
    Object cell = makeEqHashTable();
    EqHashTable* t = cell.toEqHashTable();
    for (int64_t k : {0, 389, 97, 5}) t->set(fx(k), fx(k * 2));
    Object frozen = t->copy(false);
    ASSERT_TRUE(frozen.isEqHashTable());
    EXPECT_FALSE(frozen.toEqHashTable()->isMutable());
    EXPECT_EQ(keyValues(frozen.toEqHashTable()), keyValues(t));
    // Mutability belongs to each copy, so a frozen table can still produce a mutable one.
    Object thawed = frozen.toEqHashTable()->copy(true);
    EXPECT_TRUE(thawed.toEqHashTable()->isMutable());
    thawed.toEqHashTable()->set(fx(7), TrueValue);
    EXPECT_FALSE(t->contains(fx(7)));  // copies are independent
    EXPECT_EQ(frozen.toEqHashTable()->ref(fx(97), FalseValue), fx(194));
}

TEST(HashTable, GenericThroughProcedures)
{
    Object hash = makeSubr(fixnumHash), same = makeSubr(fixnumEqual);
    Object cell = makeGenericHashTable(testVM(), hash, same);
    GenericHashTable* t = cell.toGenericHashTable();
    EXPECT_EQ(t->map().bucketCount(), 193u);
    for (int i = 0; i < 193; ++i) t->set(fx(i), fx(i));
    EXPECT_EQ(t->map().bucketCount(), 193u);
    // The table holds 193 entries in 193 buckets here, so this set is the one that moves it to 389
    // buckets. Key 150, looked up next, must survive the rehash.
    t->set(fx(193), fx(193));
    EXPECT_EQ(t->map().bucketCount(), 389u);
    EXPECT_EQ(t->ref(fx(150), FalseValue), fx(150));
    t->deleteKey(fx(150));
    EXPECT_FALSE(t->contains(fx(150)));
    EXPECT_EQ(t->hashFunction(), hash);
    EXPECT_EQ(t->equivalenceFunction(), same);

    GenericHashTable* chain = makeGenericHashTable(testVM(), makeSubr(allOnesHash), same).toGenericHashTable();
    // With all hashes equal, the equivalence procedure alone has to tell the five keys apart.
    for (int i = 0; i < 5; ++i) chain->set(fx(i), fx(i));
    EXPECT_EQ(chain->size(), 5u);
    EXPECT_EQ(chain->ref(fx(3), FalseValue), fx(3));
    // Every key in bucket 4294967295 % 193 = 107, newest first.
    EXPECT_EQ(keyValues(chain), (std::vector<int64_t>{4, 3, 2, 1, 0}));
}

TEST(HashTable, EqvCopyIsEqv)
{
    makeBuiltinProcedures();
    Object cell = makeEqvHashTable(testVM());
    EqvHashTable* t = cell.toEqvHashTable();
    EXPECT_EQ(t->hashFunction(), FalseValue);
    EXPECT_EQ(t->equivalenceFunction(), builtinProcedures[422]);
    EXPECT_EQ(t->equivalenceFunction().toSubr()->function, builtinFunctionTable[422]);
    // The lookup in the copy uses another flonum object with the same value, so it succeeds only
    // if keys are compared by value.
    t->set(makeFlonum(2.5), fx(1));
    Object copy = t->copy(false);
    ASSERT_TRUE(copy.isEqvHashTable());
    EqvHashTable* c = copy.toEqvHashTable();
    EXPECT_EQ(c->hashFunction(), FalseValue);
    EXPECT_EQ(c->equivalenceFunction(), builtinProcedures[422]);
    EXPECT_FALSE(c->isMutable());
    EXPECT_EQ(c->ref(makeFlonum(2.5), FalseValue), fx(1));
}

TEST(HashTable, SurvivesForcedCollection)
{
    Object cell = makeEqHashTable();
    // There are only 26 different texts but 10000 string objects, so an eq table must keep 10000
    // entries.
    for (int i = 0; i < 10000; ++i) cell.toEqHashTable()->set(makeStringFilled(3, 'a' + i % 26), makeBox(fx(i)));
    GC_gcollect();
    GC_gcollect();
    EqHashTable* t = cell.toEqHashTable();
    EXPECT_EQ(t->size(), 10000u);
    Vector* keys = t->keys().toVector();
    int64_t sum = 0;
    for (size_t i = 0; i < keys->length(); ++i) {
        Object k = keys->ref(i);
        ASSERT_TRUE(k.isString());
        EXPECT_EQ(k.toString()->length(), 3u);
        sum += t->ref(k, FalseValue).toBox()->value.toFixnum();
    }
    // The boxes hold 0 to 9999, whose sum is 9999 * 10000 / 2 = 49995000. A lost or damaged value
    // would normally change it.
    EXPECT_EQ(sum, 9999LL * 10000 / 2);
}
