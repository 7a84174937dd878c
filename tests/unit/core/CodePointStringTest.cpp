/*
 * Exercises the code point string: splitting, slicing, copying, editing, and conversion from and
 * to narrow text. Expected values are written as UTF-32 literals and cross over through the small
 * helpers cps and u32. Two themes recur: which operations keep an embedded NUL and which stop at
 * it, and that changing one copy never shows through in another. The last test covers the cache
 * that widens C literals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CodePointString.h"
#include "core/WidenLiteral.h"

using namespace scheme;

namespace {
// Passes the length explicitly, so text after an embedded NUL is kept. The cast relies on both
// unit types having the same size.
CodePointString cps(const std::u32string& s) { return CodePointString(reinterpret_cast<const CodePoint*>(s.data()), s.size()); }
constexpr char32_t esc(int byte) { return static_cast<char32_t>(0xDC00 + byte); }
std::u32string u32(const CodePointString& s) { return std::u32string(reinterpret_cast<const char32_t*>(s.data()), s.size()); }
}  // namespace

TEST(CodePointString, SplitKeepsEmptyPieces)
{
    struct Case {
        std::u32string text;
        // There is one more piece than there are separators, so empty text gives one empty piece.
        // The row with a NUL needs an explicit length, and shows that split does not stop there.
        std::vector<std::u32string> pieces;
    } cases[] = {
        {U"a::b", {U"a", U"", U"b"}},
        {U":", {U"", U""}},
        {U"", {U""}},
        {U"abc", {U"abc"}},
        {U":a:", {U"", U"a", U""}},
        {std::u32string(U"x\0y:z", 5), {std::u32string(U"x\0y", 3), U"z"}},
    };
    for (const Case& c : cases) {
        CodePointStringVector out;
        cps(c.text).split(':', out);
        ASSERT_EQ(out.size(), c.pieces.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(u32(out[i]), c.pieces[i]);
    }
}

TEST(CodePointString, Substr)
{
    struct Case {
        std::u32string text;
        // A count past the end is clamped: from 1, a count of 100 leaves the four characters of
        // ello. A start equal to the size gives an empty string, and only a start beyond it
        // throws. Unlike split, substr ends at a NUL.
        size_t start, count;
        std::u32string expected;
    } cases[] = {
        {U"hello", 1, 100, U"ello"},
        {U"hello", 5, 1, U""},
        {U"hello", 0, 2, U"he"},
        {std::u32string(U"ab\0cd", 5), 0, 5, U"ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(u32(cps(c.text).substr(c.start, c.count)), c.expected);
    EXPECT_THROW(cps(U"abc").substr(4, 1), std::out_of_range);
}

TEST(CodePointString, CopiesAreIndependent)
{
    CodePointString a = cps(U"abc");
    CodePointString b = a;
    b[1] = 'X';
    EXPECT_EQ(u32(a), U"abc");
    EXPECT_EQ(u32(b), U"aXc");
    // After mutable access the representation is never shared again.
    CodePoint& ref = a[0];
    // This copy is made while ref still points into a, so it needs storage of its own. Were it
    // shared, the write through ref would turn c into Zbc as well.
    CodePointString c = a;
    ref = 'Z';
    EXPECT_EQ(u32(c), U"abc");
    EXPECT_EQ(u32(a), U"Zbc");
    CodePointString d = c;
    d.push_back('!');
    d += cps(U"?");
    EXPECT_EQ(u32(c), U"abc");
    EXPECT_EQ(u32(d), U"abc!?");
}

TEST(CodePointString, KeepsNul)
{
    std::u32string t(U"a\0b", 3);
    CodePointString s = cps(t);
    EXPECT_EQ(s.size(), 3u);
    CodePointString copy = s;
    copy.append(cps(t));
    EXPECT_EQ(copy.size(), 6u);
    // Copies the whole text, including the NUL inside it, and puts the terminator at index 3.
    CodePoint* z = s.nulTerminatedCopy();
    EXPECT_EQ(z[0], 'a');
    EXPECT_EQ(z[1], 0);
    EXPECT_EQ(z[2], 'b');
    EXPECT_EQ(z[3], 0);
    EXPECT_EQ(s.data()[3], 0);  // a zero unit always follows the text
    // Each code point is cut to its low byte, so U+03BB becomes 0xBB.
    char* ascii = cps(std::u32string(U"\u03bbx")).asciiCString();
    EXPECT_EQ(static_cast<unsigned char>(ascii[0]), 0xBB);
    EXPECT_EQ(ascii[1], 'x');
    EXPECT_EQ(ascii[2], 0);
}

TEST(CodePointString, WidensNarrowTextAsUtf8)
{
    struct Case {
        std::string bytes;
        // Malformed input is escaped byte by byte instead of being dropped: 0xff becomes 0xDCFF,
        // and the three bytes that would spell the surrogate U+D800 become three separate units.
        std::u32string expected;
    } cases[] = {
        {"AB", U"AB"},
        {"\xce\xbb", U"\u03bb"},
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
        {"A\xff", {U'A', esc(0xff)}},                 // invalid byte kept as U+DC00+byte
        {"\xc0\xaf", {esc(0xc0), esc(0xaf)}},          // overlong form
        {"\xed\xa0\x80", {esc(0xed), esc(0xa0), esc(0x80)}},  // encoded surrogate
        {"\xe2\x82", {esc(0xe2), esc(0x82)}},          // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(u32(CodePointString::fromCString(c.bytes.c_str())), c.expected) << c.bytes;
    // The length is an upper bound here; reading still ends at the NUL.
    EXPECT_EQ(u32(CodePointString::fromCharBuffer("ab\0c", 4)), U"ab");
}

TEST(CodePointString, EditingOperations)
{
    CodePointString s = cps(U"hello");
    // The replacement may differ in length from the part it replaces: three characters, ell, make
    // way for two.
    s.replace(1, 3, cps(U"EY"));
    EXPECT_EQ(u32(s), U"hEYo");
    s.insert(0, cps(U">"));
    EXPECT_EQ(u32(s), U">hEYo");
    s.erase(1, 2);
    EXPECT_EQ(u32(s), U">Yo");
    s.resize(5, '.');
    EXPECT_EQ(u32(s), U">Yo..");
    s.resize(1);
    EXPECT_EQ(u32(s), U">");
    EXPECT_EQ(cps(U"abc").find('c'), 2u);
    EXPECT_EQ(cps(U"abc").find('d'), CodePointString::npos);
    EXPECT_TRUE(cps(U"ab") < cps(U"abc"));
    EXPECT_TRUE(cps(U"abc") == cps(U"abc"));
    CodePointString grow;
    // Appends one unit at a time so the text has to outgrow its storage repeatedly. Index 999
    // holds the letter at 999 % 26 = 11, an l.
    for (int i = 0; i < 1000; ++i) grow.push_back('a' + i % 26);
    EXPECT_EQ(grow.size(), 1000u);
    EXPECT_EQ(grow[999], 'a' + 999 % 26);
}

TEST(WidenLiteral, CachedByAddress)
{
    // The cache is keyed by the literal's address, so the array is static to keep that address
    // fixed for good.
    static const char literal[] = "car";
    const CodePoint* a = widenLiteral(literal);
    const CodePoint* b = widenLiteral(literal);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], 'c');
    EXPECT_EQ(a[2], 'r');
    EXPECT_EQ(a[3], 0);
}
