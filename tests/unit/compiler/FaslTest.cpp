// The fasl reader and writer: byte-exact streams, round trips, sharing,
// integer boundaries, refusals, and corrupt input.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "builtins/data/EqHashTable.h"
#include "builtins/data/Record.h"
#include "builtins/data/Regexp.h"
#include "compiler/BootImages.h"
#include "compiler/FaslReader.h"
#include "compiler/FaslWriter.h"
#include "core/ByteVector.h"
#include "core/Closure.h"
#include "core/Collector.h"
#include "core/VM.h"
#include "compiler/CodeBuilder.h"
#include "CompilerTestSupport.h"
#include "numeric/Number.h"

namespace scheme {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;

// A refusal becomes an empty vector, which can't be mistaken for a stream: the header alone takes
// eight bytes, a slot count and an entry count, before the first table entry or datum. Tests that
// index into the result, such as bytes[8], rely on the write having succeeded.
Bytes write(Object x)
{
    Object refused = Object();
    Object bv = faslWriteToByteVector(x, &refused);
    if (bv == FalseValue) return Bytes();
    const ByteVector* b = bv.toByteVector();
    return Bytes(b->data(), b->data() + b->length());
}

// Reports refusal by comparing the writer's result with FalseValue. The offending object goes to
// the optional out parameter even when the write succeeds, so callers should look at it after a
// true result.
bool refuses(Object x, Object* refused = nullptr)
{
    Object r = Object();
    const bool no = faslWriteToByteVector(x, &r) == FalseValue;
    if (refused) *refused = r;
    return no;
}

// Decodes without a VM, which is enough for plain data; streams with records go through
// readWithVM, since their types are found through globals. On failure the result is a default
// Object, so a test that wants the reason must pass the error pointer.
Object read(const Bytes& bytes, const char** error = nullptr)
{
    const char* e = nullptr;
    Object x = faslReadBytes(nullptr, bytes.data(), bytes.size(), &e);
    if (error) *error = e;
    return e ? Object() : x;
}

// Lays a number out low byte first, the order of the stream's 32-bit fields: 256 becomes 0, 1, 0,
// 0. The casts keep the low eight bits of each shift.
Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Joins fragments in argument order, so an expected stream reads as header, table entries, then
// datum. A braced piece such as {17, 255} contributes raw bytes, while u32 pieces contribute four
// each.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Goes through GMP so that a test can name integers too big for any C++ literal. Despite the name,
// the result may be a fixnum: IntegerBoundaries expects 536870911 to come back as one.
Object bignumOf(const char* decimal)
{
    mpz_t z;
    mpz_init_set_str(z, decimal, 10);
    Object n = makeIntegerFromMpz(z);
    mpz_clear(z);
    return n;
}

// Names the representation as well as the digits, so comparing two results also catches a value
// that came back as a bignum where a fixnum was due. Any other object gives "other".
std::string decimal(Object n)
{
    if (n.isFixnum()) return "fixnum " + std::to_string(n.toFixnum());
    if (n.isBignum()) {
        char* s = mpz_get_str(nullptr, 10, bignumValue(n));
        std::string out = std::string("bignum ") + s;
        return out;
    }
    return "other";
}

TEST(Fasl, ByteExactList)
{
    Object a = sym("a");
    Object s = str("s");
    // The header claims two uid slots and two entries. Entry kind 19 is an interned symbol and 18
    // a string, each followed by uid, length and text. The datum is tag 3 with length 4, and each
    // element is tag 1 plus a uid, so the repeated string and symbol cost five bytes per use.
    const Bytes expected = cat({u32(2), u32(2), {19}, u32(0), u32(1), {'a'}, {18}, u32(1), u32(1), {'s'}, {3},
                                u32(4), {1}, u32(0), {1}, u32(1), {1}, u32(1), {1}, u32(0)});
    EXPECT_EQ(write(list({a, s, s, a})), expected);
    Object back = read(expected);
    ASSERT_EQ(show(back), "(a \"s\" \"s\" a)");
    Object second = back.cdr().car();
    Object third = back.cdr().cdr().car();
    // Both elements refer to uid 1, so the reader must hand out one string object for them. It is
    // a new string rather than the s that was written, while the symbol a is interned and comes
    // back as the very same object.
    EXPECT_EQ(second, third);
    EXPECT_NE(second, s);
    EXPECT_EQ(back.car(), a);
    EXPECT_EQ(back.cdr().cdr().cdr().car(), a);
}

TEST(Fasl, ByteExactSmallData)
{
    // Each datum here needs no table, so the streams start with two zero counts. Integers take the
    // shortest form: 0 and 1 are the single bytes 25 and 26, up to 255 is tag 17 plus a byte, up
    // to 65535 is tag 20 plus two bytes, and other fixnums use tag 2 with four. An improper list
    // puts its tail first and then its elements from last to first, so (1 2 . 3) is written as 3,
    // 2, 1 after a pair count of 2.
    struct Case {
        const char* name;
        Object datum;
        Bytes bytes;
    } cases[] = {
        {"empty list", EmptyList, cat({u32(0), u32(0), {9}})},
        {"true", TrueValue, cat({u32(0), u32(0), {10}})},
        {"false", FalseValue, cat({u32(0), u32(0), {11}})},
        {"0", fx(0), cat({u32(0), u32(0), {25}})},
        {"1", fx(1), cat({u32(0), u32(0), {26}})},
        {"255", fx(255), cat({u32(0), u32(0), {17, 255}})},
        {"256", fx(256), cat({u32(0), u32(0), {20, 0, 1}})},
        {"65535", fx(65535), cat({u32(0), u32(0), {20, 255, 255}})},
        {"65536", fx(65536), cat({u32(0), u32(0), {2}, u32(65536)})},
        {"-1", fx(-1), cat({u32(0), u32(0), {2}, u32(0xffffffff)})},
        {"improper", cons(fx(1), cons(fx(2), fx(3))), cat({u32(0), u32(0), {4}, u32(2), {17, 3}, {17, 2}, {26}})},
        {"char", Object::makeChar(0x3bb), cat({u32(0), u32(0), {8}, u32(0x3bb)})},
        {"vector", vec({fx(0), EmptyList}), cat({u32(0), u32(0), {5}, u32(2), {25, 9}})},
        {"instruction", insn(Op::HALT), cat({u32(0), u32(0), {14, 79}})},
        {"compiler instruction", compilerInstructionWord(Op::VECTOR), cat({u32(0), u32(0), {15}, u32(102)})},
        {"flonum 1.5", makeFlonum(1.5), cat({u32(0), u32(0), {16, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f}})},
        {"2^40", makeIntegerFromInt64(int64_t(1) << 40), cat({u32(0), u32(0), {24}, u32(0), u32(256)})},
        {"-2^40", makeIntegerFromInt64(-(int64_t(1) << 40)), cat({u32(0), u32(0), {24}, u32(0), u32(0xffffff00)})},
    };
    // Checks both directions against the same bytes, so a matching mistake in writer and reader
    // can't cancel out. Flonums and bignums are compared by value, the rest by printed form.
    for (const Case& c : cases) {
        EXPECT_EQ(write(c.datum), c.bytes) << c.name;
        const char* error = nullptr;
        Object back = read(c.bytes, &error);
        EXPECT_EQ(error, nullptr) << c.name;
        if (c.datum.isFlonum()) {
            ASSERT_TRUE(back.isFlonum()) << c.name;
            EXPECT_EQ(flonumValue(back), flonumValue(c.datum));
        } else if (c.datum.isBignum()) {
            EXPECT_EQ(decimal(back), decimal(c.datum)) << c.name;
        } else {
            EXPECT_EQ(show(back), show(c.datum)) << c.name;
        }
    }
}

TEST(Fasl, ByteVectorRoundTrip)
{
    Object bv = makeByteVector(3);
    for (int i = 0; i < 3; i++) bv.toByteVector()->u8Set(i, uint8_t(250 + i));
    const Bytes bytes = write(bv);
    // Tag 6 is followed by the length and the raw bytes. The elements 250 to 252 would need tag 17
    // each if they were written as ordinary integers.
    EXPECT_EQ(bytes, cat({u32(0), u32(0), {6}, u32(3), {250, 251, 252}}));
    Object back = read(bytes);
    ASSERT_TRUE(back.isByteVector());
    ASSERT_EQ(back.toByteVector()->length(), 3u);
    EXPECT_EQ(back.toByteVector()->u8Ref(2), 252);
}

TEST(Fasl, IntegerBoundaries)
{
    // Fixnums are 30 bits; beyond them exact integers travel as 64 bits.
    const char* values[] = {
        "536870911", "536870912", "-536870912", "-536870913", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "4294967296", "9223372036854775807", "-9223372036854775808",
    };
    for (const char* v : values) {
        mpz_t z;
        mpz_init_set_str(z, v, 10);
        // The range test must come before mpz_get_si, which would cut down a value that does not
        // fit a long. The expected representation is thus worked out apart from
        // makeIntegerFromMpz.
        const bool small = mpz_fits_slong_p(z) && Object::fitsFixnum(mpz_get_si(z));
        mpz_clear(z);
        Object n = bignumOf(v);
        EXPECT_EQ(n.isFixnum(), small) << v;
        const Bytes bytes = write(n);
        ASSERT_FALSE(bytes.empty()) << v;
        // With no table, byte 8 is the datum's tag. The listed values all lie outside 0 to 65535,
        // so the short integer tags can't appear: fixnums must use 2 and larger integers 24.
        // 536870911 is 2^29 - 1, the largest fixnum, and 536870912 is the first value past it.
        EXPECT_EQ(bytes[8], n.isFixnum() ? 2 : 24) << v;
        EXPECT_EQ(decimal(read(bytes)), decimal(n)) << v;
    }
    // A value in fixnum range written as tag 24 by another writer.
    EXPECT_EQ(decimal(read(cat({u32(0), u32(0), {24}, u32(5), u32(0)}))), "fixnum 5");
    // The low word comes first and the pair forms one two's complement number, so two words of all
    // ones are -1. The reader must reduce it to a fixnum, as exact integers in that range would
    // otherwise have two representations.
    EXPECT_EQ(decimal(read(cat({u32(0), u32(0), {24}, u32(0xffffffff), u32(0xffffffff)}))), "fixnum -1");
    // Outside 64 bits there is no representation.
    EXPECT_TRUE(refuses(bignumOf("9223372036854775808")));
    // These are 2^63 and -2^63 - 1, one step beyond each end of the signed 64-bit range whose end
    // points are written in the loop above.
    EXPECT_TRUE(refuses(bignumOf("-9223372036854775809")));
}

// Byte 8 is the kind of the first table entry, since a symbol or string puts at least one entry
// right after the header. The kinds seen here are 12 and 13 for a wide interned symbol and a wide
// string, 27 and 28 for narrow and wide uninterned symbols.
TEST(Fasl, WideAndUninternedSymbols)
{
    const CodePoint wideName[] = {'l', 0x3bb, 0};
    Object wide = internSymbol(CodePointString(wideName));
    const Bytes bytes = write(list({wide, wide}));
    EXPECT_EQ(bytes[8], 12);  // wide interned kind
    Object back = read(bytes);
    EXPECT_EQ(back.car(), wide);
    EXPECT_EQ(back.cdr().car(), wide);

    Object wideString = makeStringFromCodePointString(CodePointString(wideName));
    EXPECT_EQ(write(wideString)[8], 13);

    const CodePoint name[] = {'u', 'n', 'i', 0};
    CodePointString copy(name);
    Object uninterned = makeSymbol(copy.nulTerminatedCopy());
    Object interned = sym("uni");
    ASSERT_NE(uninterned, interned);
    // The uninterned symbol comes first, so its entry leads the table. It shares its spelling with
    // the interned one, so the two must keep separate uids: reading gives a fresh uninterned
    // symbol for both of its places and the existing interned symbol in between.
    const Bytes ub = write(list({uninterned, interned, uninterned}));
    EXPECT_EQ(ub[8], 27);
    Object ub2 = read(ub);
    EXPECT_NE(ub2.car(), interned);
    EXPECT_NE(ub2.car(), uninterned);
    EXPECT_EQ(ub2.car(), ub2.cdr().cdr().car());
    EXPECT_EQ(ub2.cdr().car(), interned);
    EXPECT_EQ(show(ub2), "(uni uni uni)");

    CodePointString wideCopy(wideName);
    Object wideUninterned = makeSymbol(wideCopy.nulTerminatedCopy());
    const Bytes wb = write(wideUninterned);
    EXPECT_EQ(wb[8], 28);
    Object wb2 = read(wb);
    ASSERT_TRUE(wb2.isSymbol());
    EXPECT_NE(wb2, wide);
    // The wide uninterned symbol can't be checked by identity, since reading makes a new object,
    // so its name is compared code point by code point.
    EXPECT_EQ(compareCodePoints(wb2.toSymbol()->name(), wideName), 0);
}

TEST(Fasl, StringsKeepEmbeddedNul)
{
    const CodePoint units[] = {'a', 0, 'b'};
    // The explicit length of 3 is what keeps the text after the zero; a constructor that stops at
    // a terminator would see just "a". Symbol names differ here: CorruptStreams expects a zero in
    // one to be rejected.
    Object s = makeStringFromCodePointString(CodePointString(units, 3));
    Object back = read(write(s));
    ASSERT_TRUE(back.isString());
    EXPECT_EQ(back.toString()->data().size(), 3u);
    EXPECT_EQ(back.toString()->data()[2], 'b');
}

TEST(Fasl, Refusals)
{
    Object builder = makeCodeBuilder();
    Object refused = Object();
    // The builder sits two lists deep, and the writer must report that object itself, not the list
    // around it, so an error message can name the culprit.
    EXPECT_TRUE(refuses(list({fx(1), list({builder})}), &refused));
    EXPECT_EQ(refused, builder);
    Object closure = makeClosureObject(0);
    EXPECT_TRUE(refuses(list({closure}), &refused));
    EXPECT_EQ(refused, closure);
    EXPECT_TRUE(refuses(UnspecifiedValue));
    EXPECT_TRUE(refuses(EofObject));
    // 102 is the highest opcode these tests write, and the reader rejects 103, so the writer has
    // to refuse the same numbers or it would produce streams that can't be read back.
    EXPECT_TRUE(refuses(Object::makeInstruction(103)));
    EXPECT_TRUE(refuses(Object::makeCompilerInstruction(300)));
    // Cycles through a cdr, a car and a vector.
    Object l = list({fx(1), fx(2)});
    // The second pair's cdr now leads back to the first, giving 1 2 1 2 without end. The writer
    // has to notice the repeat, because lists have no uid in the stream and a loop could not be
    // expressed.
    l.cdr().toPair()->cdr = l;
    EXPECT_TRUE(refuses(l));
    Object m = list({fx(1)});
    m.toPair()->car = m;
    EXPECT_TRUE(refuses(m));
    Object v = vec({fx(1)});
    v.toVector()->set(0, list({v}));
    EXPECT_TRUE(refuses(v));
    // Shared structure that is not a cycle is written twice.
    Object shared = list({fx(7)});
    // The inner list is spelled out at each use, so the copies print alike but are different
    // objects. Code that needs shared identity to survive can count on it for strings, symbols and
    // records, not for pairs.
    Object twice = read(write(list({shared, shared})));
    EXPECT_EQ(show(twice), "((7) (7))");
    EXPECT_NE(twice.car(), twice.cdr().car());
    // Nesting beyond what the reader accepts.
    Object deep = EmptyList;
    // 20000 levels lie well past the limit that DeepNestingWithinTheLimit brackets between 9990
    // and 10002. Refusing at write time keeps the writer from producing a stream its own reader
    // would reject.
    for (int i = 0; i < 20000; i++) deep = list({deep});
    EXPECT_TRUE(refuses(deep));
}

// A datum that touches every tag the reader knows.
Object richDatum()
{
    const CodePoint wideName[] = {'w', 0x3bb, 0};
    // The same string object is used twice so that the stream carries a shared reference. The
    // integers that follow are picked to take different tags: 0, 1, 200, 3000 and -7 give 25, 26,
    // 17, 20 and 2, and 2^33 gives 24.
    Object s = str("shared");
    return list({sym("a"), s, s, fx(0), fx(1), fx(200), fx(3000), fx(-7), fx(536870911),
                 makeIntegerFromInt64(int64_t(1) << 33), makeFlonum(-0.25), Object::makeChar('x'),
                 vec({TrueValue, FalseValue, EmptyList, insn(Op::CALL), compilerInstructionWord(Op::PUSH)}),
                 cons(fx(1), cons(fx(2), sym("tail"))), internSymbol(CodePointString(wideName)),
                 makeStringFromCodePointString(CodePointString(wideName)), makeByteVectorFilled(5, 9)});
}

TEST(Fasl, RichRoundTrip)
{
    Object x = richDatum();
    const Bytes bytes = write(x);
    ASSERT_FALSE(bytes.empty());
    Object back = read(bytes);
    EXPECT_EQ(show(back), show(x));
    // Writing the copy again and comparing bytes is stricter than comparing printed text, and it
    // also requires uid numbering to depend on the datum, not on object addresses.
    EXPECT_EQ(write(back), bytes);
}

TEST(Fasl, EveryPrefixFails)
{
    const Bytes bytes = write(richDatum());
    ASSERT_GT(bytes.size(), 50u);
    // Zero bytes mean a clean end of input and give the eof object, not an error, which is why the
    // loop below starts at one byte. The error pointer may be null.
    EXPECT_EQ(faslReadBytes(nullptr, bytes.data(), 0, nullptr), EofObject);
    // Stops one byte short of the whole stream, the longest prefix that must still fail. The error
    // is cleared on each pass so that a message left from the last prefix can't satisfy the check.
    for (size_t k = 1; k < bytes.size(); k++) {
        const char* error = nullptr;
        faslReadBytes(nullptr, bytes.data(), k, &error);
        EXPECT_NE(error, nullptr) << "prefix of " << k << " bytes";
    }
}

TEST(Fasl, RandomByteFlipsNeverCrash)
{
    const Bytes bytes = write(richDatum());
    // A fixed seed makes each run mutate the same bytes, so a crash can be reproduced.
    std::mt19937 random(12345);
    int failures = 0;
    for (int round = 0; round < 3000; round++) {
        Bytes mutated = bytes;
        const int flips = 1 + static_cast<int>(random() % 4);
        // A flip may hit the same place twice or store the value already there, and a changed
        // letter or number still decodes. Hence no single round is expected to fail; the test
        // needs each read to return and at least one to report an error.
        for (int f = 0; f < flips; f++) mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
        const char* error = nullptr;
        faslReadBytes(nullptr, mutated.data(), mutated.size(), &error);
        if (error) ++failures;
    }
    EXPECT_GT(failures, 0);
}

TEST(Fasl, CorruptStreams)
{
    // Each stream breaks one rule, and the expected message shows which check stopped it. "(none)"
    // marks a stream that must be accepted.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"uid beyond the table", cat({u32(1), u32(1), {19}, u32(1), u32(1), {'a'}, {9}}), "fasl table uid out of range"},
        {"uid defined twice", cat({u32(2), u32(2), {19}, u32(0), u32(1), {'a'}, {19}, u32(0), u32(1), {'b'}, {9}}),
         "fasl table uid defined twice"},
        {"more entries than slots", cat({u32(1), u32(2), {9}}), "fasl table has more entries than slots"},
        {"unknown kind", cat({u32(1), u32(1), {5}, u32(0), u32(0), {9}}), "unknown fasl table entry kind"},
        {"wide code point too big", cat({u32(1), u32(1), {12}, u32(0), u32(1), u32(0x110000), {9}}),
         "fasl text holds an invalid code point"},
        {"nul in a name", cat({u32(1), u32(1), {19}, u32(0), u32(2), {'a', 0}, {9}}), "fasl symbol name holds U+0000"},
        {"reference out of range", cat({u32(0), u32(0), {1}, u32(0)}), "fasl reference uid out of range"},
        {"reference to an empty slot", cat({u32(1), u32(0), {1}, u32(0)}), "fasl reference to an undefined uid"},
        {"unknown tag", cat({u32(0), u32(0), {99}}), "unknown fasl tag"},
        {"table kind as a tag", cat({u32(0), u32(0), {19}}), "unknown fasl tag"},
        {"fixnum out of range", cat({u32(0), u32(0), {2}, u32(0x40000000)}), "fasl fixnum out of range"},
        {"opcode out of range", cat({u32(0), u32(0), {14, 103}}), "fasl instruction opcode out of range"},
        {"compiler opcode out of range", cat({u32(0), u32(0), {15}, u32(0x100)}), "fasl instruction opcode out of range"},
        {"char out of range", cat({u32(0), u32(0), {8}, u32(0x110000)}), "fasl character out of range"},
        {"char is a surrogate", cat({u32(0), u32(0), {8}, u32(0xD800)}), "fasl character out of range"},
        {"wide text holds a surrogate", cat({u32(1), u32(1), {12}, u32(0), u32(1), u32(0xDFFF), {9}}),
         "fasl text holds an invalid code point"},
        // U+DC80-U+DCFF stand for platform bytes that were not UTF-8.
        {"char of a platform byte", cat({u32(0), u32(0), {8}, u32(0xDCE9)}), "(none)"},
        {"huge vector claim", cat({u32(0), u32(0), {5}, u32(0xffffffff), {9, 9}}), "truncated fasl data"},
        {"huge bytevector claim", cat({u32(0), u32(0), {6}, u32(0xffffffff), {1, 2, 3}}), "truncated fasl data"},
        {"huge list claim", cat({u32(0), u32(0), {3}, u32(0xffffffff), {9}}), "truncated fasl data"},
        {"huge text claim", cat({u32(1), u32(1), {18}, u32(0), u32(0xffffffff), {'a'}}), "truncated fasl data"},
        {"improper list without pairs", cat({u32(0), u32(0), {4}, u32(0), {9}}), "fasl improper list without pairs"},
        {"header only", cat({u32(0), u32(0)}), "truncated fasl data"},
    };
    for (const Case& c : cases) {
        const char* error = nullptr;
        faslReadBytes(nullptr, c.bytes.data(), c.bytes.size(), &error);
        // A null error is turned into "(none)" before the comparison, which lets accepted streams
        // sit in the same table as rejected ones.
        EXPECT_STREQ(error ? error : "(none)", c.error) << c.name;
    }
    // A huge claimed table costs nothing until it is used.
    const char* error = nullptr;
    // The header claims nearly 2^32 slots but holds one entry, at uid 0xffffffe0, which is below
    // the claimed count and therefore legal. A reader that reserved memory for the full claim up
    // front would fail here; this one must find z under that uid.
    Bytes big = cat({u32(0xfffffff0), u32(1), {19}, u32(0xffffffe0), u32(1), {'z'}, {1}, u32(0xffffffe0)});
    Object z = faslReadBytes(nullptr, big.data(), big.size(), &error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(z, sym("z"));
    // Nesting deeper than the reader accepts.
    Bytes deep = cat({u32(0), u32(0)});
    // Each step adds tag 3 with length 1, a list whose single element is the next list, and the
    // final 9 closes the nest with an empty list. The stream is well formed apart from its depth,
    // so depth must be what stops the read.
    for (int i = 0; i < 20000; i++) deep.insert(deep.end(), {3, 1, 0, 0, 0});
    deep.push_back(9);
    faslReadBytes(nullptr, deep.data(), deep.size(), &error);
    EXPECT_STREQ(error, "fasl data nested too deeply");
}

TEST(Fasl, DeepNestingWithinTheLimit)
{
    // Vectors, records and hashtables recurse through two native frames a
    // level; the limit must hold under the sanitizer build's larger frames.
    Object deep = EmptyList;
    // 9990 is slightly under the limit and the 10002 used below slightly over it, so the test pins
    // the limit to that narrow range without fixing its exact value.
    for (int i = 0; i < 9990; i++) deep = vec({deep});
    const Bytes bytes = write(deep);
    ASSERT_FALSE(bytes.empty());
    Object back = read(bytes);
    int depth = 0;
    // Walks down through element 0 until it meets the empty list at the bottom, so a level lost or
    // added in the round trip changes the count.
    for (Object p = back; p.isVector(); p = p.toVector()->ref(0)) ++depth;
    EXPECT_EQ(depth, 9990);
    Bytes tooDeep = cat({u32(0), u32(0)});
    for (int i = 0; i < 10002; i++) tooDeep.insert(tooDeep.end(), {5, 1, 0, 0, 0});
    tooDeep.push_back(9);
    const char* error = nullptr;
    read(tooDeep, &error);
    EXPECT_STREQ(error, "fasl data nested too deeply");
}

TEST(Fasl, BootImageShape)
{
    // An image must be one vector that uses up the whole input. The steps below break one
    // condition at a time: an extra byte after the vector, a list in place of a vector, and no
    // input. Each must give FalseValue.
    Bytes image = write(vec({insn(Op::UNDEF), insn(Op::HALT)}));
    Object code = readFaslImage(nullptr, image.data(), image.size());
    EXPECT_EQ(show(code), "#(UNDEF HALT)");
    image.push_back(9);  // trailing bytes
    EXPECT_EQ(readFaslImage(nullptr, image.data(), image.size()), FalseValue);
    const Bytes notVector = write(list({fx(1)}));
    EXPECT_EQ(readFaslImage(nullptr, notVector.data(), notVector.size()), FalseValue);
    EXPECT_EQ(readFaslImage(nullptr, image.data(), 0), FalseValue);
}

TEST(Fasl, LargeVectorsRoundTrip)
{
    // These objects are wide but not deep, so their 100000 elements must not count toward the
    // nesting limit. The last element is set apart from the fill, so a short or shifted read shows
    // up.
    Object v = makeVector(100000, fx(3));
    v.toVector()->set(99999, sym("end"));
    Object back = read(write(v));
    ASSERT_TRUE(back.isVector());
    ASSERT_EQ(back.toVector()->length(), 100000u);
    EXPECT_EQ(back.toVector()->ref(99999), sym("end"));
    Object bv = makeByteVectorFilled(200000, 7);
    Object bb = read(write(bv));
    ASSERT_TRUE(bb.isByteVector());
    EXPECT_EQ(bb.toByteVector()->length(), 200000u);
    EXPECT_EQ(bb.toByteVector()->u8Ref(199999), 7);
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

using namespace test;

// Built on first use and shared by the later tests, so globals defined in one remain bound in the
// next. Placing the VM in collector-allocated memory lets the collector trace the objects it
// refers to; ordinary new would hide them.
VM* faslVM()
{
    static VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    return vm;
}

Object pointType(const char* name)
{
    Object fields = vec({list({sym("mutable"), sym("x")}), list({sym("mutable"), sym("y")})});
    Object rtd = makeRecordTypeDescriptor(sym(name), FalseValue, FalseValue, FalseValue, FalseValue, fields);
    // A record's type is found at read time through a global made of its name plus "-rtd$", so
    // "point" is bound as point-rtd$. Without this binding, reading such a record fails, as the
    // type called lonely shows below.
    std::string global = std::string(name) + "-rtd$";
    faslVM()->defineGlobal(sym(global.c_str()), rtd);
    return rtd;
}

// Passes two values to match the x and y fields that pointType declares. The count matters,
// because the reader compares a record's field count with its type.
Object point(Object rtd, Object x, Object y)
{
    Object values[] = {x, y};
    return makeRecord(rtd, values, 2);
}

// Like read, but with the VM whose globals hold the record types. It returns the reader's result
// as it is, so callers check the error before using it.
Object readWithVM(const Bytes& bytes, const char** error)
{
    return faslReadBytes(faslVM(), bytes.data(), bytes.size(), error);
}

TEST(FaslData, SharedRecords)
{
    Object rtd = pointType("point");
    Object inner = point(rtd, fx(1), str("s"));
    Object outer = point(rtd, inner, sym("a"));
    const Bytes bytes = write(list({outer, inner, outer}));
    ASSERT_FALSE(bytes.empty());
    // Six uids (the type's name, the type, "s", the inner record, a, the
    // outer record) but four entries: records are no table entries.
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(bytes[4], 4);
    const char* error = nullptr;
    Object back = readWithVM(bytes, &error);
    ASSERT_EQ(error, nullptr) << error;
    Object o = back.car();
    Object i = back.cdr().car();
    ASSERT_TRUE(o.isRecord());
    // Records keep their identity, unlike lists: both uses of the outer record come back as one
    // object, and its first field is the same inner record that stands alone in the list. The type
    // must be the existing descriptor, not a copy.
    EXPECT_EQ(o, back.cdr().cdr().car());
    EXPECT_EQ(o.toRecord()->fieldAt(0), i);
    EXPECT_EQ(o.toRecord()->rtd(), rtd);
    EXPECT_EQ(o.toRecord()->fieldAt(1), sym("a"));
    EXPECT_EQ(show(i.toRecord()->fieldAt(1)), "\"s\"");
    EXPECT_EQ(write(back), bytes);
}

TEST(FaslData, RecordRefusalsAndCorruption)
{
    Object rtd = pointType("cell");
    Object r = point(rtd, fx(1), fx(2));
    // The record reaches itself through a list in its second field. Records may be shared, but a
    // cycle through one is still refused.
    r.toRecord()->setFieldAt(1, list({r}));
    EXPECT_TRUE(refuses(r));

    // The type's global is unbound where the stream is read.
    Object fields = vec({list({sym("mutable"), sym("v")})});
    Object lonely = makeRecordTypeDescriptor(sym("lonely"), FalseValue, FalseValue, FalseValue, FalseValue, fields);
    Object v[] = {fx(3)};
    // Writing succeeds because the writer does not need the type's global; the missing binding
    // matters when the stream is read.
    const Bytes bytes = write(makeRecord(lonely, v, 1));
    const char* error = nullptr;
    readWithVM(bytes, &error);
    EXPECT_STREQ(error, "fasl record of an undefined record type");

    // A field count that is not the type's.
    const Bytes good = write(point(rtd, fx(1), fx(2)));
    Bytes bad = good;
    // ... 22, uid item, descriptor item (1 + u32), count item (17 2 or 25/26)
    size_t tag = 0;
    // Starts after the eight header bytes and keeps the last byte equal to 22, because the same
    // value could turn up earlier in the table. This holds while nothing after the record's tag
    // contains a 22, which is why its fields are the small numbers 1 and 2.
    for (size_t k = 8; k < bad.size(); k++)
        if (bad[k] == 22) tag = k;
    ASSERT_GT(tag, 0u);
    // uid item is a short fixnum item here (tag 17 or 25/26): skip it.
    size_t at = tag + 1;
    // An integer item is two bytes under tag 17 and one byte for 0 or 1, so the step depends on
    // the tag found. The item after the descriptor reference must then be 17 2, the count, and
    // changing it to 3 no longer agrees with the two declared fields.
    at += bad[at] == 17 ? 2 : 1;
    at += 5;  // the descriptor reference
    ASSERT_EQ(bad[at], 17);
    bad[at + 1] = 3;
    readWithVM(bad, &error);
    EXPECT_STREQ(error, "fasl record field count does not match its type");
    // Every prefix of a stream with records fails too.
    for (size_t k = 1; k < good.size(); k++) {
        error = nullptr;
        faslReadBytes(faslVM(), good.data(), k, &error);
        EXPECT_NE(error, nullptr) << k;
    }

    // A record-type name that does not fit one byte per character.
    const CodePoint wideName[] = {'t', 0x3bb, 0};
    Object wideType = makeRecordTypeDescriptor(internSymbol(CodePointString(wideName)), FalseValue, FalseValue,
                                               FalseValue, FalseValue, fields);
    EXPECT_TRUE(refuses(makeRecord(wideType, v, 1)));
}

TEST(FaslData, HashTablesAndRegexps)
{
    Object table = makeEqHashTable();
    // A symbol key and a fixnum key still match by identity after reading, which is what an eq
    // table needs. Their values, a list and a string, are compared by printed form.
    toHashTable(table)->set(sym("k"), list({fx(1)}));
    toHashTable(table)->set(fx(2), str("two"));
    const Bytes bytes = write(vec({table, table}));
    const char* error = nullptr;
    Object back = readWithVM(bytes, &error);
    ASSERT_EQ(error, nullptr);
    Object t0 = back.toVector()->ref(0);
    ASSERT_TRUE(t0.isEqHashTable());
    // Hashtables are written once per occurrence.
    EXPECT_NE(t0, back.toVector()->ref(1));
    EXPECT_EQ(show(toHashTable(t0)->ref(sym("k"), FalseValue)), "(1)");
    EXPECT_EQ(show(toHashTable(t0)->ref(fx(2), FalseValue)), "\"two\"");
    EXPECT_EQ(toHashTable(t0)->size(), 2u);

    Object cyclic = makeEqHashTable();
    // Tables are written out at each use, so one that contains itself would never end; the writer
    // has to detect that and refuse.
    toHashTable(cyclic)->set(fx(1), cyclic);
    EXPECT_TRUE(refuses(cyclic));

    const CodePoint pattern[] = {'a', '+', 0x3bb, 0};
    Object rx = makeRegexp(CodePointString(pattern));
    Object rb = readWithVM(write(rx), &error);
    ASSERT_EQ(error, nullptr);
    ASSERT_TRUE(rb.isRegexp());
    EXPECT_TRUE(rb.toRegexp()->pattern() == CodePointString(pattern));
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

using namespace test;

TEST(FaslData, BootImagesReadWhole)
{
    // The images the executable carries: each one stream, consumed exactly,
    // holding one code vector that ends with HALT.
    for (int index = 0; index < 3; index++) {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        // An image that is not available is skipped, so the test also passes in a build that
        // carries none.
        if (!bootImage(index, &bytes, &size)) continue;
        MemoryFaslInput input(bytes, size);
        // Drives the reader directly, not through readFaslImage, to get at the input position
        // afterwards. A position equal to size proves that the one datum used up all the bytes.
        FaslReader reader(faslVM(), &input);
        Object code = reader.get();
        ASSERT_FALSE(reader.failed()) << index << ": " << reader.errorMessage() << " at " << reader.errorOffset();
        EXPECT_EQ(input.position(), size) << index;
        ASSERT_TRUE(code.isVector()) << index;
        const Vector* v = code.toVector();
        ASSERT_GT(v->length(), 0u);
        // Execution runs off the end of a code vector unless something stops it, so the final
        // instruction has to be HALT.
        EXPECT_EQ(v->ref(v->length() - 1), insn(Op::HALT)) << index;
        EXPECT_TRUE(readFaslImage(faslVM(), bytes, size).isVector()) << index;
        // And it writes back to the same bytes.
        Object again = faslWriteToByteVector(code, nullptr);
        ASSERT_TRUE(again.isByteVector()) << index;
        EXPECT_EQ(again.toByteVector()->length(), size) << index;
        EXPECT_EQ(std::memcmp(again.toByteVector()->data(), bytes, size), 0) << index;
    }
}

}  // namespace
}  // namespace scheme
