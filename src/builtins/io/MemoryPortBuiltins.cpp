// String and bytevector ports, codecs and transcoders, transcoded-port, and
// get-output-string.
#include "builtins/io/PortArguments.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "io/Codec.h"
#include "io/MemoryPorts.h"
#include "io/PortMakers.h"
#include "io/TranscodedPorts.h"
#include "io/Transcoder.h"

namespace scheme {

namespace {

// Returns false once checkType has raised, so callers put it inside KELP_CHECK, which leaves the
// builtin at that point.
bool checkTranscoder(VM* vm, const char* who, Object o) { return checkType(vm, who, "transcoder", o, o.isTranscoder()); }

// The byte-array port under a port opened by sys-open-bytevector-output-port,
// or null for any other port.
ByteArrayBinaryOutputPort* byteArrayPortOf(Object o)
{
    // Stays null for an object that is neither kind tested below, and null then becomes the
    // answer.
    BinaryOutputPort* binary = nullptr;
    if (o.isBinaryOutputPort()) binary = o.toBinaryOutputPort();
    if (o.isTextualOutputPort()) {
        // A transcoded port is unwrapped to the binary port it encodes into. A string port fails
        // this cast, so binary stays null and the port is refused.
        if (auto* t = dynamic_cast<TranscodedTextualOutputPort*>(o.toTextualOutputPort())) binary = t->binaryPort();
    }
    // The second cast turns away binary output ports that do not collect into a byte array,
    // whether they came in directly or from under a transcoder.
    return binary ? dynamic_cast<ByteArrayBinaryOutputPort*>(binary) : nullptr;
}

}  // namespace

Object openOutputStringEx(VM*, int, Object*) { return makeStringOutputPort(); }

Object openStringInputPortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string-input-port";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    return makeStringInputPort(argv[0].toString()->data());
}

Object openBytevectorInputPortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "open-bytevector-input-port";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    // An explicit #f means the same as leaving the argument out. This is worked out before the
    // type check below, but it is used only after that check has passed.
    const bool transcoded = argc == 2 && argv[1] != FalseValue;
    if (argc == 2) KELP_CHECK(checkType(vm, who, "transcoder or #f", argv[1], argv[1] == FalseValue || argv[1].isTranscoder()));
    ByteVector* bytes = argv[0].toByteVector();
    auto* port = new ByteArrayBinaryInputPort(bytes->data(), static_cast<int64_t>(bytes->length()));
    // With a transcoder the caller receives only the textual port; the binary port beneath it is
    // never wrapped as a Scheme object here.
    return transcoded ? makeTranscodedTextualInputPort(port, argv[1].toTranscoder()) : wrapBinaryInputPort(port);
}

Object sysOpenBytevectorOutputPortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "open-bytevector-output-port";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 0, 1));
    const bool transcoded = argc == 1 && argv[0] != FalseValue;
    // Only a value other than #f reaches the check, so both () and (#f) give a plain binary port.
    if (transcoded) KELP_CHECK(checkTranscoder(vm, who, argv[0]));
    auto* port = new ByteArrayBinaryOutputPort();
    return transcoded ? makeTranscodedTextualOutputPort(port, argv[0].toTranscoder()) : wrapBinaryOutputPort(port);
}

Object sysGetBytevectorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-bytevector";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    ByteArrayBinaryOutputPort* port = byteArrayPortOf(argv[0]);
    // Null covers both a value that is no port at all and an output port of another sort, so one
    // message serves for both.
    if (!port) return raiseAssertionViolation(vm, who, "bytevector-port required", makeList1(argv[0]));
    if (argv[0].isTextualOutputPort()) {
        // Characters written to a transcoded port may not have reached the byte array yet, so they
        // are flushed before the bytes are taken. Encoding can fail at this point, hence the error
        // site.
        const Object flushed = withPortErrorSite(vm, argv[0], who, [&] {
            argv[0].toTextualOutputPort()->flush();
            return TrueValue;
        });
        // TrueValue is the lambda's mark for a completed flush. Anything else is the outcome of a
        // raised condition and must go back to the VM unchanged.
        if (flushed != TrueValue) return flushed;
    }
    return wrapByteVector(port->getByteVector());
}

Object transcodedPortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "transcoded-port";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    // The transcoder is checked before the port is touched, so a bad second argument leaves the
    // binary port open and usable.
    KELP_CHECK(checkTranscoder(vm, who, argv[1]));
    const Object o = argv[0];
    Transcoder* t = argv[1].toTranscoder();
    if (o.isBinaryInputPort()) {
        // R6RS has transcoded-port close the binary port in a special way that keeps its bytes
        // available to the new textual port. That is why this is pseudoClose and not close: the
        // same port object is wrapped on the next line.
        o.toBinaryInputPort()->pseudoClose();
        return makeTranscodedTextualInputPort(o.toBinaryInputPort(), t);
    }
    if (o.isBinaryOutputPort()) {
        o.toBinaryOutputPort()->pseudoClose();
        return makeTranscodedTextualOutputPort(o.toBinaryOutputPort(), t);
    }
    if (o.isBinaryInputOutputPort()) {
        // The combined port has an input and an output base, so the cast names the one whose
        // pseudoClose is called. The textual port is still built over the whole combined port.
        static_cast<BinaryInputPort*>(o.toBinaryInputOutputPort())->pseudoClose();
        return makeTranscodedTextualInputOutputPort(o.toBinaryInputOutputPort(), t);
    }
    return raiseWrongArgumentType(vm, who, "binary port", o, makeList1(o));
}

Object nativeTranscoderEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "native-transcoder", argc, 0));
    // The native transcoder is UTF-8 whatever the platform or locale.
    return wrapTranscoder(makeUtf8Transcoder());
}

Object utf8CodecEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "utf-8-codec", argc, 0));
    return wrapCodec(new UTF8Codec());
}

Object latin1CodecEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "latin-1-codec", argc, 0));
    return wrapCodec(new Latin1Codec());
}

Object utf16CodecEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "utf-16-codec", argc, 0));
    return wrapCodec(new UTF16Codec());
}

Object transcoderCodecEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "transcoder-codec", argc, 1));
    KELP_CHECK(checkTranscoder(vm, "transcoder-codec", argv[0]));
    return wrapCodec(argv[0].toTranscoder()->codec());
}

Object transcoderEolStyleEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "transcoder-eol-style", argc, 1));
    KELP_CHECK(checkTranscoder(vm, "transcoder-eol-style", argv[0]));
    return argv[0].toTranscoder()->eolStyleSymbol();
}

Object transcoderErrorHandlingModeEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "transcoder-error-handling-mode", argc, 1));
    KELP_CHECK(checkTranscoder(vm, "transcoder-error-handling-mode", argv[0]));
    return argv[0].toTranscoder()->errorHandlingModeSymbol();
}

Object getOutputStringEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-output-string";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    // The textual output test does not tell a string port from a transcoded one, so the cast
    // decides. Both ways of failing end in null and share the raise below.
    auto* port = argv[0].isTextualOutputPort() ? dynamic_cast<StringTextualOutputPort*>(argv[0].toTextualOutputPort())
                                               : nullptr;
    if (!port) return raiseWrongArgumentType(vm, who, "textual-output-port", argv[0], EmptyList);
    // The result is built before reset() touches the port, because the text is reached only
    // through the port. Swapping the two would risk losing what is to be returned.
    const Object result = makeStringFromCodePointString(port->getString());
    port->reset();
    return result;
}

}  // namespace scheme
