// The hashtable builtins over eq tables, and the hash functions.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <vector>

#include "builtins/data/HashTable.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "io/Codec.h"
#include "io/PortMakers.h"
#include "numeric/Arithmetic.h"
#include "numeric/Number.h"
#include "numeric/NumberText.h"

namespace scheme {
namespace {

class HashTableBuiltins : public ::testing::Test {
protected:
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);

    // Passes the arguments straight to the builtin. The count n is what tells it which optional
    // arguments were given, and at most eight fit.
    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    static Object fx(int64_t n) { return Object::makeFixnum(n); }
    static Object str(const char* s) { return makeStringFromCString(s); }
};

TEST_F(HashTableBuiltins, WorkedHashValues)
{
    Object cyclic = makeList2(fx(1), fx(2));
    // Closes the list into a cycle, so hashing it must stop by some limit rather than at the end
    // of the list.
    cyclic.cdr().toPair()->cdr = cyclic;
    // String hashes multiply by 31 and add the next character: "abc" is (97 * 31 + 98) * 31 + 99 =
    // 96354. The case-insensitive hash of "abc" equals the plain hash of "ABC". A fixnum gives 4n
    // + 1, so 7 gives 29. A vector starts from 1 and applies the same step to its elements: 1 and
    // 2 hash to 5 and 9, so (31 + 5) * 31 + 9 = 1125.
    const struct {
        BuiltinFunction f;
        Object arg;
        int64_t expected;
    } cases[] = {
        {stringHashEx, str("abc"), 96354},
        {stringHashEx, str(""), 0},
        {stringCiHashEx, str("abc"), 64578},
        {stringHashEx, str("ABC"), 64578},
        {equalHashEx, fx(7), 29},
        {equalHashEx, cons(fx(1), fx(2)), 572},
        {equalHashEx, makeVectorFromList(makeList2(fx(1), fx(2))), 1125},
        {equalHashEx, makeVectorFromList(EmptyList), 1},
        {equalHashEx, makeList3(fx(1), fx(2), fx(3)), 1552451},
        {equalHashEx, str("abc"), 96354},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.f, {c.arg}), fx(c.expected)) << c.expected;

    // Equal data hash alike, whatever the objects: numbers by value, cyclic
    // data in bounded time.
    EXPECT_EQ(call(equalHashEx, {makeFlonum(1.5)}), call(equalHashEx, {makeFlonum(1.5)}));
    EXPECT_EQ(call(eqvHashEx, {makeFlonum(1.5)}), call(eqvHashEx, {makeFlonum(1.5)}));
    EXPECT_EQ(call(equalHashEx, {makeList1(str("x"))}), call(equalHashEx, {makeList1(str("x"))}));
    EXPECT_TRUE(call(equalHashEx, {cyclic}).isFixnum());
    // The two byte sequences are the small and capital forms of one accented letter, so case must
    // also be ignored outside ASCII.
    EXPECT_EQ(call(stringCiHashEx, {str("\xc3\xa9")}), call(stringCiHashEx, {str("\xc3\x89")}));
    EXPECT_EQ(call(symbolHashEx, {internLiteral("a")}), call(symbolHashEx, {internLiteral("a")}));
}

