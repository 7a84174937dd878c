// The fl builtins: Flonums in, new Flonums out, with plain IEEE double
// arithmetic (division by 0.0 and the like give infinities and NaNs, never
// errors). flmin and flmax may answer an argument or one of the shared
// constants; fl+ and fl* with one argument answer it.
#include <cmath>

#include "core/Builtin.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Arithmetic.h"
#include "numeric/BuiltinSupport.h"

namespace scheme {

using namespace numeric_detail;

namespace {

// Stops at the first argument that is not a Flonum, so at most one condition is raised. With no
// arguments it answers true.
bool checkAllFlonums(VM* vm, const char* who, int argc, Object* argv)
{
    for (int i = 0; i < argc; i++)
        if (!checkFlonum(vm, who, argv[i])) return false;
    return true;
}

bool checkFlonumArguments(VM* vm, const char* who, int argc, Object* argv, int n)
{
    // The count comes first, so after success the caller may read argv[0] .. argv[n - 1] and take
    // flonumValue of each.
    return checkArgumentCount(vm, who, argc, n) && checkAllFlonums(vm, who, argc, argv);
}

using Relation = bool (*)(double, double);

// Each neighbouring pair must satisfy the relation, and the first failure ends the loop, leaving
// later arguments unchecked. The first argument is tested ahead of the loop so that each round has
// one new argument to test. A NaN makes all five relations used here false, so fl=? on a NaN and
// itself answers false.
Object compareChain(VM* vm, const char* who, int argc, Object* argv, Relation relation)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 2));
    KELP_CHECK(checkFlonum(vm, who, argv[0]));
    for (int i = 1; i < argc; i++) {
        KELP_CHECK(checkFlonum(vm, who, argv[i]));
        if (!relation(flonumValue(argv[i - 1]), flonumValue(argv[i]))) return FalseValue;
    }
    return TrueValue;
}

using Operation = double (*)(double, double);

// fl+ and fl*: the identity with no argument, the argument object itself
// with one.
Object foldAll(VM* vm, const char* who, int argc, Object* argv, double identity, Operation op)
{
    // Answering the object unchanged also keeps the sign of zero: 0.0 + -0.0 would give 0.0.
    if (argc == 1) {
        KELP_CHECK(checkFlonum(vm, who, argv[0]));
        return argv[0];
    }
    // The running value is a plain double, so a single Flonum is made at the end however many
    // arguments there are.
    double acc = identity;
    for (int i = 0; i < argc; i++) {
        KELP_CHECK(checkFlonum(vm, who, argv[i]));
        acc = op(acc, flonumValue(argv[i]));
    }
    return makeFlonum(acc);
}

// Reads argv[0] without looking at argc, so the caller must have made sure there is at least one
// argument. It groups to the left: fl- on 10.0, 3.0 and 2.0 goes 10, 7, 5.
Object foldFromFirst(VM* vm, const char* who, int argc, Object* argv, Operation op)
{
    KELP_CHECK(checkFlonum(vm, who, argv[0]));
    double acc = flonumValue(argv[0]);
    for (int i = 1; i < argc; i++) {
        KELP_CHECK(checkFlonum(vm, who, argv[i]));
        acc = op(acc, flonumValue(argv[i]));
    }
    return makeFlonum(acc);
}

// The answer is an existing object, either an argument or start, and never a new Flonum. start is
// the infinity that no argument can be worse than; if all arguments equal it, it is itself the
// answer. On a tie the earlier value stays.
Object extremum(VM* vm, const char* who, int argc, Object* argv, Object start, Relation better)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 1));
    Object best = start;
    for (int i = 0; i < argc; i++) {
        KELP_CHECK(checkFlonum(vm, who, argv[i]));
        const double d = flonumValue(argv[i]);
        // Comparisons with a NaN are false, so without this test it would simply be skipped. It
        // ends the loop at once, and the arguments after it are not type-checked.
        if (std::isnan(d)) return flonumNaN;
        if (better(d, flonumValue(best))) best = argv[i];
    }
    return best;
}

