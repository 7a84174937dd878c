// Every numeric, fixnum, flonum and bitwise builtin: one table of calls
// with their expected value or condition.
//
// Expected forms:
//   "1024"                 the result's written form (kind optional: F B Q D Z)
//   "=0"                   the very object passed as argument 0
//   "=nan" "=+inf" "=-inf" the shared NaN / infinity constants
//   "!a|message|irritants" an &assertion; "!i|..." an &implementation-restriction
//   "!a@div|..."           the same, raised under another who
//   "!count|1|2"           wrong count (required 1, got 2); "!atleast|2|1";
//                          "!between|1|2|3"
//   "!type|number|x"       a wrong-type condition for the written object x
//
// The value rows were checked once against Chez Scheme as an oracle (the
// DISABLED_WriteOracleScript test writes the script); the rows marked with
// a note differ from Chez on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "NumericTestSupport.h"
#include "core/Builtin.h"
#include "core/Raise.h"
#include "numeric/Numeric.h"

namespace scheme {
namespace {

using numeric_test::invariantViolation;
using numeric_test::kindOf;
using numeric_test::num;
using numeric_test::show;

// Looks up the C++ function behind each builtin's Scheme name, so the tests call builtins
// directly, without reading or evaluating Scheme source. The map is a function-local static: it is
// built on the first call and shared by the later ones.
const std::map<std::string, BuiltinFunction>& builtinsByName()
{
    // The list header is included inside the initializer with BUILTIN defined to produce one
    // {name, fn} pair, so the table follows the header by itself. BUILTIN_AGAIN expands to
    // nothing, so an entry under that macro adds no pair. Both macros are undefined right
    // afterwards, which leaves the names free for another expansion. If two pairs carried the same
    // name, std::map would keep the first.
    static const std::map<std::string, BuiltinFunction> table = {
#define BUILTIN(fn, name) {name, fn},
#define BUILTIN_AGAIN(fn, name)
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN
    };
    // Returned by reference because the Table test compares an iterator from one call with end()
    // from another. That comparison is only valid when both come from the same map; a copy per
    // call would break it.
    return table;
}

// The builtins of the numeric tower.
const char* const numericBuiltins[] = {
    "greatest-fixnum", "least-fixnum", "fixnum-width", "fixnum?", "flonum?", "bignum?", "rational?", "number?",
    "complex?", "real?", "integer?", "integer-valued?", "rational-valued?", "real-valued?", "exact?", "inexact?",
    "nan?", "finite?", "infinite?", "even?", "odd?", "=", "<", "<=", ">", ">=", "min", "max", "+", "*", "-", "/",
    "exact", "inexact", "make-rectangular", "make-polar", "real-part", "imag-part", "angle", "magnitude",
    "numerator", "denominator", "abs", "floor", "ceiling", "round", "truncate", "exp", "sin", "cos", "tan", "asin",
    "acos", "sqrt", "log", "atan", "expt",
    "div", "div0", "quotient", "remainder", "modulo",
    "fx=?", "fx<?", "fx<=?", "fx>?", "fx>=?", "fxzero?", "fxpositive?", "fxnegative?", "fxodd?", "fxeven?",
    "fxmax", "fxmin", "fx+", "fx*", "fx-", "fxdiv", "fxmod", "fxdiv0", "fxmod0", "fxnot", "fxand", "fxior", "fxxor",
    "fxif", "fxbit-count", "fxlength", "fxfirst-bit-set", "fxbit-set?", "fxcopy-bit", "fxbit-field",
    "fxcopy-bit-field", "fxarithmetic-shift", "fxarithmetic-shift-left", "fxarithmetic-shift-right",
    "fxrotate-bit-field", "fxreverse-bit-field",
    "fl=?", "fl<?", "fl<=?", "fl>?", "fl>=?", "fl+", "fl*", "fl-", "fl/", "flmin", "flmax", "real->flonum",
    "fixnum->flonum", "flzero?", "flpositive?", "flnegative?", "flnan?", "flfinite?", "flinfinite?", "flinteger?",
    "flodd?", "fleven?", "flnumerator", "fldenominator", "flfloor", "flceiling", "fltruncate", "flround", "flabs",
    "flexp", "flsin", "flcos", "fltan", "flasin", "flacos", "flsqrt", "flexpt", "fllog", "flatan", "fldiv", "flmod",
    "fldiv0", "flmod0",
    "bitwise-not", "bitwise-and", "bitwise-ior", "bitwise-xor", "bitwise-bit-count", "bitwise-length",
    "bitwise-first-bit-set", "bitwise-arithmetic-shift", "bitwise-arithmetic-shift-left",
    "bitwise-arithmetic-shift-right",
};

// One call and its outcome, held purely as text. No Scheme object is made while the static table
// is being initialized; the tests convert the arguments when they run. It is an aggregate filled
// by position, so a row that has a note but needs no kind must spell out the 0 between them.
struct Row {
    // Must match the registered name character for character. It is the lookup key, and for a
    // condition row also the expected who, unless the row names another one after '@'.
    const char* builtin;
    // Each string goes through num(), whose notation is wider than Scheme's: "2^40" stands for
    // 1099511627776 and "'a" for the symbol a. An empty list is a real case too, a call with no
    // arguments, as in (+) giving 0.
    std::vector<const char*> args;
    // The first character picks the form: '!' for a condition, '=' for identity with a known
    // object, otherwise the exact written text of the result.
    const char* expected;
    // 0 leaves the representation unchecked. Only value rows look at it; on a row starting with
    // '!' it has no effect.
    char kind = 0;            // the result's representation, when it matters
    // The Table test never reads this, so a row with a note is checked like the others. Its one
    // effect is to keep the row out of the oracle script, where the known difference would
    // otherwise be reported on every run.
    const char* note = nullptr;  // why this row differs from Chez Scheme
};

// Fixnums here are 30 bits, from -2^29 to 2^29-1, so a value such as 2^40 is a bignum here yet a
// fixnum in Chez. Rows that turn on this limit carry the note.
const char* const ChezFixnums = "Chez fixnums are 61 bits wide";
// For example (fx<? 2 1 'a) is #f: 2 < 1 already settles the answer, so the symbol is never
// type-checked. With (fx<? 1 2 'a) the answer is still open and the symbol raises. The generic <
// does not behave this way: (< 3 2 'x) raises for x.
const char* const LaterUnchecked = "arguments after the answer is known are not examined";
// For example (- 1+2.0i 0+2.0i) is 1+0.0i: the real parts 1 and 0 are exact and stay so, while the
// imaginary parts leave an inexact 0.0. The inexact zero also keeps the result complex instead of
// reducing it to 1.
const char* const MixedParts = "complex parts keep their own exactness";
// 2^29 - 1. Kept as text because row arguments are strings. Adding 1 gives 536870912, the smallest
// positive bignum, which is why that number appears in so many overflow rows.
const char* const MaxFx = "536870911";
// -2^29. The range has one more negative value than positive, so negating this, taking its abs or
// dividing it by -1 leaves the fixnum range: the generic operations then answer with the bignum
// 536870912, while fx-, fx* and fxdiv raise.
const char* const MinFx = "-536870912";

// The rows are independent of each other and may be reordered within their groups. Many pairs sit
// on either side of a limit: (+ 2^29 -1) must shrink back to a fixnum, (+ 536870911 1) must grow
// to a bignum. The division rows tell the rounding rules apart: (div -7 2) is -4 because the
// remainder may not be negative, (quotient -13 4) is -3 because it truncates, and (div0 7 2) is 4
// because its remainder lies in [-1, 1), so 7 = 4*2 - 1. A new builtin needs at least one row
// here.
const Row rows[] = {
    // Constants and representation predicates.
    {"greatest-fixnum", {}, "536870911", 'F', ChezFixnums},
    {"least-fixnum", {}, "-536870912", 'F', ChezFixnums},
    {"fixnum-width", {}, "30", 0, ChezFixnums},
    {"greatest-fixnum", {"1"}, "!count|0|1"},
    {"fixnum?", {MaxFx}, "#t"},
    {"fixnum?", {"536870912"}, "#f", 0, ChezFixnums},
    {"fixnum?", {MinFx}, "#t"},
    {"fixnum?", {"-536870913"}, "#f", 0, ChezFixnums},
    {"fixnum?", {}, "!count|1|0"},
    {"flonum?", {"1.0"}, "#t"},
    {"flonum?", {"1"}, "#f"},
    {"bignum?", {"536870912"}, "#t", 0, "no bignum? in Chez"},
    {"bignum?", {"1"}, "#f", 0, "no bignum? in Chez"},
    {"rational?", {"1/2"}, "#t"},
    {"rational?", {"5"}, "#t"},
    {"rational?", {"1.5"}, "#t"},
    {"rational?", {"+inf.0"}, "#f"},
    {"rational?", {"+nan.0"}, "#f"},
    {"rational?", {"1+2i"}, "#f"},
    {"rational?", {"'a"}, "#f"},
    {"number?", {"1+2i"}, "#t"},
    {"number?", {"'a"}, "#f"},
    {"complex?", {"1.5"}, "#t"},
    {"complex?", {"#t"}, "#f"},
    {"real?", {"1/2"}, "#t"},
    {"real?", {"1+0.0i"}, "#f"},
    {"real?", {"'a"}, "#f"},
    {"integer?", {"2.0"}, "#t"},
    {"integer?", {"2.5"}, "#f"},
    {"integer?", {"2^40"}, "#t"},
    {"integer?", {"+inf.0"}, "#f"},
    {"integer?", {"1/2"}, "#f"},
    {"integer?", {"3+0.0i"}, "#f"},
    {"integer-valued?", {"3+0.0i"}, "#t"},
    {"integer-valued?", {"'a"}, "#f"},
    {"integer-valued?", {"3+0.0i"}, "#t"},
    {"integer-valued?", {"3.5"}, "#f"},
    {"rational-valued?", {"1/2+0.0i"}, "#t"},
    {"rational-valued?", {"+nan.0"}, "#f"},
    {"real-valued?", {"1+0.0i"}, "#t"},
    {"real-valued?", {"1+2i"}, "#f"},
    {"real-valued?", {"#\\a"}, "#f"},
    {"exact?", {"1/2"}, "#t"},
    {"exact?", {"1.0"}, "#f"},
    {"exact?", {"1+2.0i"}, "#f"},
    {"exact?", {"'a"}, "!type|number|a"},
    {"inexact?", {"1.0"}, "#t"},
    {"inexact?", {"#t"}, "!type|number|#t"},
    {"nan?", {"+nan.0"}, "#t"},
    {"nan?", {"1"}, "#f"},
    {"nan?", {"'a"}, "!type|real|a"},
    {"finite?", {"+nan.0"}, "#f"},
    {"finite?", {"+inf.0"}, "#f"},
    {"finite?", {"2^40"}, "#t"},
    {"finite?", {"1+2i"}, "!type|real|1+2i"},
    {"infinite?", {"-inf.0"}, "#t"},
    {"infinite?", {"+nan.0"}, "#f"},
    {"even?", {"4.0"}, "#t"},
    {"even?", {"2^40"}, "#t"},
    {"even?", {"0"}, "#t"},
    {"even?", {"1.5"}, "!type|integer|1.5"},
    {"odd?", {"3.0"}, "#t"},
    {"odd?", {"-3"}, "#t"},
    {"odd?", {"1.5"}, "!type|integer|1.5"},
    {"odd?", {"+inf.0"}, "!type|integer|+inf.0"},
    {"odd?", {"1", "2"}, "!count|1|2"},
    // Comparisons, min and max.
    {"<", {"1", "2", "3"}, "#t"},
    {"<", {"3", "2", "'x"}, "!type|real|x"},
    {"<", {"1", "'x"}, "!type|real|x"},
    {"<", {"1"}, "!atleast|2|1", 0, "Chez accepts one argument"},
    {"<", {"1", "1+2i"}, "!type|real|1+2i"},
    {"<", {"-2^40", MinFx, "0", "1/2", "0.75", MaxFx, "2^40"}, "#t"},
    {"<", {"1", "+nan.0"}, "#f"},
    {"<=", {"1", "1", "2"}, "#t"},
    {"<=", {"2", "1"}, "#f"},
    {">", {"2^40", MaxFx}, "#t"},
    {">", {"1/2", "1/3", "0"}, "#t"},
    {">=", {"1/2", "0.5"}, "#t"},
    {">=", {"+nan.0", "+nan.0"}, "#f"},
    {"=", {"1", "1.0", "1+0.0i"}, "#t"},
    {"=", {"1", "1+2i"}, "#f"},
    {"=", {"1/2", "0.5"}, "#t"},
    {"=", {"+nan.0", "+nan.0"}, "#f"},
    {"=", {"2^40", "2^40"}, "#t"},
    {"=", {"1", "'a"}, "!type|number|a"},
    {"=", {"1", "2", "'a"}, "!type|number|a"},
    // Exact against inexact compares exactly (transitive): 1e23 is
    // 99999999999999991611392, 1e100 lies above 10^100.
    {"=", {"10^23", "1e23"}, "#f"},
    {"<", {"1e23", "10^23"}, "#t"},
    {"<", {"10^100", "1e100"}, "#t"},
    {"=", {"9007199254740993", "9007199254740992.0"}, "#f"},
    {">", {"1/3", "0.3333333333333333"}, "#t"},
    {"=", {"1/2", "0.5", "2/4"}, "#t"},
    {"<", {"2^2000", "+inf.0"}, "#t"},
    {"=", {}, "!atleast|2|0"},
    {"min", {"1", "2.0"}, "1.0", 'D', "inexact contagion"},
    {"max", {"1", "2.0"}, "2.0", 'D'},
    {"min", {"3", "1/2", "2^40"}, "1/2", 'Q'},
    {"max", {"3", "1/2", "2^40"}, "1099511627776", 'B'},
    {"max", {"-inf.0", "-2^2000"}, "-inf.0"},
    {"min", {"2^2000"}, "=0"},
    {"min", {"3", "+nan.0", "'x"}, "+nan.0", 0, LaterUnchecked},
    {"max", {}, "!atleast|1|0"},
    {"min", {"1", "'a"}, "!type|real|a"},
    // Arithmetic.
    {"+", {}, "0", 'F'},
    {"*", {}, "1", 'F'},
    {"+", {"'a"}, "!type|number|a"},
    {"+", {"2.5"}, "=0"},
    {"*", {"2^40"}, "=0"},
    {"+", {MaxFx, "1"}, "536870912", 'B'},
    {"+", {"-2^29", "-1"}, "-536870913", 'B'},
    {"+", {"2^29", "-1"}, "536870911", 'F'},
    {"+", {"1/2", "1/2"}, "1", 'F'},
    {"+", {"1", "2.5"}, "3.5"},
    {"+", {"1/2", "0.5"}, "1.0"},
    {"+", {"1+2i", "3-2i"}, "4", 'F'},
    {"+", {"1", "2", "3", "4"}, "10"},
    {"+", {"-0.0", "-0.0"}, "-0.0"},
    {"+", {"1", "'a"}, "!type|number|(1 a)"},
    {"+", {"1", "2", "'a", "'b"}, "!type|number|(3 a)"},
    {"*", {"65536", "65536"}, "4294967296", 'B'},
    {"*", {"16384", "32768"}, "536870912", 'B'},
    {"*", {MinFx, "-1"}, "536870912", 'B'},
    {"*", {MinFx, "1"}, "-536870912", 'F'},
    {"*", {"1/3", "3"}, "1", 'F'},
    {"*", {"1+2i", "3+4i"}, "-5+10i"},
    {"*", {"0", "1.5"}, "0.0", 'D', "Chez gives the exact 0"},
    {"*", {"2^40", "2^40"}, "1208925819614629174706176", 'B'},
    {"*", {"1/2", "'a"}, "!type|number|(1/2 a)"},
    {"-", {"5"}, "-5"},
    {"-", {MinFx}, "536870912", 'B'},
    {"-", {"0.0"}, "-0.0"},
    {"-", {"1-2i"}, "-1+2i"},
    {"-", {"2^29", "1"}, "536870911", 'F'},
    {"-", {"2^40", "2^40"}, "0", 'F'},
    {"-", {"10", "1", "2", "3"}, "4"},
    {"-", {"1+2.0i", "0+2.0i"}, "1+0.0i", 'Z', MixedParts},
    {"-", {}, "!atleast|1|0"},
    {"-", {"'a"}, "!type|number|a"},
    {"-", {"'a", "1"}, "!type|number|(a 1)"},
    {"/", {"6", "3"}, "2", 'F'},
    {"/", {"6", "4"}, "3/2", 'Q'},
    {"/", {"3"}, "1/3", 'Q'},
    {"/", {"0.5"}, "2.0"},
    {"/", {MinFx, "-1"}, "536870912", 'B'},
    {"/", {"2^40", "2^41"}, "1/2", 'Q'},
    {"/", {"1", "0+1i"}, "0-1i"},
    {"/", {"1+2i", "2"}, "1/2+1i"},
    {"/", {"1.5", "0.0"}, "+inf.0"},
    {"/", {"0", "0.0"}, "+nan.0"},
    {"/", {"0"}, "!a|division by zero|(1 0)"},
    {"/", {"5", "0"}, "!a|division by zero|(5 0)"},
    {"/", {"12", "0.5", "0"}, "!a|division by zero|(24.0 0)", 0, "Chez gives +inf.0"},
    {"/", {"5", "'a"}, "!type|number|(5 a)"},
    {"/", {"'a"}, "!type|number|a"},
    {"/", {}, "!atleast|1|0"},
    // Exactness, components and rounding.
    {"exact", {"0.5"}, "1/2", 'Q'},
    {"exact", {"3.0"}, "3", 'F'},
    {"exact", {"1e20"}, "100000000000000000000", 'B'},
    {"exact", {"0.1"}, "3602879701896397/36028797018963968"},
    {"exact", {"1.5+2.5i"}, "3/2+5/2i"},
    {"exact", {"2^40"}, "=0"},
    {"exact", {"+inf.0"}, "!i|no exact representation|(+inf.0)"},
    {"exact", {"+nan.0"}, "!i|no exact representation|(+nan.0)"},
    {"exact", {"'a"}, "!type|number|a"},
    {"inexact", {"1/3"}, "0.3333333333333333"},
    {"inexact", {"1/10"}, "0.1"},
    {"inexact", {"9007199254740995"}, "9.007199254740996e15"},
    {"inexact", {"2^1024"}, "+inf.0"},
    {"inexact", {"1+2i"}, "1.0+2.0i"},
    {"inexact", {"1.5"}, "=0"},
    {"make-rectangular", {"1", "0"}, "1", 'F'},
    {"make-rectangular", {"1", "0.0"}, "1+0.0i", 'Z', MixedParts},
    {"make-rectangular", {"1/2", "-3"}, "1/2-3i"},
    {"make-rectangular", {"1", "1+i"}, "!type|real|1+1i"},
    {"make-rectangular", {"1"}, "!count|2|1"},
    {"make-polar", {"2", "0"}, "2", 'F'},
    {"make-polar", {"1", "3.141592653589793"}, "-1.0+1.2246467991473532e-16i"},
    {"make-polar", {"2+5i", "0"}, "!type|real|2+5i"},
    {"make-polar", {"1", "'a"}, "!type|real|a"},
    {"real-part", {"1+2i"}, "1"},
    {"real-part", {"5"}, "=0"},
    {"real-part", {"'a"}, "!type|number|a"},
    {"imag-part", {"2.5"}, "0", 'F'},
    {"imag-part", {"1-2.5i"}, "-2.5"},
    {"angle", {"-1"}, "3.141592653589793"},
    {"angle", {"1"}, "0", 'F'},
    {"angle", {"1.0"}, "0.0"},
    {"angle", {"0+1i"}, "1.5707963267948966"},
    {"magnitude", {"3+4i"}, "5", 'F'},
    {"magnitude", {"-5"}, "5"},
    {"magnitude", {"1+1i"}, "1.4142135623730951"},
    {"magnitude", {"1e300+1e300i"}, "1.4142135623730952e300"},
    {"magnitude", {"1e-300+1e-300i"}, "1.414213562373095e-300"},
    {"magnitude", {"1+2.0i"}, "2.23606797749979"},
    {"magnitude", {"-1/2"}, "1/2"},
    {"numerator", {"6/4"}, "3"},
    {"numerator", {"-6/4"}, "-3"},
    {"numerator", {"0.75"}, "3.0"},
    {"numerator", {"5"}, "5"},
    {"numerator", {"+inf.0"}, "!type|rational number|+inf.0"},
    {"numerator", {"1+2i"}, "!type|rational number|1+2i"},
    {"denominator", {"6/4"}, "2"},
    {"denominator", {"5"}, "1"},
    {"denominator", {"0.75"}, "4.0"},
    {"denominator", {"2^40"}, "1"},
    {"abs", {MinFx}, "536870912", 'B'},
    {"abs", {"-1/2"}, "1/2"},
    {"abs", {"-0.0"}, "0.0"},
    {"abs", {"-2^40"}, "1099511627776"},
    {"abs", {"1+2i"}, "!type|real|1+2i"},
    {"floor", {"-7/2"}, "-4"},
    {"floor", {"-3.5"}, "-4.0"},
    {"floor", {"2^40"}, "=0"},
    {"ceiling", {"-7/2"}, "-3"},
    {"ceiling", {"3.2"}, "4.0"},
    {"truncate", {"-7/2"}, "-3"},
    {"truncate", {"-3.5"}, "-3.0"},
    {"round", {"-7/2"}, "-4"},
    {"round", {"5/2"}, "2"},
    {"round", {"7/2"}, "4"},
    {"round", {"7/3"}, "2"},
    {"round", {"2.5"}, "2.0"},
    {"round", {"3.5"}, "4.0"},
    {"round", {"-2.5"}, "-2.0"},
    {"round", {"0.5"}, "0.0"},
    {"round", {"-0.5"}, "0.0"},
    {"round", {"0.49999999999999994"}, "0.0"},
    {"round", {"4503599627370497.0"}, "4.503599627370497e15"},
    {"round", {"+inf.0"}, "+inf.0"},
    {"round", {"'a"}, "!type|real|a"},
    // Transcendental functions and powers.
    {"exp", {"0"}, "1", 'F'},
    {"exp", {"0.0"}, "1.0"},
    {"exp", {"1"}, "2.718281828459045"},
    {"sin", {"0"}, "0", 'F'},
    {"sin", {"0.0"}, "0.0"},
    {"sin", {"'a"}, "!type|number|a"},
    {"cos", {"0"}, "1", 'F'},
    {"cos", {"'a"}, "!type|number|a"},
    {"tan", {"0"}, "0", 'F'},
    {"tan", {"1.0"}, "1.5574077246549023"},
    {"asin", {"0"}, "0.0", 'D', "Chez gives the exact 0"},
    {"asin", {"1"}, "1.5707963267948966"},
    {"asin", {"2"}, "1.5707963267948966-1.3169578969248166i"},
    {"acos", {"1.0"}, "0.0"},
    {"acos", {"0"}, "1.5707963267948966"},
    {"sqrt", {"16"}, "4", 'F'},
    {"sqrt", {"15"}, "3.872983346207417"},
    {"sqrt", {"-4"}, "0+2i"},
    {"sqrt", {"-2"}, "0.0+1.4142135623730951i"},
    {"sqrt", {"2^40"}, "1048576", 'F'},
    {"sqrt", {"2^41"}, "1482910.4003789306"},
    {"sqrt", {"9/4"}, "3/2"},
    {"sqrt", {"1/2"}, "0.7071067811865476"},
    {"sqrt", {"-9/4"}, "0+3/2i"},
    {"sqrt", {"-4.0"}, "0.0+2.0i"},
    {"sqrt", {"-0.0"}, "-0.0", 0, "Chez gives 0.0+0.0i"},
    {"sqrt", {"'a"}, "!type|number|a"},
    {"log", {"1"}, "0", 'F'},
    {"log", {"1.0"}, "0.0"},
    {"log", {"-1"}, "0.0+3.141592653589793i"},
    {"log", {"-1.0"}, "0.0+3.141592653589793i"},
    {"log", {"2^2000"}, "1386.2943611198907"},
    {"log", {"8", "2"}, "3.0"},
    {"log", {"0"}, "!type|nonzero|(0)"},
    {"log", {"0", "2"}, "!type|nonzero|(0 2)"},
    {"log", {"8", "1"}, "!a|division by zero|(8 1)", 0, "Chez gives +inf.0"},
    {"log", {"1", "2", "3"}, "!between|1|2|3"},
    {"log", {"'a"}, "!type|number|a"},
    {"atan", {"1"}, "0.7853981633974483"},
    {"atan", {"1", "0"}, "1.5707963267948966"},
    {"atan", {"0", "1"}, "0", 'F'},
    {"atan", {"0", "-1"}, "3.141592653589793"},
    {"atan", {"0.0", "-1"}, "3.141592653589793"},
    {"atan", {"1.0", "-1.0"}, "2.356194490192345"},
    {"atan", {"0+1i"}, "!a|division by zero|(0+1i)"},
    {"atan", {"1+i", "1"}, "!type|real|1+1i"},
    {"atan", {}, "!between|1|2|0"},
    {"expt", {"2", "10"}, "1024", 'F'},
    {"expt", {"2", "100"}, "1267650600228229401496703205376", 'B'},
    {"expt", {"2", "-3"}, "1/8", 'Q'},
    {"expt", {"1/2", "2"}, "1/4"},
    {"expt", {"-2/3", "-3"}, "-27/8"},
    {"expt", {"4", "1/2"}, "2.0"},
    {"expt", {"2.0", "3"}, "8.0"},
    {"expt", {"0", "0"}, "1", 'F'},
    {"expt", {"0.0", "0"}, "1.0", 0, "Chez gives the exact 1"},
    {"expt", {"2", "0.5"}, "1.4142135623730951"},
    {"expt", {"-1", "0.5"}, "6.123233995736766e-17+1.0i"},
    {"expt", {"0", "-1"}, "!i|division by zero|(0 -1)"},
    {"expt", {"2", "2^40"}, "!i|too big|(2 1099511627776)", 0, "Chez runs out of memory"},
    {"expt", {"1000", "2^28"}, "!i|too big|(1000 268435456)", 0, "limit of exact results"},
    {"expt", {"2", "'a"}, "!type|number|a"},
    {"expt", {"'a", "2"}, "!type|number|a"},
    {"expt", {"2"}, "!count|2|1"},
    // Integer division.
    {"div", {"7", "2"}, "3"},
    {"div", {"-7", "2"}, "-4"},
    {"div", {"7", "-2"}, "-3"},
    {"div", {"-7", "-2"}, "4"},
    {"div", {MinFx, "-1"}, "536870912", 'B'},
    {"div", {"7.0", "2.0"}, "3.0"},
    {"div", {"-7.0", "2.0"}, "-4.0"},
    {"div", {"7.0", "-2.0"}, "-3.0"},
    {"div", {"7", "2.0"}, "3.0"},
    {"div", {"2^40", "-3"}, "-366503875925"},
    {"div", {"-7/2", "1"}, "-4"},
    {"div", {"+inf.0", "1"}, "!type|neither infinite nor a NaN|+inf.0", 0, "Chez gives +inf.0"},
    {"div", {"1", "0"}, "!a|div by 0 is not defined|(1 0)"},
    {"div", {"1", "-0.0"}, "!a|div by 0.0 is not defined|(1 -0.0)", 0, "Chez gives -inf.0"},
    {"div", {"1", "'a"}, "!type|real|a"},
    {"div", {"1"}, "!count|2|1"},
    {"div0", {"7", "2"}, "4"},
    {"div0", {"5", "2"}, "3"},
    {"div0", {"-5", "2"}, "-2"},
    {"div0", {"6", "4"}, "2"},
    {"div0", {"-7", "-2"}, "3"},
    {"div0", {"7.0", "2.0"}, "4.0"},
    {"div0", {"1", "0"}, "!a@div|div by 0 is not defined|(1 0)"},
    {"div0", {"'a", "1"}, "!type|real|a"},
    {"quotient", {"-13", "4"}, "-3"},
    {"quotient", {"13", "-4"}, "-3"},
    {"quotient", {MinFx, "-1"}, "536870912", 'B'},
    {"quotient", {"7.0", "2"}, "3.0"},
    {"quotient", {"7", "2.0"}, "3.0"},
    {"quotient", {"2^40", "2.0"}, "5.49755813888e11"},
    {"quotient", {"2^70", "2^40"}, "1073741824", 'B'},
    {"quotient", {"2^40", "-2^40"}, "-1", 'F'},
    {"quotient", {"0", "5"}, "0"},
    {"quotient", {"0", "0"}, "!a|must be non-zero|(0 0)"},
    {"quotient", {"1", "0"}, "!a|must be non-zero|(1 0)"},
    {"quotient", {"1", "0.0"}, "!a|must be non-zero|(1 0.0)"},
    {"quotient", {"1/2", "1"}, "!type|number|(1/2 1)"},
    {"quotient", {"1.5", "1"}, "!type|integer|(1.5 1)"},
    {"quotient", {"+inf.0", "1"}, "!i|no exact representation|(+inf.0 1)"},
    {"remainder", {"13", "-4"}, "1"},
    {"remainder", {"-13", "4"}, "-1"},
    {"remainder", {"5.0", "2"}, "1.0"},
    {"remainder", {"-7", "2.0"}, "-1.0"},
    {"remainder", {"2^40", "3"}, "1"},
    {"remainder", {"-2^40", "3"}, "-1"},
    {"remainder", {"5", "2^40"}, "5"},
    {"remainder", {"2^70", "2^40"}, "0"},
    {"remainder", {"1", "0"}, "!a|must be non-zero|(1 0)"},
    {"remainder", {"+inf.0", "2"}, "!i|no exact representation|(+inf.0 2)"},
    {"remainder", {"0", "'a"}, "!type|number|(0 a)"},
    {"modulo", {"13", "-4"}, "-3"},
    {"modulo", {"-13", "4"}, "3"},
    {"modulo", {"13", "4"}, "1"},
    {"modulo", {"-13", "-4"}, "-1"},
    {"modulo", {"-7", "2.0"}, "1.0"},
    {"modulo", {"4.0", "2"}, "0.0"},
    {"modulo", {"-2^40", "3"}, "2"},
    {"modulo", {"5", "-2^40"}, "-1099511627771"},
    {"modulo", {"-5", "2^40"}, "1099511627771"},
    {"modulo", {"1", "0"}, "!a|must be non-zero|(1 0)"},
    {"modulo", {"1"}, "!count|2|1"},
    // Fixnums.
    {"fx=?", {"1", "1", "1"}, "#t"},
    {"fx=?", {"1"}, "!atleast|2|1"},
    {"fx<?", {"2", "1", "'a"}, "#f", 0, LaterUnchecked},
    {"fx<?", {"1", "2", "'a"}, "!type|fixnum|a"},
    {"fx<=?", {MinFx, "0", MaxFx}, "#t"},
    {"fx>?", {"2", "1"}, "#t"},
    {"fx>=?", {"1", "2"}, "#f"},
    {"fx>?", {"1", "1.0"}, "!type|fixnum|1.0"},
    {"fxzero?", {"0"}, "#t"},
    {"fxzero?", {"2^40"}, "!type|fixnum|1099511627776", 0, ChezFixnums},
    {"fxpositive?", {"1"}, "#t"},
    {"fxnegative?", {MinFx}, "#t"},
    {"fxodd?", {"-3"}, "#t"},
    {"fxeven?", {"0"}, "#t"},
    {"fxeven?", {}, "!count|1|0"},
    {"fxmax", {"1", "3", "2"}, "3"},
    {"fxmax", {}, "!atleast|1|0"},
    {"fxmin", {"1", "-3", "2"}, "-3"},
    {"fxmin", {"1", "'a"}, "!type|fixnum|a"},
    {"fx+", {MaxFx, "1"}, "!i|sum is not a fixnum|(536870911 1)", 0, ChezFixnums},
    {"fx+", {MaxFx, "-1"}, "536870910"},
    {"fx+", {"1", "2", "3"}, "!count|2|3", 0, "Chez's fx+ takes any count"},
    {"fx+", {"1", "1.0"}, "!type|fixnum|1.0"},
    {"fx-", {MinFx}, "!i|result is not a fixnum|(-536870912)", 0, ChezFixnums},
    {"fx-", {MaxFx}, "-536870911"},
    {"fx-", {MinFx, "1"}, "!i|difference is not a fixnum|(-536870912 1)", 0, ChezFixnums},
    {"fx-", {"5", "7"}, "-2"},
    {"fx-", {}, "!between|1|2|0"},
    {"fx*", {"65536", "65536"}, "!i|product is not a fixnum|(65536 65536)", 0, ChezFixnums},
    {"fx*", {MinFx, "1"}, "-536870912"},
    {"fx*", {"16384", "32768"}, "!i|product is not a fixnum|(16384 32768)", 0, ChezFixnums},
    {"fx*", {"-16384", "32768"}, "-536870912"},
    {"fx*", {MinFx, "-1"}, "!i|product is not a fixnum|(-536870912 -1)", 0, ChezFixnums},
    {"fxdiv", {MinFx, "-1"}, "!i|result is not a fixnum|(-536870912 -1)", 0, ChezFixnums},
    {"fxdiv", {"7", "-2"}, "-3"},
    {"fxdiv", {"-7", "2"}, "-4"},
    {"fxdiv", {"-7", "-2"}, "4"},
    {"fxmod", {"7", "-2"}, "1"},
    {"fxmod", {"-7", "2"}, "1"},
    {"fxmod", {"-7", "-2"}, "1"},
    {"fxmod", {MinFx, "-1"}, "0"},
    {"fxmod", {"7", "0"}, "!a|Dividing by zero|()"},
    {"fxdiv", {"7", "0"}, "!a|Dividing by zero|()"},
    {"fxdiv", {"7", "'a"}, "!type|fixnum|a"},
    {"fxdiv0", {"7", "2"}, "4"},
    {"fxdiv0", {"-7", "2"}, "-3"},
    {"fxdiv0", {"6", "4"}, "2"},
    {"fxmod0", {"7", "2"}, "-1"},
    {"fxmod0", {"6", "4"}, "-2"},
    {"fxmod0", {"-7", "2"}, "-1"},
    {"fxdiv0", {MinFx, "-1"}, "!i|result is not a fixnum|(-536870912 -1)", 0, ChezFixnums},
    {"fxmod0", {"1", "0"}, "!a|Dividing by zero|()"},
    {"fxnot", {"0"}, "-1"},
    {"fxnot", {MaxFx}, "-536870912"},
    {"fxand", {}, "-1"},
    {"fxand", {"12", "10"}, "8"},
    {"fxand", {"12", "'a"}, "!type|fixnum|a"},
    {"fxior", {}, "0"},
    {"fxior", {"12", "10", "1"}, "15"},
    {"fxxor", {}, "0"},
    {"fxxor", {"12", "10"}, "6"},
    {"fxif", {"12", "10", "5"}, "9"},
    {"fxif", {"1", "2"}, "!count|3|2"},
    {"fxbit-count", {"0"}, "0"},
    {"fxbit-count", {"7"}, "3"},
    {"fxbit-count", {"-1"}, "-1"},
    {"fxbit-count", {"-8"}, "-4"},
    {"fxbit-count", {MaxFx}, "29"},
    {"fxlength", {"0"}, "0"},
    {"fxlength", {"-1"}, "0"},
    {"fxlength", {"8"}, "4"},
    {"fxlength", {"-9"}, "4"},
    {"fxlength", {MinFx}, "29"},
    {"fxfirst-bit-set", {"0"}, "-1"},
    {"fxfirst-bit-set", {"12"}, "2"},
    {"fxfirst-bit-set", {MinFx}, "29"},
    {"fxbit-set?", {"5", "30"}, "!a|out of range|(5 30)", 0, ChezFixnums},
    {"fxbit-set?", {"5", "-1"}, "!a|out of range|(5 -1)"},
    {"fxbit-set?", {"-1", "29"}, "#t"},
    {"fxbit-set?", {"5", "1"}, "#f"},
    {"fxcopy-bit", {"0", "3", "2"}, "!a|out of range|(0 3 2)"},
    {"fxcopy-bit", {"0", "3", "1"}, "8"},
    {"fxcopy-bit", {"15", "0", "0"}, "14"},
    {"fxcopy-bit", {"0", "29", "1"}, "-536870912", 0, ChezFixnums},
    {"fxbit-field", {"255", "2", "5"}, "7"},
    {"fxbit-field", {"1", "3", "2"}, "!a|out of range|(1 3 2)"},
    {"fxbit-field", {"-1", "0", "29"}, "536870911"},
    {"fxcopy-bit-field", {"0", "1", "3", "3"}, "6"},
    {"fxcopy-bit-field", {"255", "2", "5", "0"}, "227"},
    {"fxcopy-bit-field", {"0", "1", "30", "3"}, "!a|out of range|(0 1 30 3)", 0, ChezFixnums},
    {"fxrotate-bit-field", {"6", "0", "4", "1"}, "12"},
    {"fxrotate-bit-field", {"1", "2", "2", "0"}, "!a|out of range|(1 2 2 0)", 0, "a zero-width field admits no count"},
    {"fxrotate-bit-field", {"12", "0", "4", "3"}, "6"},
    {"fxreverse-bit-field", {"1", "0", "4"}, "8"},
    {"fxreverse-bit-field", {"6", "1", "3"}, "6"},
    {"fxreverse-bit-field", {"1", "4", "0"}, "!a|out of range|(1 4 0)"},
    {"fxarithmetic-shift", {"1", "-1"}, "0"},
    {"fxarithmetic-shift", {"-1", "-29"}, "-1"},
    {"fxarithmetic-shift", {"3", "2"}, "12"},
    {"fxarithmetic-shift", {"1", "30"}, "!a|out of range|(1 30)", 0, ChezFixnums},
    {"fxarithmetic-shift", {"1", "29"}, "!i|result is not a fixnum|(1 29)", 0, ChezFixnums},
    {"fxarithmetic-shift-left", {"1", "28"}, "268435456"},
    {"fxarithmetic-shift-left", {"-1", "29"}, "-536870912"},
    {"fxarithmetic-shift-left", {"1", "29"}, "!i|result is not a fixnum|(1 29)", 0, ChezFixnums},
    {"fxarithmetic-shift-left", {"8", "29"}, "!i|result is not a fixnum|(8 29)", 0, ChezFixnums},
    {"fxarithmetic-shift-left", {"1", "-1"}, "!a|out of range|(1 -1)"},
    {"fxarithmetic-shift-right", {"-8", "2"}, "-2"},
    {"fxarithmetic-shift-right", {"8", "30"}, "!a|out of range|(8 30)", 0, ChezFixnums},
    // Flonums.
    {"fl=?", {"0.0", "-0.0"}, "#t"},
    {"fl=?", {"+nan.0", "+nan.0"}, "#f"},
    {"fl<?", {"1.0", "2.0", "3.0"}, "#t"},
    {"fl<?", {"2.0", "1.0", "'a"}, "#f", 0, LaterUnchecked},
    {"fl<?", {"1.0"}, "!atleast|2|1"},
    {"fl<=?", {"1.0", "1.0"}, "#t"},
    {"fl>?", {"1.0", "1"}, "!type|flonum|1"},
    {"fl>=?", {"-inf.0", "1.0"}, "#f"},
    {"fl+", {}, "0.0"},
    {"fl*", {}, "1.0"},
    {"fl+", {"1.5"}, "=0"},
    {"fl*", {"1.5"}, "=0"},
    {"fl+", {"1.0", "1"}, "!type|flonum|1"},
    {"fl+", {"1", "2.0"}, "!type|flonum|1"},
    {"fl+", {"0.1", "0.2"}, "0.30000000000000004"},
    {"fl*", {"2.0", "3.0", "0.5"}, "3.0"},
    {"fl-", {"0.0"}, "-0.0"},
    {"fl-", {"5.0", "1.0", "0.5"}, "3.5"},
    {"fl-", {}, "!atleast|1|0"},
    {"fl/", {"2.0"}, "0.5"},
    {"fl/", {"0.0"}, "+inf.0"},
    {"fl/", {"1.0", "0.0", "2.0"}, "+inf.0"},
    {"fl/", {"1.0", "'a"}, "!type|flonum|a"},
    {"flmin", {"1.0", "+nan.0", "'a"}, "=nan"},
    {"flmax", {"2.0", "2.0"}, "=0"},
    {"flmin", {"3.0", "-1.0"}, "-1.0"},
    {"flmax", {"+inf.0"}, "=0"},
    {"flmax", {}, "!atleast|1|0"},
    {"flmin", {"1"}, "!type|flonum|1"},
    {"real->flonum", {"1/2"}, "0.5"},
    {"real->flonum", {"2^40"}, "1.099511627776e12"},
    {"real->flonum", {"1.5"}, "=0"},
    {"real->flonum", {"1+2i"}, "!type|real|1+2i"},
    {"fixnum->flonum", {"3"}, "3.0"},
    {"fixnum->flonum", {"2.0"}, "!type|fixnum|2.0"},
    {"flzero?", {"-0.0"}, "#t"},
    {"flzero?", {"+nan.0"}, "#f"},
    {"flpositive?", {"1.0"}, "#t"},
    {"flnegative?", {"-1.0"}, "#t"},
    {"flnegative?", {"1"}, "!type|flonum|1"},
    {"flnan?", {"+nan.0"}, "#t"},
    {"flfinite?", {"+nan.0"}, "#f"},
    {"flfinite?", {"1.0"}, "#t"},
    {"flinfinite?", {"-inf.0"}, "#t"},
    {"flinteger?", {"+inf.0"}, "#f"},
    {"flinteger?", {"2.0"}, "#t"},
    {"flinteger?", {"2.5"}, "#f"},
    {"flodd?", {"3.0"}, "#t"},
    {"flodd?", {"2.5"}, "!type|integer flonum|2.5"},
    {"fleven?", {"+inf.0"}, "!type|integer flonum|+inf.0"},
    {"fleven?", {"-4.0"}, "#t"},
    {"flnumerator", {"0.75"}, "3.0"},
    {"flnumerator", {"+inf.0"}, "=+inf"},
    {"flnumerator", {"-inf.0"}, "=-inf"},
    {"flnumerator", {"-0.0"}, "-0.0"},
    {"flnumerator", {"+nan.0"}, "!i|no exact representation|(+nan.0)", 0, "Chez gives +nan.0"},
    {"fldenominator", {"0.75"}, "4.0"},
    {"fldenominator", {"0.0"}, "1.0"},
    {"fldenominator", {"+inf.0"}, "1.0"},
    {"flfloor", {"-3.5"}, "-4.0"},
    {"flceiling", {"-3.5"}, "-3.0"},
    {"fltruncate", {"-3.5"}, "-3.0"},
    {"flround", {"2.5"}, "2.0"},
    {"flround", {"3.5"}, "4.0"},
    {"flround", {"-2.5"}, "-2.0"},
    {"flround", {"0.3"}, "0.0"},
    {"flabs", {"-0.0"}, "0.0"},
    {"flexp", {"0.0"}, "1.0"},
    {"flsin", {"0.0"}, "0.0"},
    {"flcos", {"0.0"}, "1.0"},
    {"fltan", {"0.0"}, "0.0"},
    {"flasin", {"1.0"}, "1.5707963267948966"},
    {"flacos", {"1.0"}, "0.0"},
    {"flsqrt", {"4.0"}, "2.0"},
    {"flsqrt", {"-4.0"}, "+nan.0", 'D'},
    {"flsqrt", {"-inf.0"}, "+nan.0", 'D'},
    {"flsqrt", {"+inf.0"}, "+inf.0", 'D'},
    {"flsqrt", {"-0.0"}, "-0.0"},
    {"flsqrt", {"1"}, "!type|flonum|1"},
    {"flexpt", {"2.0", "10.0"}, "1024.0"},
    {"flexpt", {"1.0", "2"}, "!type|flonum|2"},
    {"flexpt", {"-8.0", "0.5"}, "+nan.0", 'D'},
    {"flexpt", {"-2.0", "3.0"}, "-8.0", 'D'},
    {"flexpt", {"0.0", "-1.0"}, "+inf.0", 'D'},
    {"fllog", {"1.0"}, "0.0"},
    {"fllog", {"8.0", "2.0"}, "3.0"},
    {"fllog", {"0.0"}, "-inf.0"},
    {"fllog", {"-1.0"}, "+nan.0", 'D'},
    {"fllog", {"-inf.0"}, "+nan.0", 'D'},
    {"fllog", {"-8.0", "2.0"}, "+nan.0", 'D'},
    {"flasin", {"2.0"}, "+nan.0", 'D'},
    {"flacos", {"-1.5"}, "+nan.0", 'D'},
    {"fllog", {}, "!between|1|2|0"},
    {"flatan", {"1.0", "-1.0"}, "2.356194490192345"},
    {"flatan", {"1.0"}, "0.7853981633974483"},
    {"fldiv", {"7.0", "2.0"}, "3.0"},
    {"fldiv", {"-7.0", "2.0"}, "-4.0"},
    {"fldiv", {"7.0", "-2.0"}, "-3.0"},
    {"flmod", {"7.0", "2.0"}, "1.0"},
    {"flmod", {"-7.0", "2.0"}, "1.0"},
    {"fldiv0", {"7.0", "2.0"}, "4.0"},
    {"flmod0", {"7.0", "2.0"}, "-1.0"},
    {"fldiv0", {"-7.0", "2.0"}, "-3.0"},
    {"flmod0", {"-7.0", "2.0"}, "-1.0"},
    {"fldiv", {"1.0"}, "!count|2|1"},
    // Bitwise.
    {"bitwise-and", {}, "-1"},
    {"bitwise-ior", {}, "0"},
    {"bitwise-xor", {}, "0"},
    {"bitwise-and", {"'a"}, "=0", 0, "a lone argument is not checked"},
    {"bitwise-and", {"12", "10"}, "8"},
    {"bitwise-ior", {"12", "10"}, "14"},
    {"bitwise-xor", {"12", "10"}, "6"},
    {"bitwise-xor", {"2^40", "2^40"}, "0", 'F'},
    {"bitwise-ior", {"2^40", "5"}, "1099511627781", 'B'},
    {"bitwise-and", {"1099511627781", "7"}, "5", 'F'},
    {"bitwise-and", {"-1", "2^40"}, "1099511627776", 'B'},
    {"bitwise-and", {"-2^70", "2^70"}, "1180591620717411303424"},
    {"bitwise-and", {"1", "2.0", "3"}, "!type|exact integer|2.0"},
    {"bitwise-not", {"0"}, "-1"},
    {"bitwise-not", {MaxFx}, "-536870912", 'F'},
    {"bitwise-not", {"2^40"}, "-1099511627777", 'B'},
    {"bitwise-not", {"-536870913"}, "536870912", 'B'},
    {"bitwise-not", {"1", "2"}, "!count|1|2"},
    {"bitwise-not", {"1.0"}, "!type|exact integer|1.0"},
    {"bitwise-bit-count", {"0"}, "0"},
    {"bitwise-bit-count", {"7"}, "3"},
    {"bitwise-bit-count", {"-1"}, "-1"},
    {"bitwise-bit-count", {"-8"}, "-4"},
    {"bitwise-bit-count", {"2^40"}, "1"},
    {"bitwise-length", {"0"}, "0"},
    {"bitwise-length", {"255"}, "8"},
    {"bitwise-length", {"-1"}, "0"},
    {"bitwise-length", {"-256"}, "8"},
    {"bitwise-length", {"2^40"}, "41"},
    {"bitwise-length", {"-2^40"}, "40"},
    {"bitwise-first-bit-set", {"0"}, "-1"},
    {"bitwise-first-bit-set", {"8"}, "3"},
    {"bitwise-first-bit-set", {"-8"}, "3"},
    {"bitwise-first-bit-set", {"2^40"}, "40"},
    {"bitwise-arithmetic-shift", {"1", "40"}, "1099511627776", 'B'},
    {"bitwise-arithmetic-shift", {"-5", "-1"}, "-3"},
    {"bitwise-arithmetic-shift", {"2^40", "-40"}, "1", 'F'},
    {"bitwise-arithmetic-shift", {"1", "1.0"}, "!type|fixnum|1.0"},
    {"bitwise-arithmetic-shift-right", {"-1", "100"}, "-1"},
    {"bitwise-arithmetic-shift-right", {"8", "0"}, "8"},
    {"bitwise-arithmetic-shift-right", {"8", "-1"}, "!type|fixnum greater than zero|-1"},
    {"bitwise-arithmetic-shift-right", {"42", "2^40"}, "0"},
    {"bitwise-arithmetic-shift-right", {"-42", "2^40"}, "-1"},
    {"bitwise-arithmetic-shift-right", {"42", "-2^40"}, "!type|fixnum greater than zero|-1099511627776"},
    {"bitwise-arithmetic-shift", {"2^40", "-2^40"}, "0"},
    {"bitwise-arithmetic-shift", {"0", "2^40"}, "0"},
    {"bitwise-arithmetic-shift-left", {"1", "2^40"}, "!i|too big|(1 1099511627776)", 0, "Chez runs out of memory"},
    {"bitwise-arithmetic-shift-left", {"1", "-1"}, "!type|fixnum greater than zero|-1"},
    {"bitwise-arithmetic-shift-left", {"1", "1.0"}, "!type|fixnum|1.0"},
    {"bitwise-arithmetic-shift-left", {"-3", "70"}, "-3541774862152233910272"},
    {"bitwise-arithmetic-shift-left", {"1.5", "1"}, "!type|exact integer|1.5"},
};

// Cuts an expected condition into its fields, so "type|number|(1 a)" becomes "type", "number" and
// "(1 a)". There is no escape for the bar, so no field can contain one. An empty field between two
// bars is kept, but one after a final bar is dropped, and an empty input gives no fields at all.
// The caller indexes the result directly, so each row must supply every field its kind uses.
std::vector<std::string> splitBar(const std::string& s)
{
    std::vector<std::string> parts;
    // The stream lets getline do the cutting, with the bar as its delimiter in place of the
    // newline; spaces inside a message therefore survive.
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, '|')) parts.push_back(part);
    return parts;
}

