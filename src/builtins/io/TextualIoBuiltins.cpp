// Reading and writing text and data, port tests, the current ports,
// flushing and closing.
//
// Every builtin whose port operation can fail arms a port-error site first;
// an error inside the codec, a buffered file port or a socket port lands
// there and is raised with the port the builtin names.
#include "builtins/io/PortArguments.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "io/PortMakers.h"
#include "io/Transcoder.h"
#include "numeric/Number.h"

namespace scheme {

namespace {

// The output port of write and sys-display: the second argument, or the
// current output port (closed test only).
TextualOutputPort* outputArgument(VM* vm, const char* who, int argc, Object* argv, Object& portObject)
{
    // portObject is set before any check, because the caller needs the Scheme object as well as
    // the C++ port to name it in a later error.
    portObject = argc == 2 ? argv[1] : vm->currentOutputPort();
    if (argc == 2) return textualOutputPortArgument(vm, who, portObject, Closed::Test);
    // The current port needs no type check, since set-current-output-port! accepts only textual
    // output ports. It may have been closed since, so that is still tested.
    TextualOutputPort* port = asTextualOutputPort(portObject);
    // Null tells the caller that a condition has already been raised and that it should just
    // return.
    return checkNotClosed(vm, who, portObject, port) ? port : nullptr;
}

TextualInputPort* inputArgument(VM* vm, const char* who, int argc, Object* argv, Object& portObject)
{
    // Works as outputArgument does, but the port is the first argument here, so a count of 1
    // already means that it was given.
    portObject = argc == 1 ? argv[0] : vm->currentInputPort();
    if (argc == 1) return textualInputPortArgument(vm, who, portObject, Closed::Test);
    TextualInputPort* port = asTextualInputPort(portObject);
    return checkNotClosed(vm, who, portObject, port) ? port : nullptr;
}

// -1 is the end-of-file value of the character reads. Other values must be real code points, so
// the -2 of quickCharArgument must not reach this.
Object charOrEof(CodePoint c) { return c == -1 ? EofObject : Object::makeChar(c); }

// op under a port-error site, or straight when the port's output cannot fail.
template <class Op>
Object outputUnderSite(VM* vm, TextualOutputPort* port, Object portObject, const char* who, Op op)
{
    // A port that cannot fail skips the cost of arming a site. That holds only while outputCanFail
    // is true for every port whose output may raise a port error, as such an error would otherwise
    // have no site here to land on.
    if (!port->outputCanFail()) return op();
    return withPortErrorSite(vm, portObject, who, op);
}

}  // namespace

Object writeEx(VM* vm, int argc, Object* argv)
{
    const char* who = "write";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    Object portObject;
    TextualOutputPort* port = outputArgument(vm, who, argc, argv, portObject);
    // The condition is already raised at this point; the value returned is only a filler.
    if (!port) return UnspecifiedValue;
    return outputUnderSite(vm, port, portObject, who, [&] {
        port->write(argv[0], false);
        return UnspecifiedValue;
    });
}

// (sys-display obj [port]), or (sys-display obj optionals 'newline) for
// newline, which then names itself in its conditions: optionals is its
// rest list, () for the current output port or (port).
Object sysDisplayEx(VM* vm, int argc, Object* argv)
{
    // The form is decided before the count is checked, because the check needs the name to report.
    // A call with no arguments is therefore reported under display.
    const bool asNewline = argc == 3;
    const char* who = asNewline ? "newline" : "display";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 3));
    Object arguments[2] = {argv[0], FalseValue};
    if (asNewline) {
        // Both forms are brought to the plain (obj [port]) layout. For newline with a port p, argc
        // is 3 and argv[1] is (p), which gives argc 2 and arguments {obj, p}; with () it gives
        // argc 1 and the current output port is used.
        argc = argv[1].isPair() ? 2 : 1;
        if (argc == 2) arguments[1] = argv[1].car();
        // The lambda below reads argv[0] through this local array, which works because the lambda
        // runs before the function returns.
        argv = arguments;
    }
    Object portObject;
    TextualOutputPort* port = outputArgument(vm, who, argc, argv, portObject);
    if (!port) return UnspecifiedValue;
    return outputUnderSite(vm, port, portObject, who, [&] {
        port->display(argv[0], false);
        // The flush runs inside the same operation as the display, so if it fails the error is
        // raised under the same name and port.
        if (port->flushesAfterDisplay()) port->flush();
        return UnspecifiedValue;
    });
}

