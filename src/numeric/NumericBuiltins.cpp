// The generic numeric builtins: fixnum limits, number predicates,
// comparisons, min and max, the four operators, exactness, components,
// rounding, and the transcendental functions.
//
// Every builtin checks its count, then its argument kinds in order, raises
// the first failure and returns UnspecifiedValue at once; the arithmetic
// itself is the kernels'. Variadic builtins check each argument when they
// reach it, so an early answer leaves later arguments unexamined.
#include "core/Builtin.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Arithmetic.h"
#include "numeric/BuiltinSupport.h"
#include "numeric/Transcendental.h"

namespace scheme {

using namespace numeric_detail;

namespace {

// Implements the numeric procedures that Scheme code calls, as a layer that validates arguments
// and passes the work to the kernels. Builtins of the same shape share a helper that takes the
// procedure's name for error reports and the kernel as a function pointer; the others write their
// checks out. Kernels do not raise: they refuse through FalseValue, UnspecifiedValue or a
// divisionByZero flag, and the builtin must test for that before it uses the result. KELP_CHECK
// leaves the builtin as soon as a check has failed.
const Object Zero = Object::makeFixnum(0);
const Object One = Object::makeFixnum(1);

using Relation = bool (*)(Object, Object);
using Check = bool (*)(VM*, const char*, Object);

// Works in two passes, first the kinds of the arguments and then the relation between neighbours.
// Comparing neighbours is enough for a chain: (< 1 3 2) finds 1 < 3, then fails on 3 < 2 and
// answers #f. The check is a parameter because = takes any number while the orderings need reals.
Object compareChain(VM* vm, const char* who, int argc, Object* argv, Check check, Relation relation)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 2));
    // Every argument is checked, also after the answer is known: a
    // non-number never passes silently.
    for (int i = 0; i < argc; i++) KELP_CHECK(check(vm, who, argv[i]));
    for (int i = 0; i + 1 < argc; i++) {
        if (!relation(argv[i], argv[i + 1])) return FalseValue;
    }
    return TrueValue;
}

// min and max: a NaN answers at once; the result is inexact when any
// argument examined is inexact.
Object extremum(VM* vm, const char* who, int argc, Object* argv, Relation better)
{
    // There is no identity to answer with for an empty argument list, so at least one argument is
    // required; it also guarantees that best is set before it is used.
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 1));
    Object best = Object();
    bool inexact = false;
    for (int i = 0; i < argc; i++) {
        const Object x = argv[i];
        KELP_CHECK(checkReal(vm, who, x));
        // Under IEEE rules a NaN compares false with everything, so without this exit its effect
        // would depend on its position among the arguments.
        if (flonumIsNaN(x)) return x;
        // Remembered apart from best, since the inexact argument need not win: (max 1 2.0 3) picks
        // 3 and must answer 3.0.
        if (x.isFlonum()) inexact = true;
        // The first argument is taken without a comparison, as best holds no number yet. The
        // relations passed in are strict, so on a tie the earlier argument stays.
        if (i == 0 || better(x, best)) best = x;
    }
    // Converted only at the end, so that the comparisons see the exact arguments and not values
    // already rounded to doubles.
    return inexact ? numberToInexact(best) : best;
}

using Fold = Object (*)(Object, Object);

// + and *: the identity with no argument, the argument itself with one, a
// left fold otherwise; a step answering FalseValue names (accumulator arg).
Object foldOperator(VM* vm, const char* who, int argc, Object* argv, Object identity, Fold op)
{
    if (argc == 0) return identity;
    if (argc == 1) {
        // No operator runs on a single argument, so nothing else would notice a non-number here.
        KELP_CHECK(checkAnyNumber(vm, who, argv[0]));
        return argv[0];
    }
    // If the first argument is not a number, acc stays the identity and i stays 0. The operator
    // then meets the bad argument at the first step, and (+ 'a 1) reports the pair (0 a).
    Object acc = identity;
    int i = 0;
    if (objectIsNumber(argv[0])) acc = argv[i++];  // keeps -0.0 in (+ -0.0 -0.0)
    for (; i < argc; i++) {
        // The loop makes no kind check of its own: the operator refuses a non-number by answering
        // FalseValue, which can never be a sum or product.
        const Object next = op(acc, argv[i]);
        if (next == FalseValue) return raiseWrongArgumentType(vm, who, "number", makeList2(acc, argv[i]), EmptyList);
        acc = next;
    }
    return acc;
}

