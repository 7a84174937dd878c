// The six custom port constructors: argument checks, then the custom port
// classes, which call the procedures back through the VM.
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "io/CustomPorts.h"

namespace scheme {

namespace {

// Tests for #f itself as well as procedures, because #f is how a program says that the port lacks
// the operation.
bool checkOptionalProcedure(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "procedure or #f", o, o == FalseValue || o.isProcedure());
}

// id, then `procedures` required procedures, then get-position,
// set-position! and close, each a procedure or #f.
bool checkCustomArguments(VM* vm, const char* who, int argc, Object* argv, int procedures)
{
    // The sum is one id, the required procedures and three optional ones: 5 arguments when
    // procedures is 1, and 6 when it is 2. The count comes first because the loops below index
    // argv on the strength of it.
    if (!checkArgumentCount(vm, who, argc, 2 + procedures + 2)) return false;
    if (!checkString(vm, who, argv[0])) return false;
    // Starts at 1 because argv[0] is the id.
    for (int i = 1; i <= procedures; i++) {
        if (!checkProcedure(vm, who, argv[i])) return false;
    }
    // Covers the last three arguments: indices 2 to 4 with one required procedure, 3 to 5 with
    // two.
    for (int i = procedures + 1; i < argc; i++) {
        if (!checkOptionalProcedure(vm, who, argv[i])) return false;
    }
    return true;
}

// Call only after checkString has passed on the object, since toString is applied without a test
// here.
const CodePointString& idOf(Object s) { return s.toString()->data(); }

}  // namespace

// argv[1] is certain to be a procedure here, while argv[2] to argv[4] may each still be #f and are
// passed on unchanged.
Object makeCustomBinaryInputPortEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkCustomArguments(vm, "make-custom-binary-input-port", argc, argv, 1));
    return makeCustomBinaryInputPort(vm, idOf(argv[0]), argv[1], argv[2], argv[3], argv[4]);
}

Object makeCustomBinaryOutputPortEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkCustomArguments(vm, "make-custom-binary-output-port", argc, argv, 1));
    return makeCustomBinaryOutputPort(vm, idOf(argv[0]), argv[1], argv[2], argv[3], argv[4]);
}

Object makeCustomTextualInputPortEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkCustomArguments(vm, "make-custom-textual-input-port", argc, argv, 1));
    return makeCustomTextualInputPort(vm, idOf(argv[0]), argv[1], argv[2], argv[3], argv[4]);
}

Object makeCustomTextualOutputPortEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkCustomArguments(vm, "make-custom-textual-output-port", argc, argv, 1));
    return makeCustomTextualOutputPort(vm, idOf(argv[0]), argv[1], argv[2], argv[3], argv[4]);
}

// Takes two required procedures, one for each direction, so the optional ones move up by one to
// argv[3] through argv[5]. The 2 given to the check must agree with the arguments forwarded: with
// 1, a #f in argv[2] would be let through.
Object makeCustomBinaryInputSlashOutputPortEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkCustomArguments(vm, "make-custom-binary-input/output-port", argc, argv, 2));
    return makeCustomBinaryInputOutputPort(vm, idOf(argv[0]), argv[1], argv[2], argv[3], argv[4], argv[5]);
}

// Same argument layout as the binary input/output constructor, six in all; only the name used in
// errors and the port maker differ.
Object makeCustomTextualInputSlashOutputPortEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkCustomArguments(vm, "make-custom-textual-input/output-port", argc, argv, 2));
    return makeCustomTextualInputOutputPort(vm, idOf(argv[0]), argv[1], argv[2], argv[3], argv[4], argv[5]);
}

}  // namespace scheme
