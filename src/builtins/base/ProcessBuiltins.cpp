// Running other programs, and the primitives this system does not provide
// (fork, pipes, the foreign-function interface), which always raise.
#include <string>
#include <vector>

#include "core/Builtin.h"
#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/VM.h"
#include "io/Port.h"
#include "platform/File.h"
#include "platform/OsText.h"
#include "platform/Process.h"

namespace scheme {

// Runs other programs in two ways. call-process hands a command to the shell, collects its output
// and returns it as a string. %exec redirects the standard streams to the given ports and then
// replaces the running process, so it comes back only by an error. Both turn Scheme strings into
// OS text first and raise if that yields null. The remaining builtins do no work: they raise at
// once, except the question whether foreign functions are supported, which answers #f.
Object callProcessEx(VM* vm, int argc, Object* argv)
{
    const char* who = "call-process";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    // UTF-8 so that no character can turn into shell syntax by losing its
    // high bits.
    const char* command = osTextFrom(argv[0].toString()->data());
    if (!command) return raiseAssertionViolation(vm, who, "failed", makeList1(argv[0]));
    std::string output;
    // The output is used only on Ok. A command that could not be started and one that ended with a
    // failing status raise different messages, and in the second case whatever it had printed is
    // dropped.
    switch (runShellCommand(command, output)) {
    case CommandResult::CannotStart:
        return raiseAssertionViolation(vm, who, "failed", makeList1(argv[0]));
    case CommandResult::FailedStatus:
        return raiseAssertionViolation(vm, who, "failed. pclose returned error", makeList1(argv[0]));
    case CommandResult::Ok:
        break;
    }
    return makeStringFromCodePointString(utf8ToCodePointString(output.data(), output.size()));
}

namespace {

// Redirection of one standard stream from a port argument: a binary port
// must be a file port; anything else leaves the stream alone.
bool redirect(VM* vm, Object port, bool isBinary, BinaryPort* binary, File& target)
{
    // binary is null when isBinary is false, so this return must come before the dereference
    // below.
    if (!isBinary) return true;
    // A binary port without a file behind it gives null here; the operating system has nothing to
    // duplicate for such a port.
    File* file = binary->getFile();
    if (!file) {
        raiseAssertionViolation(vm, "%exec", "output port is not file port", makeList1(port));
        return false;
    }
    if (!file->dup(target)) {
        raiseAssertionViolation(vm, "%exec", "dup failed", makeList1(makeStringFromCodePointString(file->lastErrorMessage())));
        return false;
    }
    return true;
}

// Gives the port as a BinaryPort, or null for any other object. A port for both input and output
// is accepted here and by binaryOutput too.
BinaryPort* binaryInput(Object o)
{
    if (o.isBinaryInputPort()) return o.toBinaryInputPort();
    if (o.isBinaryInputOutputPort()) return o.toBinaryInputOutputPort();
    return nullptr;
}

BinaryPort* binaryOutput(Object o)
{
    if (o.isBinaryOutputPort()) return o.toBinaryOutputPort();
    if (o.isBinaryInputOutputPort()) return o.toBinaryInputOutputPort();
    return nullptr;
}

}  // namespace

Object internalExecEx(VM* vm, int argc, Object* argv)
{
    const char* who = "%exec";
    // The five arguments are the program, the list of its arguments, and the ports for input,
    // output and errors.
    KELP_CHECK(checkArgumentCount(vm, who, argc, 5));
    KELP_CHECK(checkString(vm, who, argv[0]));
    KELP_CHECK(checkList(vm, who, argv[1]));
    BinaryPort* in = binaryInput(argv[2]);
    BinaryPort* out = binaryOutput(argv[3]);
    BinaryPort* err = binaryOutput(argv[4]);
    // The null test is passed as the isBinary flag, so an argument such as #f or a textual port
    // leaves its stream as it is. The three run in order and the first failure ends the builtin.
    KELP_CHECK(redirect(vm, argv[2], in != nullptr, in, standardInputFile));
    KELP_CHECK(redirect(vm, argv[3], out != nullptr, out, standardOutputFile));
    KELP_CHECK(redirect(vm, argv[4], err != nullptr, err, standardErrorFile));

    std::vector<char*> arguments;
    const char* program = osTextFrom(argv[0].toString()->data());
    if (!program) return raiseAssertionViolation(vm, who, "failed", makeList1(argv[0]));
    // By convention a program receives its own name as argument 0. (%exec "ls" '("-l") #f #f #f)
    // builds "ls", "-l" and the closing null.
    arguments.push_back(const_cast<char*>(program));
    for (Object p = argv[1]; p.isPair(); p = p.cdr()) {
        // Only strings make arguments; anything else is refused rather than
        // guessed at.
        if (!p.car().isString()) return raiseWrongArgumentType(vm, who, "string", p.car(), EmptyList);
        char* text = osTextFrom(p.car().toString()->data());
        if (!text) return raiseAssertionViolation(vm, who, "failed", makeList1(p.car()));
        // Only the pointer is stored, so the text must stay alive until replaceProcess has used
        // it.
        arguments.push_back(text);
    }
    // No count is passed to replaceProcess; this null marks the end of the array.
    arguments.push_back(nullptr);
    // Output still buffered here would be lost with the process image.
    vm->flushActivePorts();
    // Control arrives at the next statement only if the program could not be started, as success
    // leaves no caller to return to.
    const int error = replaceProcess(program, arguments.data());
    // No return statement follows, so this call has to leave the function by throwing.
    throwAssertionViolation(vm, makeStringFromCString(who), makeStringFromCString("failed"),
                            makeList2(argv[0], makeStringFromCodePointString(systemErrorMessage(error))));
}

// The arguments are neither counted nor checked, so any call gets the same error. %pipe and
// %waitpid behave alike.
Object internalForkEx(VM* vm, int, Object*) { return raiseAssertionViolation(vm, "%fork", "can't fork", EmptyList); }

Object internalPipeEx(VM* vm, int, Object*) { return raiseAssertionViolation(vm, "%pipe", "pipe() failed", EmptyList); }

Object internalWaitpidEx(VM* vm, int, Object*) { return raiseAssertionViolation(vm, "%waitpid", "failed", EmptyList); }

// Answers instead of raising, so Scheme code can ask before it calls one of the foreign-function
// builtins below.
Object internalFfiSupportedPEx(VM*, int, Object*) { return FalseValue; }

// Defines a builtin that ignores its arguments and raises under the name who, which is all that
// differs in the error.
#define KELP_NO_FFI(fn, who)                                                                        \
    Object fn(VM* vm, int, Object*)                                                                 \
    {                                                                                               \
        return raiseAssertionViolation(vm, who, "ffi not supported on this architecture", EmptyList); \
    }

KELP_NO_FFI(internalFfiOpenEx, "%ffi-open")
KELP_NO_FFI(internalFfiLookupEx, "%ffi-lookup")
KELP_NO_FFI(internalFfiCallToVoidEx, "%ffi-call->void")
KELP_NO_FFI(internalFfiCallToVoidStarEx, "%ffi-call->void*")
KELP_NO_FFI(internalFfiCallToIntEx, "%ffi-call->int")
KELP_NO_FFI(internalFfiCallToDoubleEx, "%ffi-call->double")
KELP_NO_FFI(internalFfiCallToStringOrZeroEx, "%ffi-call->string-or-zero")
KELP_NO_FFI(internalFfiPointerRefEx, "%ffi-pinter-ref")
KELP_NO_FFI(internalFfiPointerToStringEx, "%ffi-pointer->string")

#undef KELP_NO_FFI

}  // namespace scheme
