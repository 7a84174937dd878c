// Host, environment, time and process builtins.
#include <gc/gc.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>

#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

namespace scheme {
namespace {

// These tests work on the real host: they read and change the environment of the test process,
// read its clocks, run shell commands and fork a child. call() invokes a builtin directly with the
// fixture's VM, and text() turns a Scheme string into a std::u32string for comparison.
class HostBuiltins : public ::testing::Test {
protected:
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    static Object fx(int64_t n) { return Object::makeFixnum(n); }
    static Object str(const char* s) { return makeStringFromCString(s); }
    // Keeps the full code point of each character, so text outside ASCII compares correctly.
    static std::u32string text(Object s)
    {
        std::u32string out;
        for (CodePoint c : s.toString()->data()) out += static_cast<char32_t>(c);
        return out;
    }
};

TEST_F(HostBuiltins, EnvironmentAndConstants)
{
    // The two arguments are surplus and must not raise an error.
    EXPECT_EQ(text(call(hostOsEx, {fx(1), fx(2)})), U"linux");
    setenv("KELP_TEST_VARIABLE", "h\xc3\xa9", 1);
    // The bytes C3 A9 are UTF-8 for one character: 3 * 64 + 41 = 233, or U+00E9. The value must
    // come back decoded, not byte by byte.
    EXPECT_EQ(text(call(getEnvironmentVariableEx, {str("KELP_TEST_VARIABLE")})), U"h\u00e9");
    EXPECT_EQ(call(getEnvironmentVariableEx, {str("KELP_TEST_NO_SUCH_VARIABLE")}), FalseValue);
    bool seen = false;
    // The result is a list of (name . value) pairs of strings.
    for (Object p = call(getEnvironmentVariablesEx, {}); p.isPair(); p = p.cdr()) {
        ASSERT_TRUE(p.car().car().isString() && p.car().cdr().isString());
        if (text(p.car().car()) == U"KELP_TEST_VARIABLE") seen = true;
    }
    EXPECT_TRUE(seen);
    // 2 and 10 are the Linux values of these constants; an unknown name gives false instead of an
    // error.
    EXPECT_EQ(call(osConstantEx, {internLiteral("AF_INET")}), fx(2));
    EXPECT_EQ(call(osConstantEx, {internLiteral("AF_INET6")}), fx(10));
    EXPECT_EQ(call(osConstantEx, {internLiteral("NO_SUCH_CONSTANT")}), FalseValue);
    Object path = call(kelpExecutablePathEx, {});
    ASSERT_TRUE(path.isString());
    // The trailing slash shows that the result is a directory, not the path of the program file.
    EXPECT_EQ(text(path).back(), U'/');
}

TEST_F(HostBuiltins, Clocks)
{
    Object tod = call(getTimeofdayEx, {});
    ASSERT_TRUE(tod.isPair());
    EXPECT_TRUE(tod.cdr().isFixnum());
    // The cdr is the microsecond part, so it stays below one million.
    EXPECT_LT(tod.cdr().toFixnum(), 1000000);
    // A fixnum ends at 536870911, which is only about nine minutes in microseconds.
    EXPECT_TRUE(call(microsecondsEx, {}).isBignum());
    Object usage = call(timeUsageEx, {});
    ASSERT_EQ(listLength(usage), 3);
    EXPECT_TRUE(usage.car().isFlonum());
    EXPECT_TRUE(call(localTzOffsetEx, {}).isFixnum());
}

TEST_F(HostBuiltins, CallProcess)
{
    // The shell sees \000 and its printf emits a zero byte, which must not end the captured text.
    // The expected string is joined from parts because a zero inside one literal would cut it
    // short.
    EXPECT_EQ(text(call(callProcessEx, {str("printf 'h\xc3\xa9\\000x\\n'")})), std::u32string(U"h\u00e9") + U'\0' + U"x\n");
    // Six calls follow but five conditions are expected: asking whether FFI is supported just
    // answers false.
    ConditionRecording recording;
    EXPECT_EQ(call(callProcessEx, {str("echo out; exit 3")}), UnspecifiedValue);
    EXPECT_EQ(call(callProcessEx, {internLiteral("ls")}), UnspecifiedValue);
    EXPECT_EQ(call(internalForkEx, {}), UnspecifiedValue);
    EXPECT_EQ(call(internalFfiPointerRefEx, {fx(0)}), UnspecifiedValue);
    EXPECT_EQ(call(internalFfiSupportedPEx, {fx(1), fx(2)}), FalseValue);
    // The second argument must be a list. The string is rejected before any exec, which would
    // otherwise replace the test process.
    EXPECT_EQ(call(internalExecEx, {str("prog"), str("a"), FalseValue, FalseValue, FalseValue}), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 5u);
    EXPECT_EQ(recording.conditions[0].message, "failed. pclose returned error");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(recording.conditions[1].message.rfind("string required, but got", 0), 0u);
    EXPECT_EQ(recording.conditions[2].message, "can't fork");
    EXPECT_EQ(recording.conditions[3].who, "%ffi-pinter-ref");
    EXPECT_EQ(recording.conditions[3].message, "ffi not supported on this architecture");
    EXPECT_EQ(recording.conditions[4].message.rfind("list required, but got", 0), 0u);
}

TEST_F(HostBuiltins, ExecReplacesTheProcess)
{
    // A successful exec does not return, so it has to happen in a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        call(internalExecEx, {str("sh"), makeList2(str("-c"), str("exit 7")), FalseValue, FalseValue, FalseValue});
        // _exit leaves without running exit handlers or flushing buffers copied from the parent,
        // and 99 cannot be mistaken for the expected 7.
        _exit(99);  // not reached when the exec worked
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace scheme