TEST_F(HashTableBuiltins, EqTableOperations)
{
    Object t = call(makeEqHashtableEx, {fx(100)});
    call(hashtableSetBangEx, {t, fx(0), str("zero")});
    call(hashtableSetBangEx, {t, fx(389), str("other")});
    EXPECT_EQ(call(hashtableSizeEx, {t}), fx(2));
    // Without a default argument a missing key gives FalseValue; the next line passes 9 and gets
    // it back.
    EXPECT_EQ(call(hashtableRefEx, {t, fx(5)}), FalseValue);
    EXPECT_EQ(call(hashtableRefEx, {t, fx(5), fx(9)}), fx(9));
    EXPECT_EQ(call(hashtableContainsPEx, {t, fx(389)}), TrueValue);
    Object keys = call(hashtableKeysEx, {t});
    ASSERT_EQ(keys.toVector()->length(), 2u);
    EXPECT_EQ(keys.toVector()->ref(0), fx(389));  // same bucket, newest first

    // With no second argument the copy is immutable.
    Object frozen = call(hashtableCopyEx, {t});
    EXPECT_EQ(call(hashtableMutablePEx, {frozen}), FalseValue);
    // The flag is an ordinary Scheme truth value, so 0 counts as true and the copy is mutable. The
    // eq copy on the next line is mutable although its source is frozen.
    EXPECT_EQ(call(hashtableMutablePEx, {call(hashtableCopyEx, {t, fx(0)})}), TrueValue);
    EXPECT_EQ(call(hashtableMutablePEx, {call(eqHashtableCopyEx, {frozen})}), TrueValue);
    EXPECT_EQ(call(hashtableHashFunctionEx, {t}), FalseValue);
    EXPECT_TRUE(call(hashtableEquivalenceFunctionEx, {t}).isSubr());

    // From here failing calls add a condition and return UnspecifiedValue. The indexes used below
    // follow the order of these calls, so inserting a failing call shifts all later ones.
    ConditionRecording recording;
    EXPECT_EQ(call(hashtableSetBangEx, {frozen, fx(1), fx(2)}), UnspecifiedValue);
    EXPECT_EQ(call(hashtableDeleteBangEx, {frozen, fx(0)}), UnspecifiedValue);
    EXPECT_EQ(call(hashtableClearBangEx, {frozen}), UnspecifiedValue);
    EXPECT_EQ(call(hashtableSetBangEx, {fx(5), fx(1), fx(2)}), UnspecifiedValue);
    // The hash function was left out, so 1 stands where a procedure is required. The argument is
    // rejected for its type before anything is hashed.
    EXPECT_EQ(call(makeHashtableEx, {fx(1), makeSubr(eqPEx)}), UnspecifiedValue);
    // A size is a non-negative exact integer.
    EXPECT_EQ(call(makeEqHashtableEx, {internLiteral("anything")}), UnspecifiedValue);
    EXPECT_EQ(call(makeEqvHashtableEx, {fx(-1)}), UnspecifiedValue);
    // 2.0 is integer-valued but inexact, so it is refused as a size.
    EXPECT_EQ(call(makeHashtableEx, {makeSubr(eqvHashEx), makeSubr(eqvPEx), makeFlonum(2.0)}), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 8u);
    EXPECT_EQ(recording.conditions[5].who, "make-eq-hashtable");
    EXPECT_EQ(recording.conditions[5].message, "non-negative exact integer required, but got anything");
    EXPECT_EQ(recording.conditions[6].who, "make-eqv-hashtable");
    EXPECT_EQ(recording.conditions[6].message, "non-negative exact integer required, but got -1");
    EXPECT_EQ(recording.conditions[7].who, "make-hashtable");
    EXPECT_EQ(recording.conditions[7].message, "non-negative exact integer required, but got 2.0");
    // Sizes at both extremes are accepted: a bignum of 2^40 and zero.
    EXPECT_TRUE(call(makeEqvHashtableEx, {makeIntegerFromInt64(int64_t(1) << 40)}).isEqvHashTable());
    EXPECT_TRUE(call(makeHashtableEx, {makeSubr(eqvHashEx), makeSubr(eqvPEx), fx(0)}).isGenericHashTable());
    // Names and messages are compared exactly. The set operation reports itself as hash-table-set!
    // while its message says hashtable-set!, so the two spellings must not be unified without
    // changing these checks.
    EXPECT_EQ(recording.conditions[0].whoObject, internLiteral("hash-table-set!"));
    EXPECT_TRUE(recording.conditions[0].messageObject.toString()->data() ==
                CodePointString::fromCString("can't hashtable-set! to immutable hashtable."));
    EXPECT_EQ(recording.conditions[1].whoObject, internLiteral("hashtable-delete!"));
    EXPECT_TRUE(recording.conditions[1].messageObject.toString()->data() ==
                CodePointString::fromCString("can't delete an immutable hashtable."));
    EXPECT_EQ(recording.conditions[2].message, "can't clear an immutable hashtable.");
    EXPECT_EQ(recording.conditions[3].who, "hash-table-set!");
    EXPECT_EQ(recording.conditions[3].message, "hashtable required, but got 5");
    EXPECT_EQ(recording.conditions[4].who, "make-hashtable");
    EXPECT_EQ(recording.conditions[4].message, "procedure required, but got 1");
    // The refused set, delete and clear must have left both entries in place.
    EXPECT_EQ(call(hashtableSizeEx, {frozen}), fx(2));

    call(hashtableDeleteBangEx, {t, fx(0)});
    EXPECT_EQ(call(hashtableSizeEx, {t}), fx(1));
    call(hashtableClearBangEx, {t});
    EXPECT_EQ(call(hashtableSizeEx, {t}), fx(0));
    EXPECT_EQ(call(hashtablePEx, {t}), TrueValue);
    EXPECT_EQ(call(hashtablePEx, {fx(1)}), FalseValue);
}