Object unary(VM* vm, const char* who, int argc, Object* argv, double (*f)(double))
{
    KELP_CHECK(checkFlonumArguments(vm, who, argc, argv, 1));
    return makeFlonum(f(flonumValue(argv[0])));
}

Object unaryPredicate(VM* vm, const char* who, int argc, Object* argv, bool (*f)(double))
{
    KELP_CHECK(checkFlonumArguments(vm, who, argc, argv, 1));
    return makeBoolean(f(flonumValue(argv[0])));
}

// The finite test is needed because an infinity equals its own rounding and would otherwise count
// as an integer.
bool isIntegral(double d) { return std::isfinite(d) && d == flonumRound(d); }

bool isEven(double d)
{
    const double half = d * 0.5;
    return half == std::floor(half);
}

Object parity(VM* vm, const char* who, int argc, Object* argv, bool wantEven)
{
    KELP_CHECK(checkFlonumArguments(vm, who, argc, argv, 1));
    const double d = flonumValue(argv[0]);
    // Infinities and NaNs fail isIntegral and raise here, along with fractions such as 2.5;
    // flinteger? answers false for the same values.
    if (!isIntegral(d)) return raiseWrongArgumentType(vm, who, "integer flonum", argv[0], EmptyList);
    return makeBoolean(isEven(d) == wantEven);
}

// d of x = y*d + m with 0 <= m < |y|, and its centred variant.
double flonumDiv(double x, double y) { return y > 0 ? std::floor(x / y) : -std::floor(x / -y); }

// Moves the quotient one step when the remainder m is at least half of |y|, so the new remainder
// is m - |y|. For 7.0 by 4.0, d = 1 and m = 3, and since 2 > 3 is false the result is 2.0, leaving
// -1. An exact half moves as well: 2.0 by 4.0 gives 1.0, leaving -2.
double flonumDiv0(double x, double y)
{
    const double d = flonumDiv(x, y);
    const double m = x - y * d;
    if (std::fabs(y) * 0.5 > m) return d;
    return y > 0 ? d + 1 : d - 1;
}

// A zero divisor is not refused: fldiv of 1.0 by 0.0 takes the second branch of flonumDiv, where
// 1.0 / -0.0 is negative infinity, and the outer minus makes it positive.
Object division(VM* vm, const char* who, int argc, Object* argv, Operation op)
{
    KELP_CHECK(checkFlonumArguments(vm, who, argc, argv, 2));
    return makeFlonum(op(flonumValue(argv[0]), flonumValue(argv[1])));
}

double add(double a, double b) { return a + b; }
double subtract(double a, double b) { return a - b; }
double multiply(double a, double b) { return a * b; }
double divide(double a, double b) { return a / b; }

}  // namespace

// --- Comparisons and arithmetic -------------------------------------------------------------

Object flEqPEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fl=?", argc, argv, [](double a, double b) { return a == b; }); }
Object flLtPEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fl<?", argc, argv, [](double a, double b) { return a < b; }); }
Object flLePEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fl<=?", argc, argv, [](double a, double b) { return a <= b; }); }
Object flGtPEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fl>?", argc, argv, [](double a, double b) { return a > b; }); }
Object flGePEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fl>=?", argc, argv, [](double a, double b) { return a >= b; }); }

// The identities are also the answers for a call with no arguments: 0.0 for fl+ and 1.0 for fl*.
Object flAddEx(VM* vm, int argc, Object* argv) { return foldAll(vm, "fl+", argc, argv, 0.0, add); }
Object flMulEx(VM* vm, int argc, Object* argv) { return foldAll(vm, "fl*", argc, argv, 1.0, multiply); }

Object flSubEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, "fl-", argc, 1));
    if (argc == 1) {
        KELP_CHECK(checkFlonum(vm, "fl-", argv[0]));
        // Negation flips the sign bit, so 0.0 gives -0.0, whereas subtracting from 0.0 would give
        // 0.0.
        return makeFlonum(-flonumValue(argv[0]));
    }
    return foldFromFirst(vm, "fl-", argc, argv, subtract);
}

