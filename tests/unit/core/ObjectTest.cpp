/*
 * Checks how values are represented, from the tag bits of a single word up to heap cells, lists
 * and numbers, and that they survive garbage collection. Small tables of cases pin exact encodings
 * and the edges of ranges, while the maker tests build a value and read its fields back. The
 * collector tests allocate far more than they keep and force collections, so that freed blocks are
 * reused while live data is still being checked. Source information is tested as a property of a
 * pair that ordinary pairs must never appear to have.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ByteVector.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "numeric/Arithmetic.h"
#include "numeric/Number.h"

using namespace scheme;

TEST(Object, TagEncoding)
{
    // Fixnums run from -2^29 to 2^29 - 1, so the rows take both ends and the first value beyond
    // each.
    struct Case {
        int64_t n;
        bool fits;
    } fixnums[] = {{536870911, true}, {-536870912, true}, {536870912, false}, {-536870913, false}, {0, true}};
    for (const Case& c : fixnums) {
        EXPECT_EQ(Object::fitsFixnum(c.n), c.fits) << c.n;
        // A value that does not fit is never passed to makeFixnum; for it only the range test is
        // checked.
        if (c.fits) {
            Object f = Object::makeFixnum(c.n);
            EXPECT_TRUE(f.isFixnum());
            EXPECT_FALSE(f.isChar() || f.isImmediate() || f.isPointer() || f.isInstruction());
            EXPECT_EQ(f.toFixnum(), c.n);
        }
    }
    // A character is its code times 8 plus the tag 2: 955 * 8 + 2 = 7642.
    EXPECT_EQ(Object::makeChar(955).raw(), 7642u);
    EXPECT_TRUE(Object::makeChar(955).isChar());
    EXPECT_EQ(Object::makeChar(955).toChar(), 955);
    Object words[] = {EmptyList, EofObject, UnspecifiedValue, UnboundMarker, TrueValue, FalseValue, FillMarker};
    for (int k = 0; k < 7; ++k) {
        // Immediates are numbered in the order of the array and spaced 16 apart from 6, so
        // EmptyList is 6, EofObject is 22 and FillMarker is 6 * 16 + 6 = 102. Reordering the array
        // breaks the match.
        EXPECT_EQ(words[k].raw(), static_cast<word>(k * 16 + 6));
        EXPECT_TRUE(words[k].isImmediate());
        EXPECT_FALSE(words[k].isFixnum() || words[k].isChar() || words[k].isPointer());
    }
    EXPECT_TRUE(Object::makeInstruction(11).isInstruction());
    // Both kinds of instruction can carry opcode 11, so the tag has to tell them apart.
    EXPECT_FALSE(Object::makeInstruction(11).isCompilerInstruction());
    EXPECT_TRUE(Object::makeCompilerInstruction(11).isCompilerInstruction());
    EXPECT_EQ(Object::makeCompilerInstruction(11).instructionOpcode(), 11u);
    EXPECT_TRUE(Object::makeFixnum(255).isOctet());
    EXPECT_FALSE(Object::makeFixnum(256).isOctet());
    EXPECT_FALSE(Object::makeFixnum(-1).isOctet());
}

TEST(Object, PairsAndCellsAreTold)
{
    // A plain pair has two words and no header, so its kind must be recognised whatever the car
    // holds. The cars tried are a fixnum, a character and two immediates.
    Object cars[] = {Object::makeFixnum(1), Object::makeChar('a'), EmptyList, FalseValue};
    for (Object car : cars) {
        Object p = cons(car, EmptyList);
        EXPECT_TRUE(p.isPair());
        EXPECT_FALSE(p.isHeapObject());
    }
    Object cells[] = {makeBox(Object::makeFixnum(1)), makeGlobalCell(UnboundMarker), makeStringFilled(2, 'x'),
                      makeVector(3), makeByteVector(4), makeSubr(nullptr)};
    // The opposite direction: cells that start with a header must not be taken for pairs. The Subr
    // has a null function because it is never called here.
    for (Object c : cells) {
        EXPECT_FALSE(c.isPair());
        EXPECT_TRUE(c.isHeapObject());
    }
    EXPECT_TRUE(cells[0].isBox());
    EXPECT_TRUE(cells[1].isGlobalCell());
    EXPECT_TRUE(cells[2].isString());
    EXPECT_TRUE(cells[3].isVector());
    EXPECT_TRUE(cells[4].isByteVector());
    EXPECT_TRUE(cells[5].isSubr());
    EXPECT_TRUE(cells[5].isProcedure());
    EXPECT_FALSE(cells[3].isProcedure());
}

TEST(Object, Makers)
{
    EXPECT_EQ(makeStringFilled(0, 'a').toString()->length(), 0u);
    EXPECT_EQ(makeStringFilled(3, 'a').toString()->data(), CodePointString(3, 'a'));
    // The byte 0xE9 alone is not valid UTF-8. It is kept as 0xDC00 + 0xE9 = 0xDCE9, a surrogate
    // code that valid UTF-8 cannot produce.
    Object e9 = makeStringFromCString("\xe9");
    EXPECT_EQ(e9.toString()->data()[0], 0xDCE9);  // not a UTF-8 sequence: byte kept
    CodePoint withNul[] = {'a', 0, 'b'};
    Object s = makeStringFromCodePointString(CodePointString(withNul, 3));
    EXPECT_EQ(s.toString()->length(), 3u);  // copies keep U+0000
    // The fill value is reduced to one byte: 257 - 256 = 1.
    Object bv = makeByteVectorFilled(3, 257);
    ASSERT_EQ(bv.toByteVector()->length(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bv.toByteVector()->data()[i], 1);
    Object subr = makeSubr(nullptr);
    EXPECT_EQ(subr.toSubr()->returnStub[0], Object());
    EXPECT_EQ(makeBox(TrueValue).toBox()->value, TrueValue);
    Object v = makeVectorFromList(makeList3(Object::makeFixnum(1), Object::makeFixnum(2), Object::makeFixnum(3)));
    ASSERT_EQ(v.toVector()->length(), 3u);
    EXPECT_EQ(v.toVector()->data()[2], Object::makeFixnum(3));
    // An argument that is not a list gives an empty vector, in line with listLength returning 0
    // for a fixnum.
    EXPECT_EQ(makeVectorFromList(Object::makeFixnum(1)).toVector()->length(), 0u);
}

TEST(Lists, IsListAndLength)
{
    Object one = Object::makeFixnum(1), two = Object::makeFixnum(2), three = Object::makeFixnum(3);
    Object cycle2 = makeList2(one, two);
    // Points the second pair back at the first, giving a cycle of two pairs. The next list is a
    // single pair whose cdr is itself, the shortest cycle possible.
    cycle2.cdr().toPair()->cdr = cycle2;
    Object cycle1 = makeList1(one);
    cycle1.toPair()->cdr = cycle1;
    Object sym = makeStringFilled(1, 's');  // any non-list cell
    // listLength separates two kinds of non-list: a value that is no pair at all gives 0, while a
    // chain of pairs with a wrong tail gives -1. A result of 0 therefore does not prove that the
    // value is a list.
    struct Case {
        Object list;
        bool isList;
        int64_t length;  // -2: not asked (cycles)
    } cases[] = {
        {EmptyList, true, 0},
        {makeList3(one, two, three), true, 3},
        {cons(one, two), false, -1},
        {cycle2, false, -2},
        {cycle1, false, -2},
        {makeVector(2), false, 0},
        {Object::makeFixnum(5), false, 0},
        {cons(one, cons(two, sym)), false, -1},
        {cons(one, makeVector(1)), false, -1},
        {makeList4(one, two, three, one), true, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.list.isList(), c.isList);
        // Cycles are put to isList only, which must stop and answer false.
        if (c.length != -2) {
            EXPECT_EQ(listLength(c.list), c.length);
        }
    }
}

TEST(Lists, AppendAndReverse)
{
    Object one = Object::makeFixnum(1), two = Object::makeFixnum(2);
    Object l = makeList2(one, two);
    Object r = reverseList(l);
    EXPECT_EQ(r.car(), two);
    EXPECT_EQ(r.cdr().car(), one);
    EXPECT_TRUE(r.cdr().cdr().isNil());
    Object a = appendTwoLists(l, makeList1(one));
    EXPECT_EQ(listLength(a), 3);
    EXPECT_NE(a, l);  // fresh pairs
    // With nothing to copy, the second argument comes back as it is, even when it is not a list.
    EXPECT_EQ(appendTwoLists(EmptyList, one), one);
    Object improper = appendTwoLists(cons(one, two), EmptyList);  // the tail 2 is dropped
    EXPECT_EQ(listLength(improper), 1);
    // The improper tail 2 is dropped, so the result is the proper list (1).
    EXPECT_EQ(reverseList(cons(one, two)).cdr(), EmptyList);
    Object withInfo = makePairWithSourceInfo(one, EmptyList, TrueValue);
    EXPECT_EQ(pairSourceInfo(withInfo), TrueValue);
    // A pair without attached information reads as FalseValue, not as an error.
    EXPECT_EQ(pairSourceInfo(makeList1(one)), FalseValue);
}

// Two-word pairs, header-and-value cells and pointer-free flonums come from
// granule-sized blocks of the run's own free lists: whatever they hold must
// survive collections, the pointer in their last word included.
TEST(Collector, SmallBlocksKeepWhatTheyHold)
{
    constexpr int n = 200000;
    Object list = EmptyList;
    for (int i = 0; i < n; i++) {
        // The kind of element depends on i % 3: 0 holds the flonum 0.5, 1 a box around 1, 2 the
        // plain fixnum 2, and so on. The checking loop below must use the same rule.
        list = cons(i % 3 == 0 ? makeFlonum(i + 0.5) : i % 3 == 1 ? makeBox(Object::makeFixnum(i)) : Object::makeFixnum(i), list);
    }
    GC_gcollect();
    for (int i = 0; i < n; i++) {  // garbage of the same sizes, reusing what was freed
        cons(makeFlonum(-1.0), makeBox(FalseValue));
    }
    // cons adds at the front, so the walk meets the highest index first. Counting down from n - 1
    // ends at -1 only if all 200000 pairs are still linked.
    int i = n - 1;
    for (Object p = list; p.isPair(); p = p.cdr(), i--) {
        const Object x = p.car();
        if (i % 3 == 0) {
            ASSERT_TRUE(x.isFlonum());
            // Exact comparison is fine, since i + 0.5 is exactly representable at this size.
            ASSERT_EQ(x.toFlonum()->value, i + 0.5);
        } else if (i % 3 == 1) {
            ASSERT_TRUE(x.isBox());
            ASSERT_EQ(x.toBox()->value, Object::makeFixnum(i));
        } else {
            ASSERT_EQ(x, Object::makeFixnum(i));
        }
    }
    EXPECT_EQ(i, -1);
}

// Information attached to a plain pair lives as long as the pair, through
// collections and the table's growth.
TEST(Lists, SourceInfoOfPlainPairs)
{
    // gc_allocator places the vector's storage where the collector scans it, so the pairs it holds
    // stay alive.
    std::vector<Object, gc_allocator<Object>> kept;
    for (int i = 0; i < 5000; i++) {
        Object p = cons(Object::makeFixnum(i), EmptyList);
        // The information repeats the pair's own number, so an entry that ended up with the wrong
        // pair shows as a mismatch below.
        setPairSourceInfo(p, makeList1(Object::makeFixnum(i)));
        if (i % 5 == 0) kept.push_back(p);  // the others die
        if (i % 1000 == 0) GC_gcollect();
    }
    GC_gcollect();
    for (size_t k = 0; k < kept.size(); k++) {
        const Object info = pairSourceInfo(kept[k]);
        ASSERT_TRUE(info.isPair());
        EXPECT_EQ(info.car(), kept[k].car());
    }
    Object p = kept[0];
    // Setting information a second time must replace the old value.
    setPairSourceInfo(p, TrueValue);
    EXPECT_EQ(pairSourceInfo(p), TrueValue);
    EXPECT_EQ(pairSourceInfo(cons(FalseValue, FalseValue)), FalseValue);
}

// A plain pair never reads as one with source information, whatever block
// the collector hands out for it (after a collection it may give a larger
// block than asked for).
TEST(Lists, PlainPairsHaveNoSourceInfoAcrossCollections)
{
    // Mismatches are counted and asserted once at the end, rather than running an assertion in
    // each of four million rounds.
    int wrong = 0;
    std::vector<Object, gc_allocator<Object>> kept;
    for (int i = 0; i < 4000000; i++) {
        Object p = cons(Object::makeFixnum(i), EmptyList);
        // Keeps one pair in 64, 62500 in total, so live pairs are scattered among dead ones when
        // collections happen.
        if (i % 64 == 0) kept.push_back(p);
        wrong += pairSourceInfo(p) != FalseValue;
    }
    for (Object p : kept) wrong += pairSourceInfo(p) != FalseValue;
    EXPECT_EQ(wrong, 0);
    // The opposite case, so that a pairSourceInfo which always returned FalseValue would not pass.
    EXPECT_EQ(pairSourceInfo(makePairWithSourceInfo(EmptyList, EmptyList, TrueValue)), TrueValue);
}

namespace {
Object testFlonum(double d) { return makeFlonum(d); }
Object testComplex(Object re, Object im) { return makeComplexNumber(re, im); }
}  // namespace

TEST(Object, NumberPredicates)
{
    struct Case {
        const char* what;
        Object n;
        bool number, real, rational;
        // An int, because some rows write 0 or 1 and others false or true. The check compares it
        // with 1, which both true and 1 satisfy.
        int integer;
    } cases[] = {
        {"fixnum", Object::makeFixnum(7), true, true, true, true},
        {"1.5", testFlonum(1.5), true, true, true, false},
        {"2.0", testFlonum(2.0), true, true, true, true},
        {"+inf.0", testFlonum(INFINITY), true, true, false, false},
        {"+nan.0", testFlonum(NAN), true, true, false, false},
        // Not rational, so not an integer either (integer-valued? says yes).
        {"1+0.0i", testComplex(Object::makeFixnum(1), testFlonum(0.0)), true, false, false, 0},
        {"-1/2", makeRationalNumber(1, -2), true, true, true, 0},
        {"2^40", makeIntegerFromInt64(int64_t(1) << 40), true, true, true, 1},
        {"1+2i", testComplex(Object::makeFixnum(1), Object::makeFixnum(2)), true, false, false, false},
        {"a string", makeStringFilled(1, '1'), false, false, false, false},
        {"a char", Object::makeChar('1'), false, false, false, false},
    };
    // Infinities and NaN count as real but not rational. A complex number with an inexact zero
    // imaginary part is still complex, so it is not real.
    for (const Case& c : cases) {
        EXPECT_EQ(c.n.isNumber(), c.number) << c.what;
        EXPECT_EQ(c.n.isReal(), c.real) << c.what;
        EXPECT_EQ(c.n.isRational(), c.rational) << c.what;
        EXPECT_EQ(c.n.isInteger(), c.integer == 1) << c.what;
    }
}

TEST(Object, NumberMakerInvariants)
{
    // 3/-6 is reduced by 3 and the sign moves to the numerator, giving -1/2. The GMP fields are
    // read directly to confirm that the denominator is positive.
    Object q = makeRationalNumber(3, -6);
    ASSERT_TRUE(q.isRationalNumber());
    EXPECT_TRUE(numberEqual(q, makeRationalNumber(-1, 2)));
    EXPECT_EQ(mpz_get_si(mpq_numref(rationalValue(q))), -1);
    EXPECT_EQ(mpz_get_si(mpq_denref(rationalValue(q))), 2);
    Object three = Object::makeFixnum(3);
    EXPECT_EQ(makeComplexNumber(three, Object::makeFixnum(0)), three);  // exact zero: the real part
    // An inexact zero does not collapse the number to its real part as an exact zero does.
    EXPECT_TRUE(makeComplexNumber(three, makeFlonum(0.0)).isComplexNumber());
    // Integers take the fixnum form whenever they fit, so the switch to bignum comes exactly at
    // the limits in TagEncoding.
    EXPECT_TRUE(makeIntegerFromInt64(536870911).isFixnum());
    EXPECT_TRUE(makeIntegerFromInt64(536870912).isBignum());
    EXPECT_TRUE(makeIntegerFromInt64(-536870912).isFixnum());
    EXPECT_TRUE(makeIntegerFromInt64(-536870913).isBignum());
}
