// The integer-division builtins: div and div0 on any reals; quotient,
// remainder and modulo on integers held as fixnums, Bignums or integral
// Flonums (the Flonum cases answer Flonums).
#include <cmath>

#include "core/Builtin.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Arithmetic.h"
#include "numeric/BuiltinSupport.h"

namespace scheme {

using namespace numeric_detail;

namespace {

// Comparing an operand with Zero finds the exact 0; a Flonum 0.0 is a different object and needs
// the separate tests in integerDivision and divEx.
const Object Zero = Object::makeFixnum(0);
const Object One = Object::makeFixnum(1);
const Object Two = Object::makeFixnum(2);

enum Division { Quotient, Remainder, Modulo };

// Expects a non-zero y and at least one Bignum: two fixnums are always answered earlier, so in the
// remainder branches an operand that is not a fixnum can be read with bignumValue. The quotient
// -2^63 / -1 also ends up here, because 2^63 does not fit in an int64_t.
Object exactDivision(Division kind, Object x, Object y)
{
    // integerDivision has answered the operands within 64 bits.
    if (kind == Quotient) {
        mpz_t a, b;
        initMpzFromInteger(a, x);
        initMpzFromInteger(b, y);
        mpz_tdiv_q(a, a, b);
        return takeIntegerFromMpz(a);
    }
    Object r;
    if (x.isFixnum())
        r = intRemainderBignum(x.toFixnum(), bignumValue(y));
    else if (y.isFixnum())
        r = bignumRemainderInt(bignumValue(x), y.toFixnum());
    else
        r = bignumRemainder(bignumValue(x), bignumValue(y));
    // The remainder has the sign of x, so modulo adds y once when the signs differ: -7 by 2 leaves
    // -1, and -1 + 2 = 1. A zero remainder must stay 0, not become y.
    if (kind == Modulo && r != Zero && numberIsNegative(y) != numberIsNegative(r)) return numberAdd(r, y);
    return r;
}

Object flonumDivision(Division kind, double x, double y)
{
    if (kind == Quotient) return makeFlonum(std::trunc(x / y));
    // fmod takes the sign of x, and the next line moves a modulo to the sign of y, as
    // exactDivision does.
    double r = std::fmod(x, y);
    if (kind == Modulo && r != 0 && ((r > 0) != (y > 0))) r += y;
    return makeFlonum(r);
}

// Two fixnums and a divisor that is not 0, the usual case, are answered
// before any check.
bool fixnumOperands(int argc, const Object* argv)
{
    return argc == 2 && argv[0].isFixnum() && argv[1].isFixnum() && argv[1] != Zero;
}

Object integerDivision(VM* vm, const char* who, int argc, Object* argv, Division kind)
{
    int64_t a, b;
    // This runs before the argument count is checked, so argc == 2 has to come first to guard the
    // reads of argv. INT64_MIN by -1 is kept out because both / and % overflow on it in C++.
    if (argc == 2 && exactIntegerToInt64(argv[0], &a) && exactIntegerToInt64(argv[1], &b) && b != 0 &&
        !(b == -1 && a == INT64_MIN)) {
        // Two exact integers within 64 bits: what exactDivision would answer.
        if (kind == Quotient) return makeIntegerFromInt64(a / b);
        int64_t r = a % b;
        if (kind == Modulo && r != 0 && ((r > 0) != (b > 0))) r += b;
        return makeIntegerFromInt64(r);
    }
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    const Object x = argv[0], y = argv[1];
    for (Object operand : {x, y}) {
        if (!objectIsExactInteger(operand) && !operand.isFlonum())
            return raiseWrongArgumentType(vm, who, "number", makeList2(x, y), EmptyList);
    }
    for (Object operand : {x, y}) {
        if (!operand.isFlonum()) continue;
        const double d = flonumValue(operand);
        // This must precede the floor test, which an infinity would pass since its floor is
        // itself.
        if (!std::isfinite(d))
            return raiseImplementationRestriction(vm, who, "no exact representation", makeList2(x, y));
        if (std::floor(d) != d) return raiseWrongArgumentType(vm, who, "integer", makeList2(x, y), EmptyList);
    }
    // GMP traps on a zero divisor, so this has to come before exactDivision. The comparison with
    // 0.0 also catches -0.0.
    if (y == Zero || (y.isFlonum() && flonumValue(y) == 0.0))
        return raiseAssertionViolation(vm, who, "must be non-zero", makeList2(x, y));
    if (x.isFlonum() || y.isFlonum()) return flonumDivision(kind, numberToDouble(x), numberToDouble(y));
    return exactDivision(kind, x, y);
}

}  // namespace

Object divEx(VM* vm, int argc, Object* argv)
{
    if (fixnumOperands(argc, argv)) return fixnumDivToObject(argv[0].toFixnum(), argv[1].toFixnum());
    KELP_CHECK(checkArgumentCount(vm, "div", argc, 2));
    const Object x = argv[0], y = argv[1];
    KELP_CHECK(checkReal(vm, "div", x));
    KELP_CHECK(checkReal(vm, "div", y));
    if (flonumIsInfinite(x) || flonumIsNaN(x))
        return raiseWrongArgumentType(vm, "div", "neither infinite nor a NaN", x, EmptyList);
    if (y == Zero) return raiseAssertionViolation(vm, "div", "div by 0 is not defined", makeList2(x, y));
    if (y.isFlonum() && flonumValue(y) == 0.0)
        return raiseAssertionViolation(vm, "div", "div by 0.0 is not defined", makeList2(x, y));
    if (x.isFixnum() && y.isFixnum()) return fixnumDivToObject(x.toFixnum(), y.toFixnum());
    if (x.isFlonum() && y.isFlonum()) {
        const double a = flonumValue(x), b = flonumValue(y);
        // For a negative divisor the quotient is rounded up, which keeps the remainder
        // non-negative: -7.0 by -2.0 gives -floor(-3.5) = 4.0, and -7 - (-2 * 4) = 1.
        return makeFlonum(b > 0 ? std::floor(a / b) : -std::floor(a / -b));
    }
    bool unused = false;
    if (numberIsNegative(y)) return numberNegate(numberFloor(numberDiv(x, numberNegate(y), &unused)));
    return numberFloor(numberDiv(x, y, &unused));
}

// The value errors come from div itself, under its own who.
Object div0Ex(VM* vm, int argc, Object* argv)
{
    if (fixnumOperands(argc, argv)) return makeIntegerFromInt64(fixnumDiv0(argv[0].toFixnum(), argv[1].toFixnum()));
    KELP_CHECK(checkArgumentCount(vm, "div0", argc, 2));
    const Object x = argv[0], y = argv[1];
    KELP_CHECK(checkReal(vm, "div0", x));
    KELP_CHECK(checkReal(vm, "div0", y));
    const Object d = divEx(vm, argc, argv);
    if (d == UnspecifiedValue) return UnspecifiedValue;
    const Object m = numberSub(x, numberMul(d, y));
    bool unused = false;
    // m is what div leaves over, and h is half of |y|. From h upwards the quotient moves one step,
    // which takes |y| off the remainder: 7 by 4 has d = 1, m = 3, h = 2, so the answer is 2 with
    // -1 left over. For 7 by -4, d = -1 becomes -2.
    const Object h = numberAbs(numberDiv(y, Two, &unused));
    if (numberLt(m, h)) return d;
    return numberIsNegative(y) ? numberSub(d, One) : numberAdd(d, One);
}

Object quotientEx(VM* vm, int argc, Object* argv) { return integerDivision(vm, "quotient", argc, argv, Quotient); }
Object remainderEx(VM* vm, int argc, Object* argv) { return integerDivision(vm, "remainder", argc, argv, Remainder); }
Object moduloEx(VM* vm, int argc, Object* argv) { return integerDivision(vm, "modulo", argc, argv, Modulo); }

}  // namespace scheme