// Builds the label printed with a failure, such as (fx+ 536870911 1). It uses the row's own
// spelling, so (expt 2 2^40) is easy to search for in the table but is not always valid Scheme.
// The oracle script builds its calls separately for that reason.
std::string callText(const Row& row)
{
    // The first operand has to be a std::string, since two C strings cannot be joined with +.
    std::string text = std::string("(") + row.builtin;
    for (const char* a : row.args) text += std::string(" ") + a;
    return text + ")";
}

// Runs each row as a direct call of the builtin's C++ function and checks either its value or the
// single condition it raised. The checks use EXPECT where the test can go on, so one run reports
// many bad rows. ASSERT guards the two places where the following code would otherwise read
// something that does not exist; it ends the whole test, not just the row.
TEST(NumericBuiltins, Table)
{
    for (const Row& row : rows) {
        // Attached to every check below, because the failing line number is the same for all rows
        // and would not tell which one failed.
        const std::string where = callText(row);
        auto found = builtinsByName().find(row.builtin);
        // Has to stop the test: the call below goes through found->second, which is undefined for
        // the end iterator. A misspelled name in a row ends up here.
        ASSERT_NE(found, builtinsByName().end()) << where;
        numeric_test::Objects args;
        // The arguments are parsed again for each row, so a builtin that returned its argument in
        // one row shares nothing through the table with the next. They must also outlive the call,
        // since "=0" compares the result with args[0].
        for (const char* a : row.args) args.push_back(num(a));
        // Created after the arguments are converted and anew for each row, so that the conditions
        // read below belong to this call alone.
        ConditionRecording recording;
        // The builtin receives an argument count and a pointer, as the C++ signature demands, so
        // wrong counts can be tested by simply passing fewer or more. The first parameter is
        // nullptr for every row; a builtin that makes use of it cannot be tested by this table.
        // The call returns normally even when a condition was raised, which is why result can be
        // examined in both branches.
        const Object result = found->second(nullptr, static_cast<int>(args.size()), args.data());
        // Converted to std::string so that the comparisons below are by content; comparing the C
        // strings with == would compare addresses.
        const std::string expected = row.expected;
        if (expected[0] != '!') {
            // The streamed text is evaluated only when the check fails, and then the list has at
            // least one element. Reading conditions[0] ahead of the check would be out of bounds
            // for every row that passes.
            EXPECT_TRUE(recording.conditions.empty()) << where << " raised " << recording.conditions[0].message;
            if (expected == "=0") {
                // Compares the objects and not their text, so (+ 2.5) has to hand back its
                // argument. The form needs a row with at least one argument, because args[0] is
                // read without a check.
                EXPECT_EQ(result, args[0]) << where;
            } else if (expected == "=nan") {
                // Stricter than writing "+nan.0", which compares only the text. (flmin 1.0 +nan.0
                // 'a) has to return the shared constant, whereas (min 3 +nan.0 'x) may return any
                // NaN that prints the same way.
                EXPECT_EQ(result, flonumNaN) << where;
            } else if (expected == "=+inf") {
                EXPECT_EQ(result, flonumPositiveInfinity) << where;
            } else if (expected == "=-inf") {
                EXPECT_EQ(result, flonumNegativeInfinity) << where;
            } else {
                // Comparing written forms is finer than numeric equality. It tells -0.0 from 0.0,
                // 1 from 1.0 and 1+0.0i from 1, and it lets +nan.0 match itself, which = would
                // deny. Booleans take this path as well, as "#t" and "#f". The price is that a
                // change in how numbers are printed also shows up here.
                EXPECT_EQ(show(result), expected) << where;
            }
            // The text alone cannot show how a number is stored: 536870911 would print the same
            // from a fixnum or from a bignum that was not reduced. (- 2^40 2^40) therefore asks
            // for 'F', a fixnum 0. The check applies to the '=' forms as well, if the row gives a
            // kind.
            if (row.kind) {
                EXPECT_EQ(kindOf(result), row.kind) << where;
            }
            // Applied to each value row, whatever its expected form and even without a kind, so a
            // badly formed result is caught although it prints correctly.
            EXPECT_EQ(invariantViolation(result), "") << where;
            // Everything after this point is about condition rows only.
            continue;
        }
        // Having raised, the builtin must return this marker and not a half-computed value.
        EXPECT_EQ(result, UnspecifiedValue) << where;
        // None would make the access to conditions[0] invalid. More than one means the builtin
        // carried on after its first error: (+ 1 2 'a 'b) has two bad arguments, yet only the
        // first, 'a, may be reported.
        ASSERT_EQ(recording.conditions.size(), 1u) << where;
        const RecordedCondition& c = recording.conditions[0];
        // The leading '!' is dropped before the split, so parts[0] is the kind word:
        // "!between|1|2|3" gives "between", "1", "2", "3".
        std::vector<std::string> parts = splitBar(expected.substr(1));
        // Unless the row says otherwise, the condition must name the builtin that was called.
        std::string kind = parts[0], who = row.builtin;
        // An '@' in the kind names another procedure as the origin. (div0 1 0) expects "a@div":
        // the error is reported under div, although div0 was called.
        const size_t at = kind.find('@');
        if (at != std::string::npos) {
            // Taken before kind is shortened. For "a@div" the '@' is at index 1, so who becomes
            // "div" and kind then becomes "a". In the opposite order kind would have only one
            // character left and substr(2) would throw.
            who = kind.substr(at + 1);
            kind = kind.substr(0, at);
        }
        EXPECT_EQ(c.who, who) << where;
        // These defaults hold for wrong counts and wrong types, which are assertions with an empty
        // irritants list. Only the last branch below replaces the type or the irritants.
        std::string type = "&assertion", message, irritants = "()";
        if (kind == "count") {
            // The fields are the required count and the count received, in that order:
            // "!count|1|2" becomes "wrong number of arguments (required 1, got 2)".
            message = "wrong number of arguments (required " + parts[1] + ", got " + parts[2] + ")";
        } else if (kind == "atleast") {
            // For a builtin with no upper limit: (< 1) expects "required at least 2, got 1".
            message = "wrong number of arguments (required at least " + parts[1] + ", got " + parts[2] + ")";
        } else if (kind == "between") {
            // For optional arguments, with both limits before the actual count: (log 1 2 3)
            // expects "required between 1 and 2, got 3".
            message = "wrong number of arguments (required between " + parts[1] + " and " + parts[2] + ", got " +
                      parts[3] + ")";
        } else if (kind == "type") {
            // The offending object is part of the message and not an irritant. Some builtins
            // report all operands as a list: (+ 1 'a) expects "number required, but got (1 a)",
            // while (+ 'a) names just a.
            message = parts[1] + " required, but got " + parts[2];
        } else {
            // The remaining forms are "a" and "i". Only "i" selects the implementation
            // restriction, used when an operation is meaningful but its result cannot be
            // represented, as in (fx+ 536870911 1).
            type = kind == "i" ? "&implementation-restriction" : "&assertion";
            message = parts[1];
            // Written as a complete list, so a condition without irritants still needs "()", as
            // the rows for fixnum division by zero show.
            irritants = parts[2];
        }
        EXPECT_EQ(c.type, type) << where;
        EXPECT_EQ(c.message, message) << where;
        // Compared in written form, which also pins how far a computation got. (/ 12 0.5 0) first
        // divides 12 by 0.5 and then fails on 24.0 and 0, hence the irritants (24.0 0).
        EXPECT_EQ(show(c.irritantsObject), irritants) << where;
    }
}

