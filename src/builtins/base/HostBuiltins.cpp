// Builtins that report on the host and the process: the OS name, the
// environment, OS constants, directories, the clocks and CPU times.
#include "core/Builtin.h"
#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Number.h"
#include "platform/OsConstants.h"
#include "platform/OsServices.h"
#include "platform/OsText.h"
#include "platform/Process.h"

namespace scheme {

// Answers questions about the host by calling the platform layer and turning the results into
// Scheme objects. Failure is reported in two ways: the directory builtins raise with the system's
// message, while a failed lookup of a variable, a constant, the executable's directory or the CPU
// times answers #f. The only builtin here that sets anything is set-current-directory!.
Object hostOsEx(VM*, int, Object*) { return makeStringFromCString("linux"); }

Object getEnvironmentVariableEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-environment-variable";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    const CodePoint* value = getEnvironmentVariable(argv[0].toString()->data());
    // Only a null pointer means #f; a variable that is set but empty still gives a string.
    return value ? makeStringFromCodePoints(value) : FalseValue;
}

Object getEnvironmentVariablesEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "get-environment-variables", argc, 0));
    return environmentAlist();
}

Object osConstantEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "os-constant", argc, 1));
    KELP_CHECK(checkSymbol(vm, "os-constant", argv[0]));
    // Success is reported through this flag and not through the value, so no constant's value has
    // to be reserved to mean "unknown".
    bool found = false;
    const Object value = lookupOsConstant(argv[0], found);
    return found ? value : FalseValue;
}

Object kelpExecutablePathEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "kelp-executable-path", argc, 0));
    bool failed = false;
    const CodePointString directory = executableDirectory(failed);
    return failed ? FalseValue : makeStringFromCodePointString(directory);
}

Object currentDirectoryEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "current-directory", argc, 0));
    const Object directory = getCurrentDirectory();
    if (directory == FalseValue) {
        // The message describes the last system error, so it is fetched straight after the failed
        // call, before other work can replace it.
        return raiseAssertionViolation(vm, "current-directory", "current-directory failed",
                                       makeList1(makeStringFromCodePointString(lastSystemErrorMessage())));
    }
    return directory;
}

Object setCurrentDirectoryBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "set-current-directory!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    if (!setCurrentDirectory(argv[0].toString()->data())) {
        // The irritants are the system's message first, then the path that was asked for.
        return raiseAssertionViolation(vm, who, "set-current-directory! failed",
                                       makeList2(makeStringFromCodePointString(lastSystemErrorMessage()), argv[0]));
    }
    return UnspecifiedValue;
}

Object microsecondsEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "microseconds", argc, 0));
    int64_t seconds, micros;
    currentTimeOfDay(seconds, micros);
    // 2 seconds and 5 microseconds give 2000005. The sum is made in 64 bits, which hold
    // microseconds for some 292,000 years either side of zero.
    return makeIntegerFromInt64(seconds * 1000000 + micros);
}

Object getTimeofdayEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "get-timeofday", argc, 0));
    int64_t seconds, micros;
    currentTimeOfDay(seconds, micros);
    // The result is one pair, (seconds . micros), not a list of two, so the microseconds are its
    // cdr.
    return cons(makeIntegerFromInt64(seconds), makeIntegerFromInt64(micros));
}

Object localTzOffsetEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "local-tz-offset", argc, 0));
    return makeIntegerFromInt64(localTimeZoneOffset());
}

Object timeUsageEx(VM*, int, Object*)
{
    double real, user, system;
    // The three doubles start out unset and are read only after processTimes has reported success.
    // Arguments passed to this builtin are ignored.
    if (!processTimes(real, user, system)) return FalseValue;
    return makeList3(makeFlonum(real), makeFlonum(user), makeFlonum(system));
}

}  // namespace scheme
