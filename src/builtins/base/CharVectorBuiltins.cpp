// Character builtins and the native vector builtins.
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"

namespace scheme {

namespace {

// Converts between characters, integers and digits, orders characters, and builds, lists and fills
// vectors. Builtins take an argument count and an argument array, and check count and types before
// they convert a value. The four ordering builtins differ only in the comparison they hand to
// charOrder, while char=? has a loop of its own. No state is kept between calls, and only
// vector-fill! changes an object it was given.
bool isScalarValue(int64_t c) { return (c >= 0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0x10FFFF); }

// The ordering walk: both members of each consecutive pair are checked, then
// compared; the first pair out of order answers #f without looking further.
template <class Ordered>
Object charOrder(VM* vm, const char* who, int argc, Object* argv, Ordered ordered)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 2));
    for (int i = 0; i + 1 < argc; i++) {
        // (char<? #\b #\a 5) answers #f at the first pair and 5 is never checked; (char<? #\a #\b
        // 5) gets past the first pair and fails the check on 5.
        KELP_CHECK(checkChar(vm, who, argv[i]));
        KELP_CHECK(checkChar(vm, who, argv[i + 1]));
        if (!ordered(argv[i].toChar(), argv[i + 1].toChar())) return FalseValue;
    }
    return TrueValue;
}

}  // namespace

Object charToIntegerEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "char->integer", argc, 1));
    KELP_CHECK(checkChar(vm, "char->integer", argv[0]));
    return Object::makeFixnum(argv[0].toChar());
}

Object integerToCharEx(VM* vm, int argc, Object* argv)
{
    const char* who = "integer->char";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkFixnum(vm, who, argv[0]));
    const int64_t c = argv[0].toFixnum();
    // The test runs on the full 64-bit value, before the cast to CodePoint could cut it down. The
    // surrogates 0xD800 to 0xDFFF are refused as well as negative values and those above 0x10FFFF.
    if (!isScalarValue(c)) return raiseAssertionViolation(vm, who, "code point out of range", makeList1(argv[0]));
    return Object::makeChar(static_cast<CodePoint>(c));
}

Object digitToIntegerEx(VM* vm, int argc, Object* argv)
{
    const char* who = "digit->integer";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkChar(vm, who, argv[0]));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    const int64_t c = argv[0].toChar();
    const int64_t radix = argv[1].toFixnum();
    // From here on c - '0' cannot be negative, so the comparisons with radix below need no lower
    // bound.
    if (c < '0') return FalseValue;
    if (radix > 10) {
        if (c <= '9') return Object::makeFixnum(c - '0');
        // At radix 16, 'F' is 70 and gives 15. 'f' is 102, so it fails here with 47 and gives 102
        // - 87 = 15 on the next line; 'g' would be 16 and ends as #f.
        if (c >= 'A' && c - 55 < radix) return Object::makeFixnum(c - 55);
        if (c >= 'a' && c - 87 < radix) return Object::makeFixnum(c - 87);
        return FalseValue;
    }
    return c - '0' < radix ? Object::makeFixnum(c - '0') : FalseValue;
}

Object charEqPEx(VM* vm, int argc, Object* argv)
{
    const char* who = "char=?";
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 1));
    KELP_CHECK(checkChar(vm, who, argv[0]));
    for (int i = 1; i < argc; i++) {
        KELP_CHECK(checkChar(vm, who, argv[i]));
        // Comparing with the first argument is enough, since equality carries over. A single
        // character has nothing to differ from and answers #t.
        if (argv[i] != argv[0]) return FalseValue;
    }
    return TrueValue;
}

Object charLtPEx(VM* vm, int argc, Object* argv)
{
    return charOrder(vm, "char<?", argc, argv, [](CodePoint a, CodePoint b) { return a < b; });
}

Object charLePEx(VM* vm, int argc, Object* argv)
{
    return charOrder(vm, "char<=?", argc, argv, [](CodePoint a, CodePoint b) { return a <= b; });
}

Object charGtPEx(VM* vm, int argc, Object* argv)
{
    return charOrder(vm, "char>?", argc, argv, [](CodePoint a, CodePoint b) { return a > b; });
}

Object charGePEx(VM* vm, int argc, Object* argv)
{
    return charOrder(vm, "char>=?", argc, argv, [](CodePoint a, CodePoint b) { return a >= b; });
}

Object vectorEx(VM*, int argc, Object* argv)
{
    Object v = makeVector(static_cast<size_t>(argc));
    for (int i = 0; i < argc; i++) v.toVector()->set(i, argv[i]);
    return v;
}

Object vectorToListEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "vector->list", argc, 1));
    KELP_CHECK(checkVector(vm, "vector->list", argv[0]));
    Vector* v = argv[0].toVector();
    Object list = EmptyList;
    // Consing from the last element back gives the list in vector order. The unsigned i stays one
    // above the index in use, so the loop can stop at 0 without wrapping; an empty vector gives
    // the empty list.
    for (size_t i = v->length(); i > 0; i--) list = cons(v->ref(i - 1), list);
    return list;
}

Object vectorFillBangEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "vector-fill!", argc, 2));
    KELP_CHECK(checkVector(vm, "vector-fill!", argv[0]));
    Vector* v = argv[0].toVector();
    // Every slot receives the same object, not a copy, so a later change to a mutable fill value
    // shows through all of them.
    for (size_t i = 0; i < v->length(); i++) v->set(i, argv[1]);
    return UnspecifiedValue;
}

}  // namespace scheme
