#include <gtest/gtest.h>

#include <set>

#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

using namespace scheme;

TEST(BuiltinTable, PositionsAndDuplicates)
{
    int positions = 0;
#define BUILTIN(fn, name) ++positions;
#define BUILTIN_AGAIN(fn, name) ++positions;
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN
    EXPECT_EQ(positions, BuiltinCount);
    std::set<BuiltinFunction> distinct(builtinFunctionTable, builtinFunctionTable + BuiltinCount);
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
    Object* first = builtinProcedures;
    makeBuiltinProcedures();
    EXPECT_EQ(builtinProcedures, first);
    EXPECT_EQ(builtinProcedureName(makeSubr(builtinFunctionTable[0])), internLiteral("<unknwon subr>"));
}

TEST(BuiltinTable, MissingBuiltinRaisesNamingItself)
{
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    ConditionRecording recording;
    EXPECT_EQ(builtinNotImplemented(vm, "socket-port"), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].type, "&assertion");
    EXPECT_EQ(recording.conditions[0].who, "socket-port");
    EXPECT_EQ(recording.conditions[0].message, "not implemented yet");
}
