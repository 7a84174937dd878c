// eq?, eqv?, equal?, fast-equal?, symbol=?, boolean=? and the one-argument
// type predicates over the object representation.
#include "core/Builtin.h"
#include "core/Equality.h"
#include "core/Raise.h"

namespace scheme {

// Answers equality questions and one-argument type questions with a Scheme boolean. The four
// two-argument comparisons check only the count, so they accept objects of any type, and each
// hands the pair to a different test. symbol=? and boolean=? share the walk in allSame, which also
// insists on the type. The type predicates are stamped out by one macro.
Object eqPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "eq?", argc, 2));
    return makeBoolean(argv[0] == argv[1]);
}

Object eqvPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "eqv?", argc, 2));
    return makeBoolean(argv[0].eqv(argv[1]));
}

Object equalPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "equal?", argc, 2));
    return makeBoolean(equalObjects(argv[0], argv[1]));
}

Object fastEqualPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "fast-equal?", argc, 2));
    return makeBoolean(fastEqual(argv[0], argv[1]));
}

namespace {

// Consecutive pairs, each member checked when the walk reaches it; the
// first differing pair answers #f without checking what follows.
template <class IsKind>
Object allSame(VM* vm, const char* who, const char* expected, int argc, Object* argv, IsKind isKind)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 2));
    // The first argument is checked apart because the loop starts at the second. With that, each
    // argument is checked once, and before it is compared.
    KELP_CHECK(checkType(vm, who, expected, argv[0], isKind(argv[0])));
    for (int i = 1; i < argc; i++) {
        KELP_CHECK(checkType(vm, who, expected, argv[i], isKind(argv[i])));
        // Comparing neighbours is enough because identity carries over: if a is b and b is c, then
        // a is c. (boolean=? #t #f 5) answers #f before 5 is checked.
        if (argv[i] != argv[i - 1]) return FalseValue;
    }
    return TrueValue;
}

}  // namespace

Object symbolEqPEx(VM* vm, int argc, Object* argv)
{
    return allSame(vm, "symbol=?", "symbol", argc, argv, [](Object o) { return o.isSymbol(); });
}

Object booleanEqPEx(VM* vm, int argc, Object* argv)
{
    return allSame(vm, "boolean=?", "boolean", argc, argv,
                   [](Object o) { return o == TrueValue || o == FalseValue; });
}

// The test is pasted in as text and refers to the argument as o, so the local must keep that name.
// An argument of another type answers #f; only a wrong count fails.
#define KELP_TYPE_PREDICATE(fn, who, test)                       \
    Object fn(VM* vm, int argc, Object* argv)                    \
    {                                                            \
        KELP_CHECK(checkArgumentCount(vm, who, argc, 1));        \
        const Object o = argv[0];                                \
        return makeBoolean(test);                                \
    }

KELP_TYPE_PREDICATE(pairPEx, "pair?", o.isPair())
KELP_TYPE_PREDICATE(symbolPEx, "symbol?", o.isSymbol())
KELP_TYPE_PREDICATE(stringPEx, "string?", o.isString())
KELP_TYPE_PREDICATE(vectorPEx, "vector?", o.isVector())
KELP_TYPE_PREDICATE(bytevectorPEx, "bytevector?", o.isByteVector())
KELP_TYPE_PREDICATE(charPEx, "char?", o.isChar())
KELP_TYPE_PREDICATE(booleanPEx, "bool?", o == TrueValue || o == FalseValue)

#undef KELP_TYPE_PREDICATE

}  // namespace scheme