namespace {

// read, read-char and peek-char: an optional textual input port (the current
// input port by default), then op on it under a port-error site.
template <class Op>
Object readFromInput(VM* vm, const char* who, int argc, Object* argv, Op op)
{
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 0, 1));
    Object portObject;
    TextualInputPort* port = inputArgument(vm, who, argc, argv, portObject);
    if (!port) return UnspecifiedValue;
    // op receives both forms of the port: the C++ one to read from and the Scheme object to report
    // in an error. Arming the site is left to op.
    return op(portObject, port);
}

}  // namespace

Object readEx(VM* vm, int argc, Object* argv)
{
    return readFromInput(vm, "read", argc, argv, [vm](Object portObject, TextualInputPort* port) {
        // No site is armed here, unlike in read-char; readDatumRaising is given the name and port
        // object to report with.
        return readDatumRaising(vm, "read", portObject, port);
    });
}

namespace {

// The character read-char (peek: peek-char) takes at hand from the port
// argument (see quickChar), before any check: a closed port or anything but
// a textual input port gives -2 and the checked path.
CodePoint quickCharArgument(VM* vm, int argc, Object* argv, bool peek)
{
    // A wrong argument count is not raised here; -2 sends the call to readFromInput, which checks
    // the count and raises.
    if (argc > 1) return -2;
    TextualInputPort* port = asTextualInputPort(argc == 1 ? argv[0] : vm->currentInputPort());
    return port ? port->quickChar(peek) : -2;
}

}  // namespace

Object readCharEx(VM* vm, int argc, Object* argv)
{
    const CodePoint quick = quickCharArgument(vm, argc, argv, false);
    // Only a real character ends the call here, U+0000 included. Any negative value, -1 for end of
    // file too, falls through to the checked path, which does the full read and its error
    // handling.
    if (quick >= 0) return Object::makeChar(quick);
    return readFromInput(vm, "read-char", argc, argv, [vm](Object portObject, TextualInputPort* port) {
        return withPortErrorSite(vm, portObject, "read-char", [port] { return charOrEof(port->getChar()); });
    });
}

Object peekCharEx(VM* vm, int argc, Object* argv)
{
    // With peek true the character stays in the port, so the next read-char returns it again.
    const CodePoint quick = quickCharArgument(vm, argc, argv, true);
    if (quick >= 0) return Object::makeChar(quick);
    return readFromInput(vm, "peek-char", argc, argv, [vm](Object portObject, TextualInputPort* port) {
        return withPortErrorSite(vm, portObject, "peek-char", [port] { return charOrEof(port->lookaheadChar()); });
    });
}

Object portEofPEx(VM* vm, int argc, Object* argv)
{
    const char* who = "port-eof?";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    const Object o = argv[0];
    BinaryInputPort* binary = asBinaryInputPort(o);
    TextualInputPort* textual = asTextualInputPort(o);
    if (!binary && !textual) return raiseWrongArgumentType(vm, who, "port", o, makeList1(o));
    // The two lookups give unrelated pointer types, so both are cast to the common base for the
    // closed test. The binary view is preferred if both are present.
    Port* port = binary ? static_cast<Port*>(binary) : static_cast<Port*>(textual);
    KELP_CHECK(checkNotClosed(vm, who, o, port));
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, o, who); }
    // Looking ahead may have to fetch and decode input, which is why it needs the site. The byte
    // or character found stays unread for the next read.
    const bool atEnd = binary ? binary->lookaheadU8() == -1 : textual->lookaheadChar() == -1;
    site.disarm();
    return makeBoolean(atEnd);
}

