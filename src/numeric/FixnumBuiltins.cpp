// The fx builtins: fixnums in, fixnums out. A result outside the fixnum
// range is an implementation restriction, never a Bignum; bit indexes,
// bounds and shift amounts outside 0 .. 29 are assertion violations with
// all the arguments as irritants.
//
// Values are the sign-extended 30-bit v of each fixnum, computed in 64
// bits (products included), so no intermediate overflows; results that
// touch bit 29 are sign-extended back from 30 bits.
#include "core/Builtin.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Arithmetic.h"
#include "numeric/BuiltinSupport.h"

namespace scheme {

using namespace numeric_detail;

namespace {

// The highest bit index, which is the sign bit of a fixnum. Field ends are exclusive and also
// limited to MaxBit, so a bit field covers bits 0 .. 28 at most and never includes the sign.
constexpr int64_t MaxBit = FixnumWidth - 1;  // 29

// Makes no range check of its own: the caller must have tested v with isFixnumRange or know that
// its operation cannot leave the range.
Object fixnum(int64_t v) { return Object::makeFixnum(v); }

// The 30-bit two's-complement reading of the low 30 bits of v.
int64_t signExtend30(uint64_t v) { return static_cast<int64_t>(v << 34) >> 34; }

// The lowest bits set, so lowMask(3) is 7 and lowMask(0) is 0. The shift is defined for 0 .. 63,
// and callers pass bounds or widths of at most MaxBit.
uint64_t lowMask(int64_t bits) { return (uint64_t(1) << bits) - 1; }

// Stops at the first argument that fails, so one call raises at most one condition. With no
// arguments it answers true.
bool checkAllFixnums(VM* vm, const char* who, int argc, Object* argv)
{
    for (int i = 0; i < argc; i++)
        if (!checkFixnumArgument(vm, who, argv[i])) return false;
    return true;
}

// Exactly n fixnum arguments.
bool checkFixnumArguments(VM* vm, const char* who, int argc, Object* argv, int n)
{
    // The count is tested first, so a caller that gets true may read argv[0] .. argv[n - 1]
    // without further checks.
    return checkArgumentCount(vm, who, argc, n) && checkAllFixnums(vm, who, argc, argv);
}

Object outOfRange(VM* vm, const char* who, int argc, Object* argv)
{
    return raiseAssertionViolation(vm, who, "out of range", argumentList(argc, argv));
}

bool inBitRange(int64_t i) { return i >= 0 && i <= MaxBit; }

using Relation = bool (*)(int64_t, int64_t);

// Compares neighbours from left to right and answers at the first pair that fails. Arguments after
// that pair are not type-checked: fx<? on 2, 1 and a string answers false at 2 < 1 and never looks
// at the string.
Object compareChain(VM* vm, const char* who, int argc, Object* argv, Relation relation)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 2));
    for (int i = 0; i + 1 < argc; i++) {
        KELP_CHECK(checkFixnumArgument(vm, who, argv[i]));
        KELP_CHECK(checkFixnumArgument(vm, who, argv[i + 1]));
        if (!relation(argv[i].toFixnum(), argv[i + 1].toFixnum())) return FalseValue;
    }
    return TrueValue;
}

using Unary = int64_t (*)(int64_t);

// The result of f is not range-checked, so f must map every fixnum to a fixnum. Complement, bit
// count, bit length and first set bit all do.
Object unary(VM* vm, const char* who, int argc, Object* argv, Unary f)
{
    KELP_CHECK(checkFixnumArguments(vm, who, argc, argv, 1));
    return fixnum(f(argv[0].toFixnum()));
}

Object unaryPredicate(VM* vm, const char* who, int argc, Object* argv, bool (*f)(int64_t))
{
    KELP_CHECK(checkFixnumArguments(vm, who, argc, argv, 1));
    return makeBoolean(f(argv[0].toFixnum()));
}

