// The hashtable builtins and the hash functions.
//
// Hash values are unsigned 32-bit and wrap; a builtin returns the low 29
// bits of a hash h, a non-negative fixnum (a hash function must return a
// non-negative exact integer).
//
// The hash functions agree with their equivalences: equal-hash with equal?
// (numbers by value, strings and bytevectors by content, regexps by their
// pattern), eqv-hash with eqv? (numbers by value), string-ci-hash with
// case-insensitive string comparison. equal-hash visits at most
// EqualHashBudget nodes in a fixed order, so it ends on cyclic data and
// still gives equal structures equal hashes (their unfoldings agree).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/data/EqHashTable.h"
#include "builtins/data/GenericHashTable.h"
#include "builtins/data/HashTable.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "io/Codec.h"
#include "numeric/Arithmetic.h"
#include "numeric/Number.h"
#include "numeric/NumberText.h"

namespace scheme {

namespace {

constexpr int EqualHashBudget = 256;

// Hash values are non-negative exact integers, as every hash function's
// must be: the low 29 bits of h.
Object hashFixnum(uint32_t h) { return Object::makeFixnum(h & 0x1fffffffu); }

uint32_t stringHash(const CodePointString& s)
{
    uint32_t h = 0;
    for (CodePoint c : s) h = h * 31 + (static_cast<uint32_t>(c) & 255);
    return h;
}

// Simple upper-case folding over the alphabets with one-to-one case pairs
// (ASCII, Latin-1, Greek, Cyrillic): enough that strings equal up to case
// hash alike in those scripts, and characters outside them hash as
// themselves.
CodePoint foldCase(CodePoint c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

uint32_t stringCiHash(const CodePointString& s)
{
    uint32_t h = 0;
    for (CodePoint c : s) h = h * 31 + (static_cast<uint32_t>(foldCase(c)) & 255);
    return h;
}

uint32_t textHash(const std::string& text)
{
    uint32_t h = 0;
    for (unsigned char c : text) h = h * 31 + c;
    return h;
}

// Numbers hash as eqv? compares them. Exact numbers by the text of their
// value (canonical, so equal values have equal text); flonums by their bits;
// a complex number by its parts, each by its numeric value, because eqv?
// compares a part that is not a flonum by value (1+2.0i and 1.0+2.0i are
// eqv). A finite flonum part hashes as its exact value, so 0, 0.0 and -0.0
// agree.
// textHash of a fixnum's decimal text, without making the text: the text
// hash is the sum of each character times 31 to the power of the number of
// characters after it, so the digits are taken from the right, two at a
// time.
struct DigitPairHashes {
    uint32_t of[100];  // textHash of the two digits of 0 .. 99
    constexpr DigitPairHashes() : of()
    {
        for (uint32_t r = 0; r < 100; r++) of[r] = ('0' + r / 10) * 31 + ('0' + r % 10);
    }
};
constexpr DigitPairHashes digitPairHashes;

uint32_t fixnumTextHash(int64_t v)
{
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    uint32_t h = 0;
    uint32_t power = 1;
    while (magnitude >= 100) {
        h += digitPairHashes.of[magnitude % 100] * power;
        power *= 31 * 31;
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        h += digitPairHashes.of[magnitude] * power;
        power *= 31 * 31;
    } else {
        h += static_cast<uint32_t>('0' + magnitude) * power;
        power *= 31;
    }
    if (v < 0) h += static_cast<uint32_t>('-') * power;
    return h;
}

uint32_t exactHash(Object n)
{
    if (n.isFixnum()) return fixnumTextHash(n.toFixnum()) ^ 0x9e3779b9u;
    return textHash(numberToText(n, 10)) ^ 0x9e3779b9u;
}

uint32_t flonumBitsHash(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<uint32_t>(bits ^ (bits >> 32)) * 0x9e3779b1u;
}

uint32_t complexPartHash(Object part)
{
    if (!part.isFlonum()) return exactHash(part);
    const double d = flonumValue(part);
    if (std::isnan(d)) return 0x7ff80000u;
    if (std::isinf(d)) return d > 0 ? 0x7ff00000u : 0xfff00000u;
    return exactHash(numberToExact(part));
}

uint32_t numberHash(Object n)
{
    if (n.isFlonum()) return flonumBitsHash(flonumValue(n));
    if (n.isComplexNumber()) return complexPartHash(complexReal(n)) * 31 + complexPartHash(complexImag(n));
    return exactHash(n);
}

// Codecs are eqv? by their kind (Object::eqv).
uint32_t codecHash(Object codec) { return 0xc0dec000u + static_cast<uint32_t>(codec.toCodec()->getCodecKind()); }

uint32_t equalHash(Object o, int& budget)
{
    if (--budget < 0) return 0;
    if (!o.isPointer()) return static_cast<uint32_t>(o.raw());
    if (o.isPair()) {
        const uint32_t a = equalHash(o.car(), budget);
        return a + 63 * equalHash(o.cdr(), budget);
    }
    if (o.isVector()) {
        uint32_t h = 1;
        Vector* v = o.toVector();
        for (size_t i = 0; i < v->length() && budget > 0; i++) h = h * 31 + equalHash(v->ref(i), budget);
        return h;
    }
    if (o.isString()) return stringHash(o.toString()->data());
    if (o.isSymbol()) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o.heapPayload()));
    if (o.isNumber()) return numberHash(o);
    if (o.isByteVector()) {
        uint32_t h = 7;
        ByteVector* b = o.toByteVector();
        for (size_t i = 0; i < b->length(); i++) h = h * 31 + b->u8Ref(i);
        return h;
    }
    if (o.isRegexp()) {
        const CodePointString* pattern = regexpPatternText(o);
        if (pattern) return stringHash(*pattern) ^ 0x5bd1e995u;
    }
    // equal? compares builtins by their function (a builtin at two table
    // positions is one procedure).
    if (o.isSubr()) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o.toSubr()->function) >> 4);
    if (o.isCodec()) return codecHash(o);
    return static_cast<uint32_t>(o.raw());
}