TEST_F(HashTableBuiltins, EqvTableFindsNumbersByValue)
{
    Object t = call(makeEqvHashtableEx, {});
    call(hashtableSetBangEx, {t, makeFlonum(1.5), fx(1)});
    EXPECT_EQ(call(hashtableRefEx, {t, makeFlonum(1.5)}), fx(1));
    // No entry was made for negative zero, so the default comes back.
    EXPECT_EQ(call(hashtableRefEx, {t, makeFlonum(-0.0)}), FalseValue);
    // Past the first growth (193 buckets) every entry is still there.
    for (int i = 0; i < 500; i++) call(hashtableSetBangEx, {t, makeFlonum(i + 0.25), fx(i)});
    // The 500 new keys all end in .25, so none replaces the 1.5 stored earlier: 500 + 1 = 501.
    EXPECT_EQ(call(hashtableSizeEx, {t}), fx(501));
    for (int i = 0; i < 500; i++) ASSERT_EQ(call(hashtableRefEx, {t, makeFlonum(i + 0.25)}), fx(i));
    EXPECT_EQ(call(hashtableHashFunctionEx, {t}), FalseValue);
    Object copy = call(hashtableCopyEx, {t, TrueValue});
    // The copy must still be an eqv table, so that it finds 1.5 through a different flonum object
    // below.
    EXPECT_TRUE(copy.isEqvHashTable());
    EXPECT_EQ(call(hashtableHashFunctionEx, {copy}), FalseValue);
    EXPECT_EQ(call(hashtableRefEx, {copy, makeFlonum(1.5)}), fx(1));
}

// Hash procedures' results count by value: a fresh bignum per call (its
// word differs each time) finds the entry; anything but a non-negative exact
// integer is refused.
Object bignumHash(VM*, int, Object* argv) { return numberAdd(argv[0], makeIntegerFromInt64(int64_t(1) << 40)); }
Object negativeHash(VM*, int, Object*) { return Object::makeFixnum(-1); }
// The value is a whole number but inexact, which is enough for it to be refused.
Object flonumHash(VM*, int, Object*) { return makeFlonum(1.0); }
// Numeric equality, so two number objects with the same value are one key.
Object sameNumber(VM*, int, Object* argv) { return makeBoolean(numberEqual(argv[0], argv[1])); }

TEST_F(HashTableBuiltins, HashResultsCountByValue)
{
    Object t = call(makeHashtableEx, {makeSubr(bignumHash), makeSubr(sameNumber)});
    // Key i hashes to 2^40 + i. With 300 entries the table passes its first 193 buckets, so growth
    // also has to cope with bignum hashes.
    for (int i = 0; i < 300; i++) call(hashtableSetBangEx, {t, fx(i), fx(i * 2)});
    EXPECT_EQ(call(hashtableSizeEx, {t}), fx(300));
    for (int i = 0; i < 300; i++) ASSERT_EQ(call(hashtableRefEx, {t, fx(i)}), fx(i * 2)) << i;

    for (BuiltinFunction bad : {negativeHash, flonumHash}) {
        // A new recording in each round makes conditions[0] belong to the function under test in
        // that round.
        ConditionRecording recording;
        Object u = call(makeHashtableEx, {makeSubr(bad), makeSubr(sameNumber)});
        call(hashtableSetBangEx, {u, fx(1), fx(2)});
        // Only the first condition matters. The set continues after a recorded error, so further
        // ones are allowed.
        ASSERT_GE(recording.conditions.size(), 1u);
        EXPECT_EQ(recording.conditions[0].type, "&assertion");
        EXPECT_EQ(recording.conditions[0].message, "hash function must return a non-negative exact integer");
    }
    // The system's hash functions give non-negative fixnums only.
    for (Object o : {str("zz"), fx(-7), makeFlonum(-1.25), internLiteral("a"), makeList2(str("a"), fx(3))}) {
        // The arguments include a negative fixnum and a negative flonum, whose sign must not carry
        // over into the hash.
        for (BuiltinFunction f : {equalHashEx, eqvHashEx}) {
            const Object h = call(f, {o});
            ASSERT_TRUE(h.isFixnum());
            EXPECT_GE(h.toFixnum(), 0);
        }
    }
}