// start is the identity of op and therefore the answer when there are no arguments, -1 for fxand.
// And, or and xor of sign-extended values are again sign-extended, so the accumulator always fits
// a fixnum.
Object bitFold(VM* vm, const char* who, int argc, Object* argv, int64_t start, int64_t (*op)(int64_t, int64_t))
{
    int64_t acc = start;
    for (int i = 0; i < argc; i++) {
        KELP_CHECK(checkFixnumArgument(vm, who, argv[i]));
        acc = op(acc, argv[i].toFixnum());
    }
    return fixnum(acc);
}

// start is the value that no fixnum can be worse than, so the first argument that differs from it
// replaces it. If all arguments equal start, start is already the right answer. Unlike
// compareChain, this checks every argument.
Object extremum(VM* vm, const char* who, int argc, Object* argv, int64_t start, bool (*better)(int64_t, int64_t))
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 1));
    Object best = fixnum(start);
    for (int i = 0; i < argc; i++) {
        KELP_CHECK(checkFixnumArgument(vm, who, argv[i]));
        if (better(argv[i].toFixnum(), best.toFixnum())) best = argv[i];
    }
    return best;
}

// Mod and Mod0 have no computation of their own: division finds the quotient of Div or Div0 and
// subtracts y times it from x.
enum DivisionKind { Div, Mod, Div0, Mod0 };

Object division(VM* vm, const char* who, int argc, Object* argv, DivisionKind kind)
{
    KELP_CHECK(checkFixnumArguments(vm, who, argc, argv, 2));
    const int64_t x = argv[0].toFixnum(), y = argv[1].toFixnum();
    if (y == 0) return raiseAssertionViolation(vm, who, "Dividing by zero", EmptyList);
    const int64_t d = (kind == Div || kind == Mod) ? fixnumDiv(x, y) : fixnumDiv0(x, y);
    // The remainder is returned before the quotient is range-checked, because it can fit when the
    // quotient does not: -2^29 by -1 has the quotient 2^29, one above the greatest fixnum, but the
    // remainder 0.
    if (kind == Mod || kind == Mod0) return fixnum(x - y * d);
    if (!isFixnumRange(d)) return raiseImplementationRestriction(vm, who, "result is not a fixnum", makeList2(argv[0], argv[1]));
    return fixnum(d);
}

// A negative v is measured by its complement, so the sign bits do not count: -8 becomes 7 and
// gives 3, and -1 becomes 0 and gives 0. Zero needs its own case because __builtin_clzll is
// undefined for it. For 5 there are 61 leading zeros, and 64 - 61 = 3.
int64_t bitLength(int64_t v) { return v < 0 ? bitLength(~v) : (v == 0 ? 0 : 64 - __builtin_clzll(static_cast<uint64_t>(v))); }

}  // namespace

// --- Comparisons and predicates ------------------------------------------------------------

Object fxEqPEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fx=?", argc, argv, [](int64_t a, int64_t b) { return a == b; }); }
Object fxLtPEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fx<?", argc, argv, [](int64_t a, int64_t b) { return a < b; }); }
Object fxLePEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fx<=?", argc, argv, [](int64_t a, int64_t b) { return a <= b; }); }
Object fxGtPEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fx>?", argc, argv, [](int64_t a, int64_t b) { return a > b; }); }
Object fxGePEx(VM* vm, int argc, Object* argv) { return compareChain(vm, "fx>=?", argc, argv, [](int64_t a, int64_t b) { return a >= b; }); }

Object fxzeroPEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "fxzero?", argc, argv, [](int64_t v) { return v == 0; }); }
Object fxpositivePEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "fxpositive?", argc, argv, [](int64_t v) { return v > 0; }); }
Object fxnegativePEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "fxnegative?", argc, argv, [](int64_t v) { return v < 0; }); }
// Testing the low bit works for negative values too, where v % 2 would give -1 for an odd v.
Object fxoddPEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "fxodd?", argc, argv, [](int64_t v) { return (v & 1) != 0; }); }
Object fxevenPEx(VM* vm, int argc, Object* argv) { return unaryPredicate(vm, "fxeven?", argc, argv, [](int64_t v) { return (v & 1) == 0; }); }

