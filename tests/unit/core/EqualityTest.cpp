/*
 * Pins down three notions of equality: eqv for numbers, identities and codecs, and the structural
 * fastEqual and equalObjects. Both structural versions run over the same tables and must agree
 * there. Further tests feed them cyclic data, which must not loop forever, and very deep or long
 * data. The small helpers at the top build fresh objects on each call, so a positive result has to
 * come from comparing contents unless a case reuses one object on purpose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Collector.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "builtins/data/Regexp.h"
#include "io/Codec.h"
#include "io/PortMakers.h"
#include "numeric/Number.h"

using namespace scheme;

namespace {
Object flonum(double d) { return makeFlonum(d); }
Object complexOf(Object re, Object im) { return makeComplexNumber(re, im); }
Object fx(int64_t n) { return Object::makeFixnum(n); }
Object str(const char* s) { return makeStringFromCString(s); }
Object bytes(std::initializer_list<int> bs)
{
    Object bv = makeByteVector(bs.size());
    size_t i = 0;
    for (int b : bs) bv.toByteVector()->data()[i++] = static_cast<uint8_t>(b);
    return bv;
}
Object vec(std::initializer_list<Object> xs)
{
    Object v = makeVector(xs.size());
    size_t i = 0;
    for (Object x : xs) v.toVector()->set(i++, x);
    return v;
}
// Only the heap tag makes this a record; no record fields are set up. That suffices because the
// tests compare records by identity alone.
Object fakeRecord()
{
    return makeHeapCell(HeapKind::Record, allocateScanned(sizeof(Object) * 3));
}
// The cdr is pointed back at the pair itself, giving an endless list of x.
Object circular1(Object x)
{
    Object l = makeList1(x);
    l.toPair()->cdr = l;
    return l;
}
}  // namespace

TEST(Equality, EqvTable)
{
    Object record = fakeRecord();
    double nan = std::nan("");
    // Shares its bit pattern with the flonum made from the same nan in the table. Numeric
    // comparison would call NaN unequal to itself, but eqv must not.
    Object nan1 = flonum(nan);
    struct Case {
        const char* what;
        Object a, b;
        // Zeros of different sign differ, also inside a complex number, and an exact number never
        // equals an inexact one, as with 0.5 and 1/2. A complex number with one inexact part
        // equals the fully inexact one, whereas 1+2i with two exact parts does not. Codecs compare
        // by kind: two UTF-16 codecs are equal even when built with different arguments.
        bool eqv;
    } cases[] = {
        {"equal fixnums", fx(2), fx(2), true},
        {"2 and 2.0", fx(2), flonum(2.0), false},
        {"2.0 and 2.0", flonum(2.0), flonum(2.0), true},
        {"0.0 and -0.0", flonum(0.0), flonum(-0.0), false},
        {"NaN and the same NaN bits", nan1, flonum(nan), true},
        {"NaN and itself", nan1, nan1, true},
        {"two records", fakeRecord(), fakeRecord(), false},
        {"a record and itself", record, record, true},
        {"two strings of one text", str("ab"), str("ab"), false},
        {"chars", Object::makeChar('a'), Object::makeChar('a'), true},
        {"empty lists", EmptyList, EmptyList, true},
        {"fixnum and char", fx(97), Object::makeChar('a'), false},
        {"equal bignums made apart", makeIntegerFromInt64(int64_t(1) << 40), makeIntegerFromInt64(int64_t(1) << 40), true},
        {"different bignums", makeIntegerFromInt64(int64_t(1) << 40), makeIntegerFromInt64((int64_t(1) << 40) + 1), false},
        {"0.5 and 1/2", flonum(0.5), makeRationalNumber(1, 2), false},
        {"1/2 and 2/4", makeRationalNumber(1, 2), makeRationalNumber(2, 4), true},
        {"1+2.0i and 1.0+2.0i", complexOf(fx(1), flonum(2.0)), complexOf(flonum(1.0), flonum(2.0)), true},
        {"1+2i and 1.0+2.0i", complexOf(fx(1), fx(2)), complexOf(flonum(1.0), flonum(2.0)), false},
        {"1+2i twice", complexOf(fx(1), fx(2)), complexOf(fx(1), fx(2)), true},
        {"1.0+0.0i and 1.0", complexOf(flonum(1.0), flonum(0.0)), flonum(1.0), false},
        {"1.0+0.0i and 1.0-0.0i", complexOf(flonum(1.0), flonum(0.0)), complexOf(flonum(1.0), flonum(-0.0)), false},
        {"two UTF-8 codecs", wrapCodec(new UTF8Codec()), wrapCodec(new UTF8Codec()), true},
        {"UTF-16 codecs of two byte orders", wrapCodec(new UTF16Codec(0)), wrapCodec(new UTF16Codec(1)), true},
        {"UTF-8 and Latin-1 codecs", wrapCodec(new UTF8Codec()), wrapCodec(new Latin1Codec()), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.eqv(c.b), c.eqv) << c.what;
}

TEST(Equality, StructuralTable)
{
    // Builds a new structure on each call, so the two sides share no pairs, vector or string.
    auto sample = [] {
        return makeList4(fx(1), fx(2), makeList1(fx(3)), cons(vec({fx(4)}), makeList1(str("x"))));
    };
    Object pair12a = cons(fx(1), fx(2)), pair12b = cons(fx(1), fx(2));
    // The two texts differ only after the NUL, so a comparison that stopped there would wrongly
    // call them equal.
    CodePoint nul[] = {'a', 0, 'b'};
    CodePoint nul2[] = {'a', 0, 'c'};
    struct Case {
        const char* what;
        Object a, b;
        // Positions 260 and 261 hold separate procedure objects around one function and still
        // count as equal. Numbers inside a structure keep the strict rules of eqv, so 1.0 and 1
        // differ, and so do 0.0 and -0.0 within lists.
        bool equal;
    } cases[] = {
        {"nested lists", sample(), sample(), true},
        {"vectors of different length", vec({fx(1), fx(2)}), vec({fx(1), fx(2), fx(3)}), false},
        {"bytevectors", bytes({1, 2}), bytes({1, 2}), true},
        {"bytevectors differ", bytes({1, 2}), bytes({1, 3}), false},
        {"builtins at two positions", builtinProcedures[260], builtinProcedures[261], true},
        {"different builtins", builtinProcedures[0], builtinProcedures[1], false},
        {"1.0 and 1", flonum(1.0), fx(1), false},
        {"regexps of one pattern", makeRegexp(CodePointString::fromCString("a+b")),
         makeRegexp(CodePointString::fromCString("a+b")), true},
        {"regexps of two patterns", makeRegexp(CodePointString::fromCString("a+b")),
         makeRegexp(CodePointString::fromCString("a+c")), false},
        {"improper lists", pair12a, pair12b, true},
        {"strings with NUL", makeStringFromCodePointString(CodePointString(nul, 3)),
         makeStringFromCodePointString(CodePointString(nul2, 3)), false},
        {"0.0 and -0.0 inside lists", makeList1(flonum(0.0)), makeList1(flonum(-0.0)), false},
        {"records by identity", makeList1(fakeRecord()), makeList1(fakeRecord()), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fastEqual(c.a, c.b), c.equal) << c.what;
        EXPECT_EQ(equalObjects(c.a, c.b), c.equal) << c.what;
    }
}

TEST(Equality, CyclesTerminate)
{
    Object a = circular1(fx(1)), b = circular1(fx(1));
    EXPECT_TRUE(equalObjects(a, b));
    // A cycle must not pass for a finite list with the same leading elements: after two steps one
    // side is still a pair while the other is empty.
    EXPECT_FALSE(equalObjects(a, makeList2(fx(1), fx(1))));
    EXPECT_FALSE(equalObjects(a, circular1(fx(2))));
    // fastEqual keeps no visited set, but it must still return.
    EXPECT_TRUE(fastEqual(a, b));
    // The second element is a placeholder, since a vector can only refer to itself once it exists.
    Object v1 = vec({fx(1), fx(0)}), v2 = vec({fx(1), fx(0)});
    v1.toVector()->set(1, v1);
    v2.toVector()->set(1, v2);
    EXPECT_TRUE(equalObjects(v1, v2));
    EXPECT_TRUE(fastEqual(v1, v2));
    Object c1 = makeList1(fx(0)), c2 = makeList1(fx(0));  // cycles through the car
    c1.toPair()->car = c1;
    c2.toPair()->car = c2;
    EXPECT_TRUE(equalObjects(c1, c2));
    EXPECT_TRUE(fastEqual(c1, c2));
    // The member form has to agree with equalObjects, here with a null first argument.
    EXPECT_TRUE(Object(a).equal(nullptr, b));
}

// Recursing once per level on structures this deep could exhaust the C stack, so these sizes check
// that depth and length are handled without crashing.
TEST(Equality, DeepAndLongData)
{
    auto nested = [](int depth) {
        Object x = EmptyList;
        for (int i = 0; i < depth; ++i) x = makeList1(x);  // ((((...))))
        return x;
    };
    auto nestedVectors = [](int depth) {
        Object x = fx(0);
        for (int i = 0; i < depth; ++i) x = vec({x});
        return x;
    };
    // Elements are added at the front, so last ends up at the far end behind n others. Two lists
    // differing only there force a walk over 300000 equal elements first.
    auto longList = [](int n, int last) {
        Object x = makeList1(fx(last));
        for (int i = 0; i < n; ++i) x = cons(fx(i), x);
        return x;
    };
    struct Case {
        const char* what;
        Object a, b;
        // Depths of 100000 and 100001 differ only at the innermost level, where one side has the
        // empty list and the other a pair.
        bool equal;
    } cases[] = {
        {"200000 nested lists", nested(200000), nested(200000), true},
        {"nested lists of different depth", nested(100000), nested(100001), false},
        {"100000 nested vectors", nestedVectors(100000), nestedVectors(100000), true},
        {"a long list", longList(300000, 1), longList(300000, 1), true},
        {"long lists differing at the end", longList(300000, 1), longList(300000, 2), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fastEqual(c.a, c.b), c.equal) << c.what;
        EXPECT_EQ(equalObjects(c.a, c.b), c.equal) << c.what;
    }
}
