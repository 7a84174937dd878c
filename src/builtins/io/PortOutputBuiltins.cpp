// Output of characters, strings and data; format with its destinations;
// port positions; current-error-port.
#include <algorithm>

#include "builtins/io/PortArguments.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/VM.h"
#include "io/PortMakers.h"
#include "io/MemoryPorts.h"
#include "numeric/Number.h"

namespace scheme {

Object putCharEx(VM* vm, int argc, Object* argv)
{
    const char* who = "put-char";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    TextualOutputPort* port = textualOutputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    // The port is checked before the character, so with both arguments wrong it is the port that
    // gets reported.
    KELP_CHECK(checkChar(vm, who, argv[1]));
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    port->putChar(argv[1].toChar());
    site.disarm();
    return UnspecifiedValue;
}

Object writeCharEx(VM* vm, int argc, Object* argv)
{
    const char* who = "write-char";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    KELP_CHECK(checkChar(vm, who, argv[0]));
    // The port comes last and is optional, the reverse of put-char, and falls back to the VM's
    // current output port.
    const Object portObject = argc == 2 ? argv[1] : vm->currentOutputPort();
    TextualOutputPort* port = argc == 2 ? textualOutputPortArgument(vm, who, portObject, Closed::Test)
                                        : asTextualOutputPort(portObject);
    if (!port) return UnspecifiedValue;
    // textualOutputPortArgument has already made the closed test for an explicit port; the default
    // port skipped that function and is tested here.
    if (argc == 1) KELP_CHECK(checkNotClosed(vm, who, portObject, port));
    // A fast path that avoids setting up an error site for each character. It relies on
    // quickPutChar having written nothing when it answers false, or the character would appear
    // twice.
    if (port->quickPutChar(argv[0].toChar())) return UnspecifiedValue;
    return withPortErrorSite(vm, portObject, who, [&] {
        port->putChar(argv[0].toChar());
        return UnspecifiedValue;
    });
}

Object putStringEx(VM* vm, int argc, Object* argv)
{
    const char* who = "put-string";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 2, 4));
    TextualOutputPort* port = textualOutputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    KELP_CHECK(checkString(vm, who, argv[1]));
    const CodePointString& text = argv[1].toString()->data();
    const int64_t length = static_cast<int64_t>(text.size());
    int64_t start = 0;
    // Without further arguments the whole string is written; each optional argument then narrows
    // the range.
    int64_t count = length;
    if (argc >= 3) {
        KELP_CHECK(checkExactInteger(vm, who, argv[2]));
        // The fit test must stay first, as the conversions after it are only meaningful for a
        // number that fits. A start equal to the length is allowed and writes nothing.
        if (!numberFitsInt64(argv[2]) || numberToInt64(argv[2]) < 0 || numberToInt64(argv[2]) > length) {
            return raiseAssertionViolation(vm, who, "start value out of range", makeList1(argv[2]));
        }
        start = numberToInt64(argv[2]);
        // With a start but no count, the rest of the string is written: start 2 in "hello" leaves
        // a count of 3.
        count = length - start;
    }
    if (argc == 4) {
        KELP_CHECK(checkExactInteger(vm, who, argv[3]));
        // Only a negative count or one beyond 64 bits is refused. For "hello" with start 2, a
        // count of 10 passes and is cut to min(10, 3) = 3.
        if (!numberFitsInt64(argv[3]) || numberToInt64(argv[3]) < 0) {
            return raiseAssertionViolation(vm, who, "count value out of range", makeList1(argv[3]));
        }
        // A count past the end is cut at the end of the string.
        count = std::min(numberToInt64(argv[3]), length - start);
    }
    return withPortErrorSite(vm, argv[0], who, [&] {
        // Start and count have been bounded by the length above, so the slice stays inside the
        // string.
        port->putString(CodePointString(text.data() + start, static_cast<size_t>(count)));
        return UnspecifiedValue;
    });
}

Object putDatumEx(VM* vm, int argc, Object* argv)
{
    const char* who = "put-datum";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    TextualOutputPort* port = textualOutputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    // Armed only after the checks, so that just the writing itself is covered.
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    port->write(argv[1], false);
    site.disarm();
    return UnspecifiedValue;
}