// Runs a one-argument kernel that is defined for complex numbers as well. The kernel's answer is
// returned as it is, so a kernel that can refuse needs its own builtin, as tan does.
Object applyNumber(VM* vm, const char* who, int argc, Object* argv, Object (*f)(Object))
{
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkAnyNumber(vm, who, argv[0]));
    return f(argv[0]);
}

// The real-only counterpart of applyNumber. The rounding kernels and numberAbs answer
// UnspecifiedValue for a complex number, so the check here is what turns that case into a raised
// error.
Object applyReal(VM* vm, const char* who, int argc, Object* argv, Object (*f)(Object))
{
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkReal(vm, who, argv[0]));
    return f(argv[0]);
}

// Only the count can raise. The argument may be any object, so f must answer false for a
// non-number and not assume a number.
Object predicate(VM* vm, const char* who, int argc, Object* argv, bool (*f)(Object))
{
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    return makeBoolean(f(argv[0]));
}

// Plain functions around the member tests, because predicate takes a pointer to an ordinary
// function.
bool isFixnumObject(Object x) { return x.isFixnum(); }
bool isFlonumObject(Object x) { return x.isFlonum(); }
bool isBignumObject(Object x) { return x.isBignum(); }
bool isIntegerValuedNumber(Object x) { return objectIsNumber(x) && numberIsIntegerValued(x); }
bool isRationalValuedNumber(Object x) { return objectIsNumber(x) && numberIsRationalValued(x); }
bool isRealValuedNumber(Object x) { return objectIsNumber(x) && numberIsRealValued(x); }

}  // namespace

// --- Constants and predicates ------------------------------------------------------------

Object greatestFixnumEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "greatest-fixnum", argc, 0));
    return Object::makeFixnum(GreatestFixnum);
}

Object leastFixnumEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "least-fixnum", argc, 0));
    return Object::makeFixnum(LeastFixnum);
}

Object fixnumWidthEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "fixnum-width", argc, 0));
    return Object::makeFixnum(FixnumWidth);
}

Object fixnumPEx(VM* vm, int argc, Object* argv) { return predicate(vm, "fixnum?", argc, argv, isFixnumObject); }
Object flonumPEx(VM* vm, int argc, Object* argv) { return predicate(vm, "flonum?", argc, argv, isFlonumObject); }
Object bignumPEx(VM* vm, int argc, Object* argv) { return predicate(vm, "bignum?", argc, argv, isBignumObject); }
// Finite flonums are rational too: (rational? 1.5) is #t.
Object rationalPEx(VM* vm, int argc, Object* argv) { return predicate(vm, "rational?", argc, argv, objectIsRational); }
Object numberPEx(VM* vm, int argc, Object* argv) { return predicate(vm, "number?", argc, argv, objectIsNumber); }
// The same test as number?: objectIsNumber accepts reals and ComplexNumbers alike, and a real
// counts as complex.
Object complexPEx(VM* vm, int argc, Object* argv) { return predicate(vm, "complex?", argc, argv, objectIsNumber); }
Object realPEx(VM* vm, int argc, Object* argv) { return predicate(vm, "real?", argc, argv, objectIsReal); }
Object integerPEx(VM* vm, int argc, Object* argv) { return predicate(vm, "integer?", argc, argv, objectIsInteger); }

// Wider than integer?: 2.0+0.0i is integer-valued although, being a ComplexNumber, it is not an
// integer.
Object integerValuedPEx(VM* vm, int argc, Object* argv)
{
    return predicate(vm, "integer-valued?", argc, argv, isIntegerValuedNumber);
}

Object rationalValuedPEx(VM* vm, int argc, Object* argv)
{
    return predicate(vm, "rational-valued?", argc, argv, isRationalValuedNumber);
}

Object realValuedPEx(VM* vm, int argc, Object* argv)
{
    return predicate(vm, "real-valued?", argc, argv, isRealValuedNumber);
}

Object exactPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "exact?", argc, 1));
    KELP_CHECK(checkAnyNumber(vm, "exact?", argv[0]));
    return makeBoolean(numberIsExact(argv[0]));
}