Object flDivEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, "fl/", argc, 1));
    // One argument means the reciprocal, so 0.0 gives infinity. The case is handled here because
    // foldFromFirst would answer the argument's own value.
    if (argc == 1) {
        KELP_CHECK(checkFlonum(vm, "fl/", argv[0]));
        return makeFlonum(1.0 / flonumValue(argv[0]));
    }
    return foldFromFirst(vm, "fl/", argc, argv, divide);
}

Object flminEx(VM* vm, int argc, Object* argv)
{
    return extremum(vm, "flmin", argc, argv, flonumPositiveInfinity, [](double a, double b) { return a < b; });
}

Object flmaxEx(VM* vm, int argc, Object* argv)
{
    return extremum(vm, "flmax", argc, argv, flonumNegativeInfinity, [](double a, double b) { return a > b; });
}

// --- Conversions --------------------------------------------------------------------------------

Object realToFlonumEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "real->flonum", argc, 1));
    KELP_CHECK(checkReal(vm, "real->flonum", argv[0]));
    return realToFlonum(argv[0]);
}

Object fixnumToFlonumEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "fixnum->flonum", argc, 1));
    KELP_CHECK(checkFixnumArgument(vm, "fixnum->flonum", argv[0]));
    // The conversion is exact, since a 30-bit fixnum fits easily in the 53-bit significand of a
    // double.
    return makeFlonum(static_cast<double>(argv[0].toFixnum()));
}

// --- Predicates ---------------------------------------------------------------------------------------

Object flzeroPEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "flzero?", argc, argv, [](double d) { return d == 0.0; }); }
// Neither 0.0 nor -0.0 is positive or negative, while flzero? accepts both. A NaN answers false to
// all three.
Object flpositivePEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "flpositive?", argc, argv, [](double d) { return d > 0.0; }); }
Object flnegativePEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "flnegative?", argc, argv, [](double d) { return d < 0.0; }); }
Object flnanPEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "flnan?", argc, argv, [](double d) { return std::isnan(d); }); }
// A NaN is not finite, as with finite?.
Object flfinitePEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "flfinite?", argc, argv, [](double d) { return std::isfinite(d); }); }
Object flinfinitePEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "flinfinite?", argc, argv, [](double d) { return std::isinf(d); }); }
Object flintegerPEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "flinteger?", argc, argv, isIntegral); }
Object floddPEx(VM* vm, int argc, Object* argv) { return parity(vm, "flodd?", argc, argv, false); }
Object flevenPEx(VM* vm, int argc, Object* argv) { return parity(vm, "fleven?", argc, argv, true); }

// --- Parts and rounding -----------------------------------------------------------------------------

// A NaN has no exact value to take the parts of.
Object flnumeratorEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFlonumArguments(vm, "flnumerator", argc, argv, 1));
    const Object result = flonumNumerator(flonumValue(argv[0]));
    // UnspecifiedValue is the marker for a value without a numerator. It has to be turned into a
    // condition here, or it would reach the caller as an ordinary result.
    if (result == UnspecifiedValue)
        return raiseImplementationRestriction(vm, "flnumerator", "no exact representation", makeList1(argv[0]));
    return result;
}

Object fldenominatorEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFlonumArguments(vm, "fldenominator", argc, argv, 1));
    const Object result = flonumDenominator(flonumValue(argv[0]));
    if (result == UnspecifiedValue)
        return raiseImplementationRestriction(vm, "fldenominator", "no exact representation", makeList1(argv[0]));
    return result;
}

// These differ on negative fractions: for -2.5, flfloor gives -3.0, while flceiling and fltruncate
// give -2.0.
Object flfloorEx(VM* vm, int argc, Object* argv) { return unary(vm, "flfloor", argc, argv, [](double d) { return std::floor(d); }); }
Object flceilingEx(VM* vm, int argc, Object* argv) { return unary(vm, "flceiling", argc, argv, [](double d) { return std::ceil(d); }); }
Object fltruncateEx(VM* vm, int argc, Object* argv) { return unary(vm, "fltruncate", argc, argv, [](double d) { return std::trunc(d); }); }
Object flroundEx(VM* vm, int argc, Object* argv) { return unary(vm, "flround", argc, argv, flonumRound); }
Object flabsEx(VM* vm, int argc, Object* argv) { return unary(vm, "flabs", argc, argv, [](double d) { return std::fabs(d); }); }

