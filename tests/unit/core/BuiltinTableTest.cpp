#include <gtest/gtest.h>

#include "core/Builtin.h"

using namespace scheme;

TEST(BuiltinTable, HasEveryPosition)
{
    int positions = 0;
#define BUILTIN(fn, name) ++positions;
#define BUILTIN_AGAIN(fn, name) ++positions;
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN
    EXPECT_EQ(positions, BuiltinCount);
    EXPECT_EQ(builtinFunctionTable[260], builtinFunctionTable[261]);
}