// The exact negation of exact? once the argument is known to be a number. One inexact part makes a
// complex inexact, so 1+2.0i answers #t.
Object inexactPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "inexact?", argc, 1));
    KELP_CHECK(checkAnyNumber(vm, "inexact?", argv[0]));
    return makeBoolean(!numberIsExact(argv[0]));
}

Object nanPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "nan?", argc, 1));
    // A complex number raises here, even one with a NaN part; flonumIsNaN would quietly answer
    // false for it.
    KELP_CHECK(checkReal(vm, "nan?", argv[0]));
    return makeBoolean(flonumIsNaN(argv[0]));
}

// A NaN is not finite.
Object finitePEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "finite?", argc, 1));
    KELP_CHECK(checkReal(vm, "finite?", argv[0]));
    // Both tests look at flonums only, so exact numbers of any size count as finite.
    return makeBoolean(!flonumIsInfinite(argv[0]) && !flonumIsNaN(argv[0]));
}

Object infinitePEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "infinite?", argc, 1));
    KELP_CHECK(checkReal(vm, "infinite?", argv[0]));
    return makeBoolean(flonumIsInfinite(argv[0]));
}

Object evenPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "even?", argc, 1));
    // numberIsEven relies on this check: by itself it would call an infinity even and give a plain
    // false for 1/2.
    KELP_CHECK(checkIntegerValued(vm, "even?", argv[0]));
    return makeBoolean(numberIsEven(argv[0]));
}

Object oddPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "odd?", argc, 1));
    KELP_CHECK(checkIntegerValued(vm, "odd?", argv[0]));
    // Odd is "not even", which holds for integers only. Without the check above, 1/2 would come
    // out odd.
    return makeBoolean(!numberIsEven(argv[0]));
}

// --- Comparisons, min and max -----------------------------------------------------------------

// Two fixnums, the usual case when a comparison is passed as a procedure
// (a sort's less?), compare at once.
#define KELP_FIXNUM_PAIR_COMPARISON(op)                                                    \
    if (argc == 2 && argv[0].isFixnum() && argv[1].isFixnum()) return makeBoolean(argv[0].toFixnum() op argv[1].toFixnum())

Object numberEqEx(VM* vm, int argc, Object* argv)
{
    // Needs no checks, since both kinds are already known. Anything else, a wrong count included,
    // falls through to compareChain, which does the raising.
    KELP_FIXNUM_PAIR_COMPARISON(==);
    return compareChain(vm, "=", argc, argv, checkAnyNumber, numberEqual);
}
Object numberLtEx(VM* vm, int argc, Object* argv)
{
    // The orderings pass checkReal where = passes checkAnyNumber, because complex numbers have no
    // order.
    KELP_FIXNUM_PAIR_COMPARISON(<);
    return compareChain(vm, "<", argc, argv, checkReal, numberLt);
}
Object numberLeEx(VM* vm, int argc, Object* argv)
{
    KELP_FIXNUM_PAIR_COMPARISON(<=);
    return compareChain(vm, "<=", argc, argv, checkReal, numberLe);
}
Object numberGtEx(VM* vm, int argc, Object* argv)
{
    KELP_FIXNUM_PAIR_COMPARISON(>);
    return compareChain(vm, ">", argc, argv, checkReal, numberGt);
}
Object numberGeEx(VM* vm, int argc, Object* argv)
{
    KELP_FIXNUM_PAIR_COMPARISON(>=);
    return compareChain(vm, ">=", argc, argv, checkReal, numberGe);
}
#undef KELP_FIXNUM_PAIR_COMPARISON

// min and max differ only in the relation that says when a new argument beats the best so far.
Object minEx(VM* vm, int argc, Object* argv) { return extremum(vm, "min", argc, argv, numberLt); }
Object maxEx(VM* vm, int argc, Object* argv) { return extremum(vm, "max", argc, argv, numberGt); }

// --- Arithmetic -----------------------------------------------------------------------------------

Object numberAddEx(VM* vm, int argc, Object* argv) { return foldOperator(vm, "+", argc, argv, Zero, numberAdd); }
Object numberMulEx(VM* vm, int argc, Object* argv) { return foldOperator(vm, "*", argc, argv, One, numberMul); }