Object getStringNBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-string-n!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 4));
    TextualInputPort* port = textualInputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    KELP_CHECK(checkString(vm, who, argv[1]));
    KELP_CHECK(checkExactInteger(vm, who, argv[2]));
    KELP_CHECK(checkExactInteger(vm, who, argv[3]));
    // An exact integer can still be negative or too large. Such values pass the type check above
    // and are refused here as out of range, before the conversion to 32 bits.
    if (!numberFitsUint32(argv[2])) return raiseAssertionViolation(vm, who, "start value out of range", makeList1(argv[2]));
    if (!numberFitsUint32(argv[3])) return raiseAssertionViolation(vm, who, "count value out of range", makeList1(argv[3]));
    // Both values fit in 32 bits and are held in 64, so start + count cannot wrap around in the
    // bounds test below. With start 3 and count 5, a string of 8 characters passes and one of 7 is
    // refused.
    const uint64_t start = numberToUint32(argv[2]);
    const uint64_t count = numberToUint32(argv[3]);
    CodePointString& target = argv[1].toString()->data();
    if (start + count > target.size()) {
        return raiseAssertionViolation(vm, who, "string must be a string with at least start + count elements.",
                                       makeList2(argv[2], argv[3]));
    }
    // This must come before the read: a request for 0 characters would give empty text, which is
    // taken for end of file further down.
    if (count == 0) return Object::makeFixnum(0);
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    // The text is read into a separate string first, so an error during the read leaves the
    // caller's string unchanged.
    const CodePointString text = port->getString(static_cast<int>(count));
    site.disarm();
    // count is at least 1 here, so empty text can only mean that the input has ended.
    if (text.empty()) return EofObject;
    // A short read replaces only the characters it got and leaves the rest of the range alone.
    // With start 2 and 3 characters read, positions 2 to 4 change and the result is 3.
    for (size_t i = 0; i < text.size(); i++) target[start + i] = text[i];
    return Object::makeFixnum(static_cast<int64_t>(text.size()));
}

Object eofObjectPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "eof-object?", argc, 1));
    return makeBoolean(argv[0] == EofObject);
}

Object eofObjectEx(VM*, int, Object*) { return EofObject; }

// The test expression is pasted into the body and refers to the argument as o, so that local name
// must not change.
#define KELP_PORT_PREDICATE(fn, who, test)                \
    Object fn(VM* vm, int argc, Object* argv)             \
    {                                                     \
        KELP_CHECK(checkArgumentCount(vm, who, argc, 1)); \
        const Object o = argv[0];                         \
        return makeBoolean(test);                         \
    }

// Input/output ports are listed under both input-port? and output-port?, so these two predicates
// do not exclude each other.
KELP_PORT_PREDICATE(portPEx, "port?", asPort(o) != nullptr)
KELP_PORT_PREDICATE(textualPortPEx, "textual-port?",
                    o.isTextualInputPort() || o.isTextualOutputPort() || o.isTextualInputOutputPort())
KELP_PORT_PREDICATE(binaryPortPEx, "binary-port?",
                    o.isBinaryInputPort() || o.isBinaryOutputPort() || o.isBinaryInputOutputPort())
KELP_PORT_PREDICATE(inputPortPEx, "input-port?",
                    o.isTextualInputPort() || o.isBinaryInputPort() || o.isBinaryInputOutputPort() ||
                        o.isTextualInputOutputPort())
KELP_PORT_PREDICATE(outputPortPEx, "output-port?",
                    o.isTextualOutputPort() || o.isBinaryOutputPort() || o.isBinaryInputOutputPort() ||
                        o.isTextualInputOutputPort())

#undef KELP_PORT_PREDICATE

Object portTranscoderEx(VM* vm, int argc, Object* argv)
{
    const char* who = "port-transcoder";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    const Object o = argv[0];
    if (!asPort(o)) return raiseWrongArgumentType(vm, who, "port", o, EmptyList);
    // Only textual ports can set this, so a binary port answers #f.
    Transcoder* t = nullptr;
    if (o.isTextualInputPort()) t = o.toTextualInputPort()->transcoder();
    if (o.isTextualOutputPort()) t = o.toTextualOutputPort()->transcoder();
    return t ? wrapTranscoder(t) : FalseValue;
}