Object fxminEx(VM* vm, int argc, Object* argv)
{
    // Starting from the greatest fixnum means any smaller argument takes over; fxmax mirrors this
    // with the least one.
    return extremum(vm, "fxmin", argc, argv, GreatestFixnum, [](int64_t a, int64_t b) { return a < b; });
}

Object fxmaxEx(VM* vm, int argc, Object* argv)
{
    return extremum(vm, "fxmax", argc, argv, LeastFixnum, [](int64_t a, int64_t b) { return a > b; });
}

// --- Arithmetic ------------------------------------------------------------------------------------

Object fxAddEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fx+", argc, argv, 2));
    const int64_t r = argv[0].toFixnum() + argv[1].toFixnum();
    // The sum is exact in 64 bits, so testing afterwards is enough: 536870911 + 1 = 536870912 is
    // one past the greatest fixnum and raises.
    if (!isFixnumRange(r)) return raiseImplementationRestriction(vm, "fx+", "sum is not a fixnum", makeList2(argv[0], argv[1]));
    return fixnum(r);
}

Object fxSubEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountBetween(vm, "fx-", argc, 1, 2));
    KELP_CHECK(checkAllFixnums(vm, "fx-", argc, argv));
    if (argc == 1) {
        // Only the least fixnum fails here, since the range has one more negative value than
        // positive ones: -(-2^29) = 2^29 does not fit.
        const int64_t r = -argv[0].toFixnum();
        if (!isFixnumRange(r)) return raiseImplementationRestriction(vm, "fx-", "result is not a fixnum", makeList1(argv[0]));
        return fixnum(r);
    }
    const int64_t r = argv[0].toFixnum() - argv[1].toFixnum();
    if (!isFixnumRange(r))
        return raiseImplementationRestriction(vm, "fx-", "difference is not a fixnum", makeList2(argv[0], argv[1]));
    return fixnum(r);
}

Object fxMulEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fx*", argc, argv, 2));
    const int64_t r = argv[0].toFixnum() * argv[1].toFixnum();  // |r| < 2^58
    if (!isFixnumRange(r)) return raiseImplementationRestriction(vm, "fx*", "product is not a fixnum", makeList2(argv[0], argv[1]));
    return fixnum(r);
}

Object fxdivEx(VM* vm, int argc, Object* argv) { return division(vm, "fxdiv", argc, argv, Div); }
Object fxmodEx(VM* vm, int argc, Object* argv) { return division(vm, "fxmod", argc, argv, Mod); }
Object fxdiv0Ex(VM* vm, int argc, Object* argv) { return division(vm, "fxdiv0", argc, argv, Div0); }
Object fxmod0Ex(VM* vm, int argc, Object* argv) { return division(vm, "fxmod0", argc, argv, Mod0); }

// --- Bits --------------------------------------------------------------------------------------------

Object fxnotEx(VM* vm, int argc, Object* argv) { return unary(vm, "fxnot", argc, argv, [](int64_t v) { return ~v; }); }

Object fxandEx(VM* vm, int argc, Object* argv) { return bitFold(vm, "fxand", argc, argv, -1, [](int64_t a, int64_t b) { return a & b; }); }
Object fxiorEx(VM* vm, int argc, Object* argv) { return bitFold(vm, "fxior", argc, argv, 0, [](int64_t a, int64_t b) { return a | b; }); }
Object fxxorEx(VM* vm, int argc, Object* argv) { return bitFold(vm, "fxxor", argc, argv, 0, [](int64_t a, int64_t b) { return a ^ b; }); }

Object fxifEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxif", argc, argv, 3));
    const int64_t mask = argv[0].toFixnum(), a = argv[1].toFixnum(), b = argv[2].toFixnum();
    // Picks each bit from a where mask has a 1 and from b where it has a 0. With mask 12, a 10 and
    // b 5, the halves are 8 and 1, giving 9. The inputs are sign-extended, so the result is too
    // and needs no range check.
    return fixnum((mask & a) | (~mask & b));
}