// Subtraction has no identity to start from, so it does not use foldOperator: one argument is
// negated, and with more the first one is the start value.
Object numberSubEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, "-", argc, 1));
    if (argc == 1) {
        KELP_CHECK(checkAnyNumber(vm, "-", argv[0]));
        return numberMulInt(-1, argv[0]);
    }
    Object acc = argv[0];
    // Folds from the left: (- 10 2 3) goes from 10 to 8 to 5. The first argument has no check of
    // its own; numberSub refuses it together with the second, and the error names both.
    for (int i = 1; i < argc; i++) {
        const Object next = numberSub(acc, argv[i]);
        if (next == FalseValue) return raiseWrongArgumentType(vm, "-", "number", makeList2(acc, argv[i]), EmptyList);
        acc = next;
    }
    return acc;
}

// An exact-zero divisor raises whatever the dividend (also (/ 24.0 0)).
Object numberDivEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, "/", argc, 1));
    Object acc = argv[0];
    int i = 1;
    // A single argument becomes a division of 1 by it: acc is 1 and i goes back to 0, so (/ 4)
    // divides 1 by 4. The check makes an error name the argument alone and not the pair with the 1
    // put in front.
    if (argc == 1) {
        KELP_CHECK(checkAnyNumber(vm, "/", argv[0]));
        acc = One;
        i = 0;
    }
    for (; i < argc; i++) {
        const Object divisor = argv[i];
        bool divisionByZero = false;
        const Object next = numberDiv(acc, divisor, &divisionByZero);
        // The refusal is tested before the zero divisor, so a wrong kind is reported as such and
        // numberIsExactZero is asked only about operands that numberDiv accepted.
        if (next == FalseValue) return raiseWrongArgumentType(vm, "/", "number", makeList2(acc, divisor), EmptyList);
        // numberIsExactZero matches the fixnum 0 alone. For a divisor of 0.0 it is the kernel's
        // flag that decides.
        if (divisionByZero || numberIsExactZero(divisor))
            return raiseAssertionViolation(vm, "/", "division by zero", makeList2(acc, divisor));
        acc = next;
    }
    return acc;
}

// --- Exactness, components and rounding ------------------------------------------------------------

// Infinities and NaNs have no exact value; GMP would abort on them.
Object exactEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "exact", argc, 1));
    KELP_CHECK(checkAnyNumber(vm, "exact", argv[0]));
    // Looks into both parts of a complex number, so 1.0+inf.0i raises as well. It must come before
    // numberToExact, which hands a flonum on without a test of its own.
    if (!numberHasExactValue(argv[0]))
        return raiseImplementationRestriction(vm, "exact", "no exact representation", makeList1(argv[0]));
    return numberToExact(argv[0]);
}

Object inexactEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "inexact", argc, argv, numberToInexact); }

Object makeRectangularEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "make-rectangular", argc, 2));
    // Both arguments must be real, so a complex number cannot become a part of another one.
    KELP_CHECK(checkReal(vm, "make-rectangular", argv[0]));
    KELP_CHECK(checkReal(vm, "make-rectangular", argv[1]));
    return makeComplexNumber(argv[0], argv[1]);
}

Object makePolarEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "make-polar", argc, 2));
    KELP_CHECK(checkReal(vm, "make-polar", argv[0]));
    KELP_CHECK(checkReal(vm, "make-polar", argv[1]));
    return numberMakePolar(argv[0], argv[1]);
}

Object realPartEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "real-part", argc, argv, numberRealPart); }
// For a real argument the answer is the exact 0, also when the argument is a flonum: (imag-part
// 1.5) is 0, not 0.0.
Object imagPartEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "imag-part", argc, argv, numberImagPart); }
Object angleEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "angle", argc, argv, numberAngle); }
Object magnitudeEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "magnitude", argc, argv, numberMagnitude); }

Object numeratorEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "numerator", argc, 1));
    KELP_CHECK(checkRationalNumber(vm, "numerator", argv[0]));
    // Keeps the exactness of the argument: 3/4 gives 3, while 0.75 gives 3.0.
    return numberNumerator(argv[0]);
}

Object denominatorEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "denominator", argc, 1));
    KELP_CHECK(checkRationalNumber(vm, "denominator", argv[0]));
    return numberDenominator(argv[0]);
}