// --- Transcendental functions -------------------------------------------------------------------------

Object flexpEx(VM* vm, int argc, Object* argv) { return unary(vm, "flexp", argc, argv, [](double d) { return std::exp(d); }); }
Object flsinEx(VM* vm, int argc, Object* argv) { return unary(vm, "flsin", argc, argv, [](double d) { return std::sin(d); }); }
Object flcosEx(VM* vm, int argc, Object* argv) { return unary(vm, "flcos", argc, argv, [](double d) { return std::cos(d); }); }
Object fltanEx(VM* vm, int argc, Object* argv) { return unary(vm, "fltan", argc, argv, [](double d) { return std::tan(d); }); }
// Outside -1.0 .. 1.0 flasin and flacos give a NaN and raise nothing.
Object flasinEx(VM* vm, int argc, Object* argv) { return unary(vm, "flasin", argc, argv, [](double d) { return std::asin(d); }); }
Object flacosEx(VM* vm, int argc, Object* argv) { return unary(vm, "flacos", argc, argv, [](double d) { return std::acos(d); }); }

Object flsqrtEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFlonumArguments(vm, "flsqrt", argc, argv, 1));
    // A flonum always: the square root of a negative number is NaN here
    // (sqrt gives the complex root).
    return makeFlonum(std::sqrt(flonumValue(argv[0])));
}

Object flexptEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFlonumArguments(vm, "flexpt", argc, argv, 2));
    // A negative base with a finite exponent that is not an integer gives a NaN, and an exponent
    // of 0.0 gives 1.0 for any base.
    return makeFlonum(std::pow(flonumValue(argv[0]), flonumValue(argv[1])));
}

Object fllogEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountBetween(vm, "fllog", argc, 1, 2));
    KELP_CHECK(checkAllFlonums(vm, "fllog", argc, argv));
    const double x = std::log(flonumValue(argv[0]));
    // The second argument is the base, applied by dividing two logarithms, so 8.0 with base 2.0
    // gives about 3.0. Each logarithm is rounded on its own, so the quotient need not be exact. A
    // base of 1.0 divides by 0.0 and gives an infinity or a NaN.
    return makeFlonum(argc == 1 ? x : x / std::log(flonumValue(argv[1])));
}

// With two arguments the first is the y coordinate.
Object flatanEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountBetween(vm, "flatan", argc, 1, 2));
    KELP_CHECK(checkAllFlonums(vm, "flatan", argc, argv));
    const double x = flonumValue(argv[0]);
    // atan2 uses the signs of both arguments to find the quadrant: -1.0 and -1.0 give -3/4 pi,
    // where the arctangent of their quotient would give 1/4 pi.
    return makeFlonum(argc == 1 ? std::atan(x) : std::atan2(x, flonumValue(argv[1])));
}

// --- Integer division ----------------------------------------------------------------------------------

Object fldivEx(VM* vm, int argc, Object* argv) { return division(vm, "fldiv", argc, argv, flonumDiv); }
Object flmodEx(VM* vm, int argc, Object* argv)
{
    // What remains after the quotient of flonumDiv: for -7.0 by 2.0 the quotient is floor(-3.5) =
    // -4, and -7 + 8 = 1.
    return division(vm, "flmod", argc, argv, [](double x, double y) { return x - y * flonumDiv(x, y); });
}
Object fldiv0Ex(VM* vm, int argc, Object* argv) { return division(vm, "fldiv0", argc, argv, flonumDiv0); }
Object flmod0Ex(VM* vm, int argc, Object* argv)
{
    // The same with the centred quotient, so the result can be negative: 7.0 by 4.0 has the
    // quotient 2 and gives -1.0.
    return division(vm, "flmod0", argc, argv, [](double x, double y) { return x - y * flonumDiv0(x, y); });
}

}  // namespace scheme