Object formatEx(VM* vm, int argc, Object* argv)
{
    const char* who = "format";
    // Shared by the call without arguments and the call whose first argument is neither a
    // destination nor a string.
    auto noDestination = [&] {
        return raiseAssertionViolation(vm, who, "port and format string required", EmptyList);
    };
    if (argc == 0) return noDestination();
    const Object first = argv[0];
    Object portObject;
    // Index of the format string: 1 when a destination comes first, 0 when the format string
    // itself does. The arguments to be formatted start right after it.
    int templateIndex = 1;
    bool toString = false;
    // A port or #t writes to that port or to the current output port. #f collects into a new
    // string port, just as leaving out the destination does.
    if (first.isTextualOutputPort() || first == TrueValue || first == FalseValue) {
        KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 2));
        portObject = first == TrueValue ? vm->currentOutputPort() : first;
        if (first == FalseValue) {
            portObject = makeStringOutputPort();
            toString = true;
        }
        KELP_CHECK(checkString(vm, who, argv[1]));
        // The #f case is left out because its string port was created a moment ago and cannot be
        // closed yet.
        if (first.isTextualOutputPort() || first == TrueValue) {
            KELP_CHECK(checkNotClosed(vm, who, portObject, asTextualOutputPort(portObject)));
        }
    } else if (first.isString()) {
        portObject = makeStringOutputPort();
        templateIndex = 0;
        toString = true;
    } else {
        return noDestination();
    }
    Object arguments = EmptyList;
    // Built from the back so that the list keeps the order of the arguments. For (format #f "~a
    // ~a" 1 2), argc is 4 and templateIndex 1, so i runs over 3 and 2 and the list becomes (1 2).
    for (int i = argc - 1; i > templateIndex; i--) arguments = cons(argv[i], arguments);
    TextualOutputPort* port = asTextualOutputPort(portObject);
    const Object formatted = withPortErrorSite(vm, portObject, who, [&] {
        port->format(argv[templateIndex].toString()->data(), arguments);
        return TrueValue;
    });
    // This catches failures of the port itself, which arrive through the error site.
    if (formatted != TrueValue) return formatted;
    // Other formatting errors do not jump; they are left on the port as a flag with a message and
    // irritants, so they have to be asked for after format() returns.
    if (port->hasError()) return raiseAssertionViolation(vm, makeStringFromCString(who), port->errorMessage(), port->irritants());
    if (!toString) return UnspecifiedValue;
    // The unchecked cast holds because toString is set only in the two branches that made the port
    // with makeStringOutputPort. A new branch that sets it must do the same.
    return makeStringFromCodePointString(static_cast<StringTextualOutputPort*>(port)->getString());
}

Object portPositionEx(VM* vm, int argc, Object* argv)
{
    const char* who = "port-position";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    Port* port = asPort(argv[0]);
    if (!port) return raiseWrongArgumentType(vm, who, "port", argv[0], EmptyList);
    // Asked before position() is called, so a port without the operation raises an assertion
    // violation under this builtin's name.
    if (!port->hasPortPosition()) {
        return raiseAssertionViolation(vm, who, "port doesn't support port-position", makeList1(argv[0]));
    }
    // A custom port's get-position is Scheme code whose result is checked.
    return withPortErrorSite(vm, argv[0], who, [&] { return port->position(); });
}

Object setPortPositionBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "set-port-position!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    Port* port = asPort(argv[0]);
    if (!port) return raiseWrongArgumentType(vm, who, "port", argv[0], EmptyList);
    KELP_CHECK(checkNotClosed(vm, who, argv[0], port));
    KELP_CHECK(checkExactInteger(vm, who, argv[1]));
    if (!port->hasSetPortPosition()) {
        // Lacking the operation is an assertion violation about the port, whereas a position the
        // port will not take is an i/o condition that carries the position.
        return raiseAssertionViolation(vm, who, "port doesn't support set-port-position!", makeList1(argv[0]));
    }
    // Used both for a number that no port could take and for one that this port turns down.
    auto invalid = [&] {
        return raiseIoInvalidPosition(vm, makeStringFromCString(who), makeStringFromCString("invalid port position"),
                                      makeList2(argv[0], argv[1]), argv[1]);
    };
    // Any position the platform can represent; beyond it no port can go.
    if (!numberFitsInt64(argv[1]) || numberToInt64(argv[1]) < 0) return invalid();
    // At this point the number is known to lie between 0 and the largest 64-bit signed integer, so
    // the conversion loses nothing.
    const int64_t offset = numberToInt64(argv[1]);
    // Moving writes out what a buffered port holds, which can fail.
    const Object moved = withPortErrorSite(vm, argv[0], who, [&] { return makeBoolean(port->setPosition(offset)); });
    // False is the port's own refusal of the offset, which comes back as an ordinary result and
    // not through the error site.
    if (moved == FalseValue) return invalid();
    return UnspecifiedValue;
}

Object portHasPortPositionPEx(VM* vm, int argc, Object* argv)
{
    const char* who = "port-has-port-position?";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    Port* port = asPort(argv[0]);
    if (!port) return raiseWrongArgumentType(vm, who, "port", argv[0], EmptyList);
    // A closed port raises here instead of answering #f, so #f always speaks about an open port.
    KELP_CHECK(checkNotClosed(vm, who, argv[0], port));
    return makeBoolean(port->hasPortPosition());
}

Object portHasSetPortPositionBangPEx(VM* vm, int argc, Object* argv)
{
    const char* who = "port-has-set-port-position!?";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    Port* port = asPort(argv[0]);
    // asPort takes textual and binary ports of either direction as well as the combined ones, so
    // null means the argument is no port at all.
    if (!port) return raiseWrongArgumentType(vm, who, "port", argv[0], EmptyList);
    KELP_CHECK(checkNotClosed(vm, who, argv[0], port));
    return makeBoolean(port->hasSetPortPosition());
}

Object currentErrorPortEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "current-error-port", argc, 0));
    return vm->errorPort();
}

}  // namespace scheme