Object absEx(VM* vm, int argc, Object* argv) { return applyReal(vm, "abs", argc, argv, numberAbs); }
Object floorEx(VM* vm, int argc, Object* argv) { return applyReal(vm, "floor", argc, argv, numberFloor); }
Object ceilingEx(VM* vm, int argc, Object* argv) { return applyReal(vm, "ceiling", argc, argv, numberCeiling); }
Object roundEx(VM* vm, int argc, Object* argv) { return applyReal(vm, "round", argc, argv, numberRound); }
Object truncateEx(VM* vm, int argc, Object* argv) { return applyReal(vm, "truncate", argc, argv, numberTruncate); }

// --- Transcendental functions and powers ----------------------------------------------------------------

Object expEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "exp", argc, argv, numberExp); }
Object sinEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "sin", argc, argv, numberSin); }
Object cosEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "cos", argc, argv, numberCos); }
Object asinEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "asin", argc, argv, numberAsin); }
Object acosEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "acos", argc, argv, numberAcos); }
Object sqrtEx(VM* vm, int argc, Object* argv) { return applyNumber(vm, "sqrt", argc, argv, numberSqrt); }

Object tanEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "tan", argc, 1));
    KELP_CHECK(checkAnyNumber(vm, "tan", argv[0]));
    // The flag starts false and is read after the call; the result counts only while the flag is
    // still clear.
    bool divisionByZero = false;
    const Object result = numberTan(argv[0], &divisionByZero);
    if (divisionByZero) return raiseAssertionViolation(vm, "tan", "division by zero", makeList1(argv[0]));
    return result;
}

Object logEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountBetween(vm, "log", argc, 1, 2));
    // Checks both arguments before either is tested for zero, so the "nonzero" error is raised
    // only for numbers.
    for (int i = 0; i < argc; i++) KELP_CHECK(checkAnyNumber(vm, "log", argv[i]));
    const Object x = argv[0];
    if (argc == 1) {
        // Only the exact 0 is refused here; 0.0 goes on to numberLog.
        if (numberIsExactZero(x)) return raiseWrongArgumentType(vm, "log", "nonzero", makeList1(x), EmptyList);
        return numberLog(x);
    }
    const Object base = argv[1];
    // Either zero is enough to raise, and the error lists both arguments: (log 8 0) reports (8 0).
    if (numberIsExactZero(x) || numberIsExactZero(base))
        return raiseWrongArgumentType(vm, "log", "nonzero", makeList2(x, base), EmptyList);
    bool divisionByZero = false;
    const Object result = numberLogBase(x, base, &divisionByZero);
    // Separate from the zero tests above: this is a division by zero that numberLogBase met while
    // computing.
    if (divisionByZero) return raiseAssertionViolation(vm, "log", "division by zero", makeList2(x, base));
    return result;
}

Object atanEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountBetween(vm, "atan", argc, 1, 2));
    // The two forms accept different arguments: one argument may be complex, two must both be
    // real. The one-argument kernel can refuse through its flag, as the arctangent is undefined at
    // i and -i.
    if (argc == 1) {
        KELP_CHECK(checkAnyNumber(vm, "atan", argv[0]));
        bool divisionByZero = false;
        const Object result = numberAtan(argv[0], &divisionByZero);
        if (divisionByZero) return raiseAssertionViolation(vm, "atan", "division by zero", makeList1(argv[0]));
        return result;
    }
    KELP_CHECK(checkReal(vm, "atan", argv[0]));
    KELP_CHECK(checkReal(vm, "atan", argv[1]));
    return numberAtan2(argv[0], argv[1]);
}

Object exptEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "expt", argc, 2));
    const Object base = argv[0], exponent = argv[1];
    KELP_CHECK(checkAnyNumber(vm, "expt", base));
    KELP_CHECK(checkAnyNumber(vm, "expt", exponent));
    // Decided before any computing, so that a huge power is never begun. A bignum exponent is
    // refused whatever the base, so even (expt 1 n) raises for such an n, and exptResultTooBig is
    // not asked about one.
    if (exponent.isBignum() || exptResultTooBig(base, exponent))
        return raiseImplementationRestriction(vm, "expt", "too big", makeList2(base, exponent));
    const Object result = numberExpt(base, exponent);
    // The kernel's one remaining refusal: zero to a negative power.
    // The exact 0 to a negative power: R6RS names this an implementation
    // restriction.
    if (result == UnspecifiedValue)
        return raiseImplementationRestriction(vm, "expt", "division by zero", makeList2(base, exponent));
    return result;
}

}  // namespace scheme
