// Integers of millions of digits while the collector runs often: GMP's large
// temporary blocks (FFT multiplication, division, conversion to text) hold
// pointers to each other and must survive the collections its own
// allocations start.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include "numeric/Arithmetic.h"
#include "numeric/Number.h"
#include "numeric/NumberText.h"
#include "numeric/Transcendental.h"

namespace scheme {
namespace {

uint64_t residue(Object n, unsigned long m) { return mpz_fdiv_ui(bignumValue(n), m); }

TEST(BigIntegers, MillionsOfDigitsUnderFrequentCollections)
{
    const GC_word divisor = GC_get_free_space_divisor();
    GC_set_free_space_divisor(1000);  // collect after little allocation
    const unsigned long m = 1000003;
    const Object a = numberExpt(Object::makeFixnum(7), Object::makeFixnum(2000000));
    const Object b = numberExpt(Object::makeFixnum(3), Object::makeFixnum(3000000));
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        GC_gcollect();
        const Object product = numberMul(a, b);
        EXPECT_EQ(residue(product, m), residue(a, m) * residue(b, m) % m);
        bool divisionByZero = false;
        EXPECT_TRUE(numberEqual(numberDiv(product, b, &divisionByZero), a));
        EXPECT_EQ(numberToText(a).size(), 1690197u);
    }
    GC_set_free_space_divisor(divisor);
}

}  // namespace
}  // namespace scheme
