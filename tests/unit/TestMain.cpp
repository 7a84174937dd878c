// The unit tests' main: the runtime (collector, builtin Subrs, well-known
// symbols) is initialised once before any test, as the executable does.
#include <gtest/gtest.h>

#include "core/Runtime.h"

int main(int argc, char** argv)
{
    scheme::initRuntime();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
