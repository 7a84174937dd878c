// The sign tables of the integer divisions: for every dividend and divisor
// of a small grid (and around the fixnum limits), each builtin's answer is
// checked against the identity that defines it, and the fixnum and flonum
// variants against the generic ones.
#include <gtest/gtest.h>

#include <cmath>

#include "NumericTestSupport.h"
#include "core/Builtin.h"
#include "core/Raise.h"
#include "numeric/Numeric.h"

namespace scheme {
namespace {

using numeric_test::show;

int64_t call2(BuiltinFunction f, int64_t x, int64_t y)
{
    Object args[2] = {Object::makeFixnum(x), Object::makeFixnum(y)};
    ConditionRecording recording;
    const Object r = f(nullptr, 2, args);
    EXPECT_TRUE(recording.conditions.empty());
    EXPECT_TRUE(r.isFixnum()) << show(r);
    return r.toFixnum();
}

double callFl(BuiltinFunction f, double x, double y)
{
    Object args[2] = {makeFlonum(x), makeFlonum(y)};
    const Object r = f(nullptr, 2, args);
    EXPECT_TRUE(r.isFlonum());
    return flonumValue(r);
}

TEST(NumericDivision, SignTables)
{
    std::vector<int64_t> dividends, divisors = {-7, -4, -3, -2, -1, 1, 2, 3, 4, 7, 536870911, -536870912};
    for (int64_t x = -9; x <= 9; x++) dividends.push_back(x);
    for (int64_t x : {536870911LL, -536870912LL, 536870910LL, -536870911LL}) dividends.push_back(x);
    for (int64_t x : dividends) {
        for (int64_t y : divisors) {
            const std::string where = "x=" + std::to_string(x) + " y=" + std::to_string(y);
            const int64_t ay = y < 0 ? -y : y;
            // div: 0 <= m < |y|.
            const bool overflow = x == -536870912 && y == -1;
            if (!overflow) {
                const int64_t d = call2(divEx, x, y), m = x - d * y;
                EXPECT_TRUE(m >= 0 && m < ay) << where;
                EXPECT_EQ(call2(fxdivEx, x, y), d) << where;
                EXPECT_EQ(call2(fxmodEx, x, y), m) << where;
                // div0: -|y|/2 <= m0 < |y|/2.
                Object args[2] = {Object::makeFixnum(x), Object::makeFixnum(y)};
                const int64_t d0 = div0Ex(nullptr, 2, args).toFixnum(), m0 = x - d0 * y;
                EXPECT_TRUE(2 * m0 >= -ay && 2 * m0 < ay) << where;
                EXPECT_EQ(call2(fxdiv0Ex, x, y), d0) << where;
                EXPECT_EQ(call2(fxmod0Ex, x, y), m0) << where;
                // quotient truncates; remainder has the sign of x, modulo that of y.
                const int64_t q = call2(quotientEx, x, y);
                EXPECT_EQ(q, x / y) << where;
                const int64_t r = call2(remainderEx, x, y), mo = call2(moduloEx, x, y);
                EXPECT_EQ(r, x - q * y) << where;
                EXPECT_TRUE(r == 0 || (r < 0) == (x < 0)) << where;
                EXPECT_TRUE(mo == 0 || (mo < 0) == (y < 0)) << where;
                EXPECT_EQ((mo - x) % y, 0) << where;
                EXPECT_TRUE(std::llabs(mo) < ay) << where;
            }
            // The flonum variants agree with the exact answers.
            const double xd = static_cast<double>(x), yd = static_cast<double>(y);
            const double fd = callFl(fldivEx, xd, yd), fm = callFl(flmodEx, xd, yd);
            EXPECT_EQ(fd, static_cast<double>(fixnumDiv(x, y))) << where;
            EXPECT_EQ(fm, xd - yd * fd) << where;
            EXPECT_TRUE(fm >= 0 && fm < std::fabs(yd)) << where;
            const double fd0 = callFl(fldiv0Ex, xd, yd), fm0 = callFl(flmod0Ex, xd, yd);
            EXPECT_EQ(fd0, static_cast<double>(fixnumDiv0(x, y))) << where;
            EXPECT_TRUE(2 * fm0 >= -std::fabs(yd) && 2 * fm0 < std::fabs(yd)) << where;
            Object fargs[2] = {makeFlonum(xd), makeFlonum(yd)};
            EXPECT_EQ(flonumValue(remainderEx(nullptr, 2, fargs)), std::fmod(xd, yd)) << where;
        }
    }
}

}  // namespace
}  // namespace scheme
