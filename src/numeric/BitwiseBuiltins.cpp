// The bitwise builtins over exact integers of any size.
#include "core/Builtin.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Arithmetic.h"
#include "numeric/Bitwise.h"
#include "numeric/BuiltinSupport.h"

namespace scheme {

using namespace numeric_detail;

namespace {

Object unary(VM* vm, const char* who, int argc, Object* argv, Object (*f)(Object))
{
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkExactInteger(vm, who, argv[0]));
    return f(argv[0]);
}

// No argument: the identity; one: the argument unchecked; more: a left
// fold that checks each argument as it reaches it.
Object fold(VM* vm, const char* who, int argc, Object* argv, Object identity, Object (*op)(Object, Object))
{
    if (argc == 0) return identity;
    if (argc == 1) return argv[0];
    KELP_CHECK(checkExactInteger(vm, who, argv[0]));
    Object acc = argv[0];
    for (int i = 1; i < argc; i++) {
        KELP_CHECK(checkExactInteger(vm, who, argv[i]));
        acc = op(acc, argv[i]);
    }
    return acc;
}

// A left shift whose result would not fit in memory raises rather than
// letting GMP abort the process.
Object shiftLeft(VM* vm, const char* who, Object x, Object n)
{
    if (x == Object::makeFixnum(0)) return x;
    if (n.isBignum()) return raiseImplementationRestriction(vm, who, "too big", makeList2(x, n));
    const int64_t shift = n.toFixnum();
    if (exactIntegerBitLength(x) + shift > maxIntegerBits)
        return raiseImplementationRestriction(vm, who, "too big", makeList2(x, n));
    return numberShiftLeft(x, shift);
}

// The amount may be any exact integer: a right shift by more bits than a
// fixnum counts gives 0 or -1, a left shift that far is too big unless of 0.
bool checkShiftArguments(VM* vm, const char* who, int argc, Object* argv, bool nonNegative)
{
    if (!checkArgumentCount(vm, who, argc, 2) || !checkExactInteger(vm, who, argv[0])) return false;
    if (!argv[1].isBignum() && !checkFixnumArgument(vm, who, argv[1])) return false;
    return !nonNegative || checkType(vm, who, "fixnum greater than zero", argv[1], !numberIsNegative(argv[1]));
}

// x shifted right by the exact integer n >= 0.
Object shiftRight(Object x, Object n)
{
    if (n.isBignum()) return Object::makeFixnum(numberIsNegative(x) ? -1 : 0);
    return numberShiftRight(x, n.toFixnum());
}

}  // namespace

Object bitwiseNotEx(VM* vm, int argc, Object* argv) { return unary(vm, "bitwise-not", argc, argv, numberBitwiseNot); }

Object bitwiseFirstBitSetEx(VM* vm, int argc, Object* argv)
{
    return unary(vm, "bitwise-first-bit-set", argc, argv, numberFirstBitSet);
}

Object bitwiseLengthEx(VM* vm, int argc, Object* argv) { return unary(vm, "bitwise-length", argc, argv, numberBitLength); }
Object bitwiseBitCountEx(VM* vm, int argc, Object* argv) { return unary(vm, "bitwise-bit-count", argc, argv, numberBitCount); }

Object bitwiseAndEx(VM* vm, int argc, Object* argv)
{
    return fold(vm, "bitwise-and", argc, argv, Object::makeFixnum(-1), numberBitwiseAnd);
}

Object bitwiseIorEx(VM* vm, int argc, Object* argv)
{
    return fold(vm, "bitwise-ior", argc, argv, Object::makeFixnum(0), numberBitwiseIor);
}

Object bitwiseXorEx(VM* vm, int argc, Object* argv)
{
    return fold(vm, "bitwise-xor", argc, argv, Object::makeFixnum(0), numberBitwiseXor);
}

Object bitwiseArithmeticShiftRightEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkShiftArguments(vm, "bitwise-arithmetic-shift-right", argc, argv, true));
    return shiftRight(argv[0], argv[1]);
}

Object bitwiseArithmeticShiftLeftEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkShiftArguments(vm, "bitwise-arithmetic-shift-left", argc, argv, true));
    return shiftLeft(vm, "bitwise-arithmetic-shift-left", argv[0], argv[1]);
}

Object bitwiseArithmeticShiftEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkShiftArguments(vm, "bitwise-arithmetic-shift", argc, argv, false));
    if (numberIsNegative(argv[1])) return shiftRight(argv[0], numberNegate(argv[1]));
    return shiftLeft(vm, "bitwise-arithmetic-shift", argv[0], argv[1]);
}

}  // namespace scheme