Object fxbitCountEx(VM* vm, int argc, Object* argv)
{
    return unary(vm, "fxbit-count", argc, argv, [](int64_t v) -> int64_t {
        // For a negative v this is the complement of the count of ~v, so the result is always
        // negative: -8 has ~v = 7 with three bits, giving -4, and -1 gives -1.
        return v >= 0 ? __builtin_popcountll(static_cast<uint64_t>(v)) : -__builtin_popcountll(static_cast<uint64_t>(~v)) - 1;
    });
}

Object fxlengthEx(VM* vm, int argc, Object* argv) { return unary(vm, "fxlength", argc, argv, bitLength); }

Object fxfirstBitSetEx(VM* vm, int argc, Object* argv)
{
    // Zero has no set bit and answers -1; it must not reach __builtin_ctzll, which is undefined
    // for 0. Negative values work unchanged: both 8 and -8 give 3.
    return unary(vm, "fxfirst-bit-set", argc, argv,
                 [](int64_t v) -> int64_t { return v == 0 ? -1 : __builtin_ctzll(static_cast<uint64_t>(v)); });
}

Object fxbitSetPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxbit-set?", argc, argv, 2));
    const int64_t v = argv[0].toFixnum(), i = argv[1].toFixnum();
    if (!inBitRange(i)) return outOfRange(vm, "fxbit-set?", argc, argv);
    // Index 29 reads the sign, so for -1 the answer is true at every permitted index.
    return makeBoolean(((v >> i) & 1) != 0);
}

Object fxcopyBitEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxcopy-bit", argc, argv, 3));
    const int64_t v = argv[0].toFixnum(), i = argv[1].toFixnum(), bit = argv[2].toFixnum();
    if (!inBitRange(i) || (bit != 0 && bit != 1)) return outOfRange(vm, "fxcopy-bit", argc, argv);
    // The bit is cleared first so that or-ing in a 0 works as well as a 1. Sign extension matters
    // for index 29: setting it in 0 gives 2^29, which reads back as -2^29, and clearing it in -1
    // gives 2^29 - 1.
    const uint64_t cleared = static_cast<uint64_t>(v) & ~(uint64_t(1) << i);
    return fixnum(signExtend30(cleared | (static_cast<uint64_t>(bit) << i)));
}

Object fxbitFieldEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxbit-field", argc, argv, 3));
    const int64_t v = argv[0].toFixnum(), start = argv[1].toFixnum(), end = argv[2].toFixnum();
    if (!inBitRange(start) || !inBitRange(end) || start > end) return outOfRange(vm, "fxbit-field", argc, argv);
    // Takes bits start .. end - 1 and moves them down to bit 0: for 54 (binary 110110) with bounds
    // 1 and 4, the low four bits are 6 and the shift gives 3. The result is below 2^29 and never
    // negative, so no sign extension is needed. Equal bounds give 0.
    return fixnum(static_cast<int64_t>((static_cast<uint64_t>(v) & lowMask(end)) >> start));
}

Object fxcopyBitFieldEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxcopy-bit-field", argc, argv, 4));
    const int64_t v = argv[0].toFixnum(), start = argv[1].toFixnum(), end = argv[2].toFixnum();
    const int64_t m = argv[3].toFixnum();
    if (!inBitRange(start) || !inBitRange(end) || start > end) return outOfRange(vm, "fxcopy-bit-field", argc, argv);
    const uint64_t mask = lowMask(end) & ~lowMask(start);
    // Bits of m too high for the field are cut off by the mask: writing 7 into bits 1 .. 2 of 0
    // gives 14 & 6 = 6. With equal bounds the mask is 0 and v comes back unchanged.
    const uint64_t r = (static_cast<uint64_t>(v) & ~mask) | ((static_cast<uint64_t>(m) << start) & mask);
    return fixnum(signExtend30(r));
}

