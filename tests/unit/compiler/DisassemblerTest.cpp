// disasm and print-stack.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/Builtin.h"
#include "core/Raise.h"
#include "core/VM.h"
#include "vm/Assembler.h"
#include "CompilerTestSupport.h"

namespace scheme {
namespace {

// Calls disasm and print-stack directly and checks the text they print and the conditions they
// raise for bad arguments. A small program is assembled and run to obtain a real closure for
// disasm. The one prints to standard output and the other to standard error, so each test captures
// the matching stream. Both tests share this VM, made on first use.
VM* disasmVM()
{
    static VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    return vm;
}

TEST(Disassembler, PrintsAClosureWithinItsCode)
{
    VM* vm = disasmVM();
    // The label prints as 10: CLOSURE and its operands fill words 0 to 6, the body 7 to 10, so
    // HALT is word 11, ten past the operand at word 1.
    Object code = test::assembleVector(
        "CLOSURE @end 1 #f 0 5 ()\n"
        "REFER_LOCAL 0\n"
        "RETURN 1\n"
        "end:\n"
        "HALT\n");
    Object closure = vm->runCodeVector(code);
    ASSERT_TRUE(closure.isClosure());
    testing::internal::CaptureStdout();
    EXPECT_EQ(disasmEx(vm, 1, &closure), UnspecifiedValue);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nCLOSURE 10 1 #f 0 5 () "), std::string::npos) << out;
    EXPECT_NE(out.find("\nREFER_LOCAL 0 \nRETURN 1 \nHALT "), std::string::npos) << out;
}

TEST(Disassembler, ArgumentErrors)
{
    VM* vm = disasmVM();
    ConditionRecording recording;
    Object builtin = test::fx(1);
    disasmEx(vm, 1, &builtin);
    disasmEx(vm, 0, nullptr);
    Object args[] = {test::fx(1)};
    printStackEx(vm, 1, args);
    // One condition for each bad call, in call order, which the indexes below rely on.
    ASSERT_EQ(recording.conditions.size(), 3u);
    EXPECT_EQ(recording.conditions[0].who, "disasm");
    EXPECT_EQ(recording.conditions[0].message, "closure required, but got 1");
    EXPECT_EQ(recording.conditions[1].message, "wrong number of arguments (required 1, got 0)");
    EXPECT_EQ(recording.conditions[2].who, "print-stack");
    EXPECT_EQ(recording.conditions[2].message, "wrong number of arguments (required 0, got 1)");
    testing::internal::CaptureStderr();
    EXPECT_EQ(printStackEx(vm, 0, nullptr), UnspecifiedValue);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("dc="), std::string::npos);
}

}  // namespace
}  // namespace scheme
