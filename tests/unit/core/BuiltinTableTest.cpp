/*
 * Checks that the parallel views of the builtin table agree position by position: the row list,
 * the function pointers, the names, the procedure objects and a generated Scheme declaration.
 * Position is the shared key, running from 0 for socket-port to 485 for number?, while the
 * declaration lists the same names in reverse. The tests read builtinProcedures without creating
 * it, so it must be set up before they run. One further test covers the condition raised by a
 * builtin that is not implemented.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

using namespace scheme;

TEST(BuiltinTable, PositionsAndDuplicates)
{
    int positions = 0;
// Each row of the included list expands to one increment, and rows of both kinds occupy a position
// of their own.
#define BUILTIN(fn, name) ++positions;
#define BUILTIN_AGAIN(fn, name) ++positions;
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN
    EXPECT_EQ(positions, BuiltinCount);
    std::set<BuiltinFunction> distinct(builtinFunctionTable, builtinFunctionTable + BuiltinCount);
    // The 486 positions hold 479 different functions; the seven pairs below account for the
    // difference. Adding a builtin or another shared entry changes this number.
    EXPECT_EQ(distinct.size(), 479u);
    struct Pair {
        int first, second;
        const char* name;
    } duplicates[] = {{260, 261, "make-bytevector"},   {137, 209, "rational?"},
                      {50, 264, "current-directory"},  {211, 270, "get-string-n"},
                      {253, 390, "bytevector-u8-set!"}, {259, 374, "bytevector-length"},
                      {309, 410, "hashtable-keys"}};
    for (const Pair& d : duplicates) {
        EXPECT_EQ(builtinFunctionTable[d.first], builtinFunctionTable[d.second]) << d.name;
        // Sharing a function does not merge two positions: each keeps its own procedure object,
        // though both report the same name.
        EXPECT_NE(builtinProcedures[d.first], builtinProcedures[d.second]) << d.name;
        EXPECT_EQ(builtinProcedureName(builtinProcedures[d.first]), internLiteral(d.name));
        EXPECT_EQ(builtinProcedureName(builtinProcedures[d.second]), internLiteral(d.name));
    }
}

TEST(BuiltinTable, NamesAndSubrs)
{
    EXPECT_EQ(builtinPosition("socket-port"), 0);
    EXPECT_EQ(builtinPosition("number?"), 485);
    EXPECT_EQ(builtinPosition("no-such-builtin"), -1);
    EXPECT_EQ(internSymbol(builtinNameTable[0]), internLiteral("socket-port"));
    EXPECT_EQ(internSymbol(builtinNameTable[485]), internLiteral("number?"));
    ASSERT_NE(builtinProcedures, nullptr);
    for (int i = 0; i < BuiltinCount; ++i) {
        ASSERT_TRUE(builtinProcedures[i].isSubr());
        EXPECT_EQ(builtinProcedures[i].toSubr()->function, builtinFunctionTable[i]);
    }
    // A second call must keep the existing array, or procedures already handed out would stop
    // matching the table.
    Object* first = builtinProcedures;
    makeBuiltinProcedures();
    EXPECT_EQ(builtinProcedures, first);
    // A new subr around a known function still gets the fallback name, so sharing the function
    // pointer is not enough to be named. The fallback's spelling is compared exactly as written
    // here.
    EXPECT_EQ(builtinProcedureName(makeSubr(builtinFunctionTable[0])), internLiteral("<unknwon subr>"));
}

TEST(BuiltinTable, MissingBuiltinRaisesNamingItself)
{
    // The VM is constructed in collector memory, so its fields are scanned for references.
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    ConditionRecording recording;
    EXPECT_EQ(builtinNotImplemented(vm, "socket-port"), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].type, "&assertion");
    EXPECT_EQ(recording.conditions[0].who, "socket-port");
    EXPECT_EQ(recording.conditions[0].message, "not implemented yet");
}

TEST(BuiltinTable, GeneratedFreeVarsDecl)
{
    std::FILE* f = std::fopen(KELP_FREE_VARS_DECL, "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    // fgetc's result is kept as an int so that EOF stays distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    size_t open = text.find("'(");
    ASSERT_NE(open, std::string::npos);
    std::vector<std::string> names;
    std::string current;
    // Splits the first quoted list on blanks and stops at its first closing parenthesis. The last
    // name may touch that parenthesis, so it is added after the loop.
    for (size_t i = open + 2; i < text.size() && text[i] != ')'; ++i) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            if (!current.empty()) names.push_back(current);
            current.clear();
        } else {
            current += text[i];
        }
    }
    if (!current.empty()) names.push_back(current);
    ASSERT_EQ(names.size(), static_cast<size_t>(BuiltinCount));
    EXPECT_EQ(names.front(), "number?");
    EXPECT_EQ(names.back(), "socket-port");
    // The order is reversed: index 0 pairs with position 485 and index 485 with position 0. In the
    // same way car, at position 483, appears at index 2.
    for (int j = 0; j < BuiltinCount; ++j)
        EXPECT_EQ(CodePointString::fromCString(names[j].c_str()), CodePointString(builtinNameTable[485 - j])) << j;
    EXPECT_EQ(names[485 - 483], "car");
}