Object outputPortBufferModeEx(VM* vm, int argc, Object* argv)
{
    const char* who = "output-port-buffer-mode";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    const Object o = argv[0];
    OutputPort* port = nullptr;
    // A textual or a binary view will do, as both convert to OutputPort, which holds the buffer
    // mode. If neither exists, port stays null and the type error is raised.
    if (TextualOutputPort* t = asTextualOutputPort(o)) port = t;
    if (BinaryOutputPort* b = asBinaryOutputPort(o)) port = b;
    if (!port) return raiseWrongArgumentType(vm, who, "output-port", o, EmptyList);
    // Modes 2 and 1 are block and line; any other value is reported as none.
    switch (port->bufferMode()) {
    case 2:
        return BlockSymbol;
    case 1:
        return LineSymbol;
    default:
        return NoneSymbol;
    }
}

Object bufferModePEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "buffer-mode?", argc, 1));
    KELP_CHECK(checkSymbol(vm, "buffer-mode?", argv[0]));
    const Object s = argv[0];
    // Symbols are compared by identity. Any other symbol gives #f, whereas an argument that is not
    // a symbol has already raised.
    return makeBoolean(s == NoneSymbol || s == LineSymbol || s == BlockSymbol);
}

Object currentOutputPortEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "current-output-port", argc, 0));
    return vm->currentOutputPort();
}

Object currentInputPortEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "current-input-port", argc, 0));
    return vm->currentInputPort();
}

Object setCurrentOutputPortBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "set-current-output-port!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    // outputArgument relies on this check and does not repeat it. A closed port is not refused
    // here; that shows when the port is used.
    KELP_CHECK(checkType(vm, who, "textual-output-port", argv[0], argv[0].isTextualOutputPort()));
    vm->setCurrentOutputPort(argv[0]);
    return UnspecifiedValue;
}

Object setCurrentInputPortBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "set-current-input-port!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    // inputArgument depends on this in the same way.
    KELP_CHECK(checkType(vm, who, "textual-input-port", argv[0], argv[0].isTextualInputPort()));
    vm->setCurrentInputPort(argv[0]);
    return UnspecifiedValue;
}

Object flushOutputPortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "flush-output-port";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    const Object o = argv[0];
    BinaryOutputPort* binary = asBinaryOutputPort(o);
    TextualOutputPort* textual = asTextualOutputPort(o);
    if (!binary && !textual) return raiseAssertionViolation(vm, who, "output-port required", makeList1(o));
    // Flushing writes out buffered data and can fail, so the site is armed once the argument is
    // known to be an output port.
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, o, who); }
    if (binary) {
        binary->flush();
    } else {
        textual->flush();
    }
    site.disarm();
    return UnspecifiedValue;
}

// close-input-port and close-output-port take any port with that side,
// input/output ports included. Closing writes out what is buffered and
// runs a custom port's close procedure, either of which can fail; a closed
// port is no longer flushed at exit.
Object closeInputPortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "close-input-port";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    const Object o = argv[0];
    // The textual view is tried first and the binary one only if it is null; either converts to
    // Port, which is all that closing needs.
    Port* port = asTextualInputPort(o);
    if (!port) port = asBinaryInputPort(o);
    if (!port) return raiseAssertionViolation(vm, who, "input port required", makeList1(o));
    return closePortArgument(vm, who, o, port);
}

Object closeOutputPortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "close-output-port";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    const Object o = argv[0];
    Port* port = asTextualOutputPort(o);
    if (!port) port = asBinaryOutputPort(o);
    if (!port) return raiseAssertionViolation(vm, who, "output port required", makeList1(o));
    // Both close procedures end in the same call, which is not told which side was asked for. An
    // input/output port is therefore handled alike by either of them.
    return closePortArgument(vm, who, o, port);
}

}  // namespace scheme