bool isHashTable(Object o) { return o.isEqHashTable() || o.isEqvHashTable() || o.isGenericHashTable(); }

bool checkHashTable(VM* vm, const char* who, Object o) { return checkType(vm, who, "hashtable", o, isHashTable(o)); }

// The one-argument inspectors: count, then a hashtable, then the answer.
template <class F>
Object inspectTable(VM* vm, const char* who, int argc, Object* argv, F answer)
{
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkHashTable(vm, who, argv[0]));
    return answer(toHashTable(argv[0]));
}

}  // namespace

// Exposed for the generic tables' own use and for tests.
uint32_t equalHashValue(Object o)
{
    int budget = EqualHashBudget;
    return equalHash(o, budget);
}

uint32_t stringHashValue(Object s) { return stringHash(s.toString()->data()); }

uint32_t symbolHashValue(Object s) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s.heapPayload())); }

uint32_t eqvHashValue(Object o)
{
    if (o.isNumber()) return numberHash(o);
    if (o.isCodec()) return codecHash(o);
    return static_cast<uint32_t>(o.raw());
}

namespace {

// The optional initial capacity of the three makers: a non-negative exact
// integer, then taken only as a hint (tables grow as they fill).
bool checkSizeArgument(VM* vm, const char* who, int argc, Object* argv, int index)
{
    if (argc <= index) return true;
    const Object k = argv[index];
    const bool ok = (k.isFixnum() && k.toFixnum() >= 0) || (k.isBignum() && !numberIsNegative(k));
    return checkType(vm, who, "non-negative exact integer", k, ok);
}

}  // namespace

Object makeEqHashtableEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-eq-hashtable";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 0, 1));
    KELP_CHECK(checkSizeArgument(vm, who, argc, argv, 0));
    return makeEqHashTable();
}

Object makeEqvHashtableEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-eqv-hashtable";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 0, 1));
    KELP_CHECK(checkSizeArgument(vm, who, argc, argv, 0));
    return makeEqvHashTable(vm);
}

Object makeHashtableEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-hashtable";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 2, 3));
    KELP_CHECK(checkProcedure(vm, who, argv[0]));
    KELP_CHECK(checkProcedure(vm, who, argv[1]));
    KELP_CHECK(checkSizeArgument(vm, who, argc, argv, 2));
    return makeGenericHashTable(vm, argv[0], argv[1]);
}

Object hashtablePEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "hashtable?", argc, 1));
    return makeBoolean(isHashTable(argv[0]));
}

Object hashtableSizeEx(VM* vm, int argc, Object* argv)
{
    return inspectTable(vm, "hashtable-size", argc, argv, [](HashTable* t) { return Object::makeFixnum(t->size()); });
}

