/*
 * Checks that a symbol is identified by its name alone: interning equal text gives the same object
 * from whatever buffer it comes, and different text gives a different one. internSymbol creates a
 * missing symbol, while lookupSymbol only reports whether one exists. Names are passed either as
 * zero-terminated buffers, which the table may go on using, or as CodePointString values with an
 * explicit length, which it copies. The tests share one table, so symbols made by one stay visible
 * to the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gc/gc.h>
#include <gc/gc_allocator.h>

#include "core/HeapObjects.h"
#include "core/SymbolTable.h"
#include "core/WidenLiteral.h"

using namespace scheme;

TEST(SymbolTable, InterningIsIdentity)
{
    // Interned names must outlive the table: statics here. The second
    // buffer only probes, so it may be a local.
    static CodePoint first[] = {'a', 'b', 0};
    CodePoint second[] = {'a', 'b', 0};
    static CodePoint longer[] = {'a', 'b', 'c', 0};
    static CodePoint empty[] = {0};
    Object s1 = internSymbol(first);
    EXPECT_EQ(internSymbol(second), s1);
    EXPECT_EQ(s1.toSymbol()->name(), first);  // the second buffer is not kept
    EXPECT_NE(internSymbol(longer), s1);
    Object e = internSymbol(empty);
    EXPECT_TRUE(e.isSymbol());
    EXPECT_EQ(internSymbol(CodePointString(empty)), e);
    EXPECT_EQ(internSymbol(CodePointString(longer)), internSymbol(longer));
    // A lookup that finds nothing returns FalseValue.
    EXPECT_EQ(lookupSymbol(widenLiteral("never-interned-name")), FalseValue);
}

// Names held in strings keep U+0000: each of these is its own symbol, with
// its whole name.
TEST(SymbolTable, NamesKeepU0000)
{
    // The names share prefixes and differ in places only after a zero, so stopping at the first
    // zero would merge several of them.
    const std::vector<std::vector<CodePoint>> names = {{'a'}, {'a', 0}, {'a', 0, 'b'}, {0}, {0, 0}, {'a', 0, 'c'}};
    std::vector<Object, gc_allocator<Object>> symbols;
    for (const auto& n : names) {
        const CodePointString text(n.data(), n.size());
        Object s = internSymbol(text);
        EXPECT_EQ(s.toSymbol()->length(), n.size());
        EXPECT_TRUE(s.toSymbol()->text() == text);
        EXPECT_EQ(internSymbol(text), s);
        EXPECT_EQ(lookupSymbol(text), s);
        // Compares the new symbol with all earlier ones, which covers each pair of names once.
        for (Object other : symbols) EXPECT_NE(other, s);
        symbols.push_back(s);
    }
}

TEST(SymbolTable, WellKnownSymbols)
{
    // The rows come from the same macro list that declares the symbols, so an added symbol is
    // covered without editing this test.
    struct Case {
        Object symbol;
        const char* name;
    } cases[] = {
#define SCHEME_CASE(var, name) {var, name},
        SCHEME_WELL_KNOWN_SYMBOLS(SCHEME_CASE)
#undef SCHEME_CASE
    };
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), static_cast<size_t>(WellKnownSymbolCount));
    for (const Case& c : cases) {
        ASSERT_TRUE(c.symbol.isSymbol()) << c.name;
        EXPECT_EQ(internSymbol(CodePointString::fromCString(c.name)), c.symbol) << c.name;
    }
    EXPECT_EQ(internSymbol(CodePointString::fromCString("top level")), TopLevelSymbol);
    EXPECT_EQ(internSymbol(CodePointString::fromCString("none")), NoneSymbol);
}

TEST(SymbolTable, SurvivesForcedCollection)
{
    const int n = 10000;
    std::vector<Object, gc_allocator<Object>> symbols;
    for (int i = 0; i < n; ++i) {
        CodePointString name = CodePointString::fromCString(("gc-symbol-" + std::to_string(i)).c_str());
        symbols.push_back(internSymbol(name));  // the table keeps a private copy of the name
    }
    GC_gcollect();
    GC_gcollect();
    for (int i = 0; i < n; ++i) {
        CodePointString name = CodePointString::fromCString(("gc-symbol-" + std::to_string(i)).c_str());
        // Looking up instead of interning means a lost name shows as FalseValue and is not quietly
        // created again.
        ASSERT_EQ(lookupSymbol(name.data()), symbols[i]) << i;
        EXPECT_EQ(CodePointString(symbols[i].toSymbol()->name()), name);
    }
}