// Ties three lists together: the names in numericBuiltins, the rows of the table and the
// registered builtins. A listed name must occur in both of the others. To add a numeric builtin,
// add its name to the list, give it a row and raise the count below.
TEST(NumericBuiltins, TableCoversEveryNumericBuiltin)
{
    std::set<std::string> covered;
    // Several rows for one builtin collapse into a single entry. The set holds std::string, so
    // names match by content and not by the address of the literal.
    for (const Row& row : rows) covered.insert(row.builtin);
    int count = 0;
    for (const char* name : numericBuiltins) {
        // Not an ASSERT, so that one run lists every name that lacks a row.
        EXPECT_TRUE(covered.count(name)) << name << " has no row";
        // Catches a name that was renamed or removed in the builtin list but is still listed here.
        EXPECT_TRUE(builtinsByName().count(name)) << name << " is not a builtin";
        count++;
    }
    // Pins the length of the hand-written list. Without it, deleting a name would silently drop
    // that builtin from both checks above. A name entered twice counts twice, so it is noticed as
    // well.
    EXPECT_EQ(count, 151);
}

// Writes a Chez Scheme program that evaluates every value row and prints
// the rows where Chez answers differently (run it with `scheme --script`).
TEST(NumericBuiltins, DISABLED_WriteOracleScript)
{
    // getenv gives a null pointer when the variable is unset; the script then goes to
    // numeric-oracle.ss in the current directory. An existing file of that name is overwritten.
    const char* path = std::getenv("KELP_ORACLE_SCRIPT");
    std::ofstream out(path ? path : "numeric-oracle.ss");
    // The script's check procedure runs the thunk under guard and turns any condition into the
    // symbol error. Numbers are converted with number->string so they can be compared with the
    // table's text, while other values such as #t are left as they are. It prints only on a
    // mismatch, so a run without output means Chez agrees with all the rows written.
    out << "(define (check text expected thunk)\n"
           "  (let ((got (guard (c (#t 'error)) (let ((v (thunk))) (if (number? v) (number->string v) v)))))\n"
           "    (unless (equal? got expected) (write (list text 'expected expected 'chez got)) (newline))))\n";
    for (const Row& row : rows) {
        // Rows with a note are known to differ, and a call of bignum? cannot be evaluated by Chez
        // at all, so both would only add noise.
        if (row.note || std::string(row.builtin) == "bignum?") continue;
        std::string call = std::string("(") + row.builtin;
        for (const char* a : row.args) {
            // The argument is parsed and written back, which turns the table's shorthand into
            // standard notation: "2^40" becomes 1099511627776, which Chez can read.
            const Object o = num(a);
            // show writes a symbol without its quote. It is put back here, or Chez would evaluate
            // the symbol as a variable and fail for the wrong reason.
            call += o.isSymbol() ? " '" : " ";
            call += show(o);
        }
        call += ")";
        std::string expected = row.expected;
        std::string expectedForm;
        if (expected[0] == '!') {
            // The messages of the two systems are not compared; it is enough that Chez raises
            // something for the same call.
            expectedForm = "'error";
        } else if (expected[0] == '=') {
            // The '=' forms are about which object is returned, which a comparison of printed text
            // cannot express, so these rows are left out of the script.
            continue;
        } else if (expected == "#t" || expected == "#f") {
            // Left unquoted, because check passes booleans through unchanged and equal? must then
            // see a boolean on both sides.
            expectedForm = expected;
        } else {
            // A string literal, to match what number->string returns: a row expecting 3.5 is
            // written as "3.5" with its quotes.
            expectedForm = "\"" + expected + "\"";
        }
        // The call is written twice, once as a label and once as code. The lambda delays the code
        // until check runs it inside its guard; passed directly, an error would be raised while
        // the arguments are evaluated, outside the guard, and end the script.
        out << "(check \"" << call << "\" " << expectedForm << " (lambda () " << call << "))\n";
    }
}

}  // namespace
}  // namespace scheme