Object hashtableRefEx(VM* vm, int argc, Object* argv)
{
    const char* who = "hashtable-ref";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 2, 3));
    KELP_CHECK(checkHashTable(vm, who, argv[0]));
    return toHashTable(argv[0])->ref(argv[1], argc == 3 ? argv[2] : FalseValue);
}

Object hashtableSetBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "hash-table-set!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 3));
    KELP_CHECK(checkHashTable(vm, who, argv[0]));
    HashTable* table = toHashTable(argv[0]);
    if (!table->isMutable()) {
        return raiseAssertionViolation(vm, internLiteral("hash-table-set!"),
                                       makeStringFromCString("can't hashtable-set! to immutable hashtable."),
                                       makeList1(argv[0]));
    }
    table->set(argv[1], argv[2]);
    return UnspecifiedValue;
}

Object hashtableDeleteBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "hashtable-delete!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkHashTable(vm, who, argv[0]));
    HashTable* table = toHashTable(argv[0]);
    if (!table->isMutable()) {
        return raiseAssertionViolation(vm, internLiteral("hashtable-delete!"),
                                       makeStringFromCString("can't delete an immutable hashtable."),
                                       makeList1(argv[0]));
    }
    table->deleteKey(argv[1]);
    return UnspecifiedValue;
}

Object hashtableContainsPEx(VM* vm, int argc, Object* argv)
{
    const char* who = "hashtable-contains?";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkHashTable(vm, who, argv[0]));
    return makeBoolean(toHashTable(argv[0])->contains(argv[1]));
}

Object hashtableCopyEx(VM* vm, int argc, Object* argv)
{
    const char* who = "hashtable-copy";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    KELP_CHECK(checkHashTable(vm, who, argv[0]));
    return toHashTable(argv[0])->copy(argc == 2 && argv[1] != FalseValue);
}

Object eqHashtableCopyEx(VM* vm, int argc, Object* argv)
{
    const char* who = "eq-hashtable-copy";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkHashTable(vm, who, argv[0]));
    return toHashTable(argv[0])->copy(true);
}

Object hashtableClearBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "hashtable-clear!";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    KELP_CHECK(checkHashTable(vm, who, argv[0]));
    HashTable* table = toHashTable(argv[0]);
    if (!table->isMutable()) {
        return raiseAssertionViolation(vm, who, "can't clear an immutable hashtable.", makeList1(argv[0]));
    }
    table->clear();
    return UnspecifiedValue;
}

Object hashtableKeysEx(VM* vm, int argc, Object* argv)
{
    return inspectTable(vm, "hash-table-keys", argc, argv, [](HashTable* t) { return t->keys(); });
}

Object hashtableMutablePEx(VM* vm, int argc, Object* argv)
{
    return inspectTable(vm, "hashtable-mutable?", argc, argv, [](HashTable* t) { return makeBoolean(t->isMutable()); });
}

Object hashtableHashFunctionEx(VM* vm, int argc, Object* argv)
{
    return inspectTable(vm, "hashtable-hash-function", argc, argv, [](HashTable* t) { return t->hashFunction(); });
}

Object hashtableEquivalenceFunctionEx(VM* vm, int argc, Object* argv)
{
    return inspectTable(vm, "hashtable-equivalence-function", argc, argv, [](HashTable* t) { return t->equivalenceFunction(); });
}

Object equalHashEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "equal-hash", argc, 1));
    return hashFixnum(equalHashValue(argv[0]));
}

Object eqvHashEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "eqv-hash", argc, 1));
    return hashFixnum(eqvHashValue(argv[0]));
}

Object stringHashEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string-hash";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    return hashFixnum(stringHashValue(argv[0]));
}

// string-ci=? compares full case foldings (the base library's
// string-foldcase, which can change a string's length: ß folds to "ss"), so
// the hash is taken over that folding when the library is there (the
// system's own, kept at boot, not whatever the global holds later); before
// it is loaded the simple per-character folding stands in.
Object stringCiHashEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string-ci-hash";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    const Object foldcase = vm->systemStringFoldcase;
    if (foldcase.isProcedure()) {
        const Object folded = vm->callWith1(foldcase, argv[0]);
        if (folded.isString()) return hashFixnum(stringHash(folded.toString()->data()));
    }
    return hashFixnum(stringCiHash(argv[0].toString()->data()));
}

Object symbolHashEx(VM* vm, int argc, Object* argv)
{
    const char* who = "symbol-hash";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkSymbol(vm, who, argv[0]));
    return hashFixnum(symbolHashValue(argv[0]));
}

}  // namespace scheme