Object fxrotateBitFieldEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxrotate-bit-field", argc, argv, 4));
    const int64_t v = argv[0].toFixnum(), start = argv[1].toFixnum(), end = argv[2].toFixnum();
    const int64_t count = argv[3].toFixnum();
    // count must be smaller than the field's width, so an empty field raises for every count, even
    // 0.
    if (!inBitRange(start) || !inBitRange(end) || !inBitRange(count) || start > end || count >= end - start)
        return outOfRange(vm, "fxrotate-bit-field", argc, argv);
    const int64_t width = end - start;
    const uint64_t mask = lowMask(end) & ~lowMask(start);
    const uint64_t field = (static_cast<uint64_t>(v) & lowMask(end)) >> start;
    // Bits pushed out at the top of the field come back at its bottom. A three-bit field 110
    // rotated by 1 gives 1100 | 1 = 1101, and cutting to the width leaves 101. With count 0 the
    // right shift clears the whole field, so only the field itself remains.
    const uint64_t rotated = ((field << count) | (field >> (width - count))) & lowMask(width);
    return fixnum(signExtend30((static_cast<uint64_t>(v) & ~mask) | ((rotated << start) & mask)));
}

Object fxreverseBitFieldEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxreverse-bit-field", argc, argv, 3));
    const int64_t start = argv[1].toFixnum(), end = argv[2].toFixnum();
    if (!inBitRange(start) || !inBitRange(end) || start > end) return outOfRange(vm, "fxreverse-bit-field", argc, argv);
    uint64_t v = static_cast<uint64_t>(argv[0].toFixnum());
    // Works inwards from both ends of the field and swaps two bits by flipping both when they
    // differ. For 1 with bounds 0 and 3, bits 0 and 2 differ, and 1 ^ 5 = 4. A field of no bits or
    // one bit never enters the loop.
    for (int64_t i = start, j = end - 1; i < j; i++, j--) {
        const uint64_t bi = (v >> i) & 1, bj = (v >> j) & 1;
        if (bi != bj) v ^= (uint64_t(1) << i) | (uint64_t(1) << j);
    }
    return fixnum(signExtend30(v));
}

Object fxarithmeticShiftEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxarithmetic-shift", argc, argv, 2));
    const int64_t v = argv[0].toFixnum(), s = argv[1].toFixnum();
    // The limit keeps both shifts below defined: s never reaches the word size, and v times 2^29
    // stays well within 64 bits.
    if (s < -MaxBit || s > MaxBit) return outOfRange(vm, "fxarithmetic-shift", argc, argv);
    // The right shift rounds towards negative infinity: -5 shifted by 1 gives -3, not -2.
    if (s < 0) return fixnum(v >> -s);
    // Multiplying by a power of two gives the shifted value for negative v as well. Bits are never
    // dropped at the top: 1 shifted by 29 is 2^29, which is outside the range and raises.
    const int64_t r = v * (int64_t(1) << s);
    if (!isFixnumRange(r))
        return raiseImplementationRestriction(vm, "fxarithmetic-shift", "result is not a fixnum", makeList2(argv[0], argv[1]));
    return fixnum(r);
}

Object fxarithmeticShiftLeftEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxarithmetic-shift-left", argc, argv, 2));
    const int64_t v = argv[0].toFixnum(), s = argv[1].toFixnum();
    // Unlike fxarithmetic-shift, a negative amount is refused here instead of shifting the other
    // way.
    if (!inBitRange(s)) return outOfRange(vm, "fxarithmetic-shift-left", argc, argv);
    const int64_t r = v * (int64_t(1) << s);
    if (!isFixnumRange(r))
        return raiseImplementationRestriction(vm, "fxarithmetic-shift-left", "result is not a fixnum",
                                              makeList2(argv[0], argv[1]));
    return fixnum(r);
}

Object fxarithmeticShiftRightEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkFixnumArguments(vm, "fxarithmetic-shift-right", argc, argv, 2));
    const int64_t v = argv[0].toFixnum(), s = argv[1].toFixnum();
    if (!inBitRange(s)) return outOfRange(vm, "fxarithmetic-shift-right", argc, argv);
    // A right shift never increases the magnitude, so no range check follows. An amount of 29
    // leaves 0 or -1, according to the sign.
    return fixnum(v >> s);
}

}  // namespace scheme