// An exact integer's eqv-hash is the hash of its decimal text (string-hash
// of the same characters), whatever way it is computed.
TEST_F(HashTableBuiltins, FixnumEqvHashIsTheHashOfItsText)
{
    // The two ends of the range differ in magnitude: the minimum is -536870912 and the maximum
    // 536870911, so negating the minimum leaves the fixnum range.
    std::vector<int64_t> values = {Object::FixnumMax, Object::FixnumMin, Object::FixnumMax - 1, Object::FixnumMin + 1};
    for (int64_t i = -1100; i <= 1100; i++) values.push_back(i);
    // Values next to a power of ten are where the number of digits changes, for example 999, 1000
    // and 1001. Negative ones add the minus sign to the text.
    for (int64_t p = 10; p <= Object::FixnumMax; p *= 10) {
        for (int64_t v : {p - 1, p, p + 1, -p - 1, -p, -p + 1, 7 * p + 3}) values.push_back(v);
    }
    // The mask leaves 0x1e3779b9, which is below 2^29. Its exclusive-or with a non-negative fixnum
    // is therefore a non-negative fixnum too.
    const int64_t textMark = 0x9e3779b9 & 0x1fffffff;
    for (int64_t v : values) {
        // Needed for the 7 * p + 3 values: at p = 100000000 that is 700000003, beyond the fixnum
        // range.
        if (!Object::fitsFixnum(v)) continue;
        const Object text = numberToString(fx(v), 10);
        // Builds the expected hash the long way, through the number's text. An implementation that
        // works from the digits alone must give the same result.
        const int64_t expected = call(stringHashEx, {text}).toFixnum() ^ textMark;
        ASSERT_EQ(call(eqvHashEx, {fx(v)}), fx(expected)) << v;
    }
}

// eqv-hash and equal-hash agree with eqv? and equal?: each pair below is
// equivalent, so its hashes are equal.
TEST_F(HashTableBuiltins, HashesAgreeWithTheirEquivalences)
{
    const auto complexOf = [](Object re, Object im) { return makeComplexNumber(re, im); };
    const struct {
        const char* name;
        Object a, b;
    } eqvPairs[] = {
        {"mixed-exactness complex", complexOf(fx(1), makeFlonum(2.0)), complexOf(makeFlonum(1.0), makeFlonum(2.0))},
        {"complex with zero parts", complexOf(fx(0), makeFlonum(2.0)), complexOf(makeFlonum(-0.0), makeFlonum(2.0))},
        {"utf-16 codecs of either byte order", wrapCodec(new UTF16Codec(1)), wrapCodec(new UTF16Codec(2))},
        {"bignums", makeIntegerFromInt64(int64_t(1) << 40), makeIntegerFromInt64(int64_t(1) << 40)},
        {"flonums", makeFlonum(0.1), makeFlonum(0.1)},
    };
    for (const auto& p : eqvPairs) {
        SCOPED_TRACE(p.name);
        // Checked first, because equal hashes are only required of objects that really are
        // equivalent.
        ASSERT_EQ(call(eqvPEx, {p.a, p.b}), TrueValue);
        EXPECT_EQ(call(eqvHashEx, {p.a}), call(eqvHashEx, {p.b}));
        // Objects that are eqv? are also equal?, so this hash has to agree for the same pairs.
        EXPECT_EQ(call(equalHashEx, {p.a}), call(equalHashEx, {p.b}));
    }
    // A builtin at two table positions is equal? to itself at the other.
    const int first = builtinPosition("make-bytevector");
    Object a = builtinProcedures[first];
    Object b = a;
    // Looks for a later position with the same C++ function and keeps the last one found. If there
    // is none, b stays equal to a and the assertion below stops the test.
    for (int i = first + 1; i < BuiltinCount; i++) {
        if (builtinFunctionTable[i] == builtinFunctionTable[first]) b = builtinProcedures[i];
    }
    ASSERT_NE(a, b);
    ASSERT_EQ(call(equalPEx, {a, b}), TrueValue);
    // The two are different objects, so a hash based on the object's address would not agree with
    // equal? here.
    EXPECT_EQ(call(equalHashEx, {a}), call(equalHashEx, {b}));
}

}  // namespace
}  // namespace scheme
