// string->bytevector and bytevector->string.
#include "builtins/io/TextConversion.h"

#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "io/MemoryPorts.h"
#include "io/PortMakers.h"
#include "io/Transcoder.h"

namespace scheme {

// Converts whole texts by running a transcoder over an in-memory port: encoding writes the string
// to a byte array port and takes its bytes, and decoding reads a byte array port to its end. The
// two builtins only check arguments and then call these helpers, which check nothing themselves. A
// codec error jumps back to the armed site and is raised there.
Object encodeStringToBytevector(VM* vm, const char* who, Object string, Object transcoder)
{
    // Collected, not on the stack: a codec error long-jumps out of putString.
    auto* out = new ByteArrayBinaryOutputPort();
    Transcoder* t = transcoder.toTranscoder();
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, EmptyList, who); }
    t->putString(out, string.toString()->data());
    site.disarm();
    return wrapByteVector(out->getByteVector());
}

Object decodeBytevectorToString(VM* vm, const char* who, Object bytevector, int64_t start, Object transcoder,
                                bool skipUtf8Mark)
{
    ByteVector* bytes = bytevector.toByteVector();
    // start is not checked here: callers must keep it between 0 and the length. With 10 bytes and
    // start 3, the port covers the last 7.
    auto* in = new ByteArrayBinaryInputPort(bytes->data() + start, static_cast<int64_t>(bytes->length()) - start);
    Transcoder* t = transcoder.toTranscoder();
    TranscoderReadState state;
    // The flag is inverted because the codec asks whether to keep the mark. It must be set before
    // getString reads the first bytes.
    state.codecState.keepsUtf8Mark = !skipUtf8Mark;
    KELP_IO_ERROR_SITE(site)
    {
        // The transcoder goes in front of the irritants already recorded, before the pending error
        // is raised with the input port.
        pendingIoError.irritants = cons(transcoder, pendingIoError.irritants);
        return raisePendingIoError(vm, wrapBinaryInputPort(in), who);
    }
    const CodePointString text = t->getString(in, state);
    site.disarm();
    return makeStringFromCodePointString(text);
}

Object stringToBytevectorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string->bytevector";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkString(vm, who, argv[0]));
    KELP_CHECK(checkType(vm, who, "transcoder", argv[1], argv[1].isTranscoder()));
    return encodeStringToBytevector(vm, who, argv[0], argv[1]);
}

Object bytevectorToStringEx(VM* vm, int argc, Object* argv)
{
    const char* who = "bytevector->string";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    KELP_CHECK(checkType(vm, who, "transcoder", argv[1], argv[1].isTranscoder()));
    return decodeBytevectorToString(vm, who, argv[0], 0, argv[1], true);
}

}  // namespace scheme
