/*
 * Builds the standard stream ports in two layers. The binary port of each stream is made on first
 * request and kept in a static, and each textual port is a new transcoded port over that shared
 * object. Textual ports therefore have separate transcoders but use the same underlying byte
 * stream.
 */
#include "io/StandardPorts.h"

#include "io/Codec.h"
#include "io/FilePorts.h"
#include "io/PortMakers.h"
#include "io/Transcoder.h"

namespace scheme {

namespace {

// Collector-visible homes of the one-time port objects.
Object standardInputObject = FalseValue;
// FalseValue marks a port not made yet; the accessors below test for it.
Object standardOutputObject = FalseValue;
Object standardErrorObject = FalseValue;

}  // namespace

// Codec and transcoder are both new on each call, so no two textual ports share either.
Transcoder* makeStandardPortTranscoder() { return new Transcoder(new UTF8Codec(), EolLf, ReplaceErrorMode); }

Transcoder* makeUtf16Transcoder() { return new Transcoder(new UTF16Codec(1), EolLf, IgnoreErrorMode); }

Object standardBinaryInputPortObject()
{
    if (standardInputObject == FalseValue) standardInputObject = wrapBinaryInputPort(new StandardInputPort());
    return standardInputObject;
}

Object standardBinaryOutputPortObject()
{
    if (standardOutputObject == FalseValue) standardOutputObject = wrapBinaryOutputPort(new StandardOutputPort());
    return standardOutputObject;
}

Object standardBinaryErrorPortObject()
{
    // Wrapped as an ordinary binary output port, which is why makeStandardTextualErrorPort can use
    // toBinaryOutputPort on it.
    if (standardErrorObject == FalseValue) standardErrorObject = wrapBinaryOutputPort(new StandardErrorPort());
    return standardErrorObject;
}

// The textual ports go through the same binary ports as the builtins, so
// text and bytes written to one stream keep their order.
Object makeStandardTextualInputPort()
{
    // Going through the accessor makes the binary port if this is its first use. A second
    // StandardInputPort here would have a buffer of its own and split the input between the two.
    return makeTranscodedTextualInputPort(standardBinaryInputPortObject().toBinaryInputPort(),
                                          makeStandardPortTranscoder());
}

Object makeStandardTextualOutputPort()
{
    return makeTranscodedTextualOutputPort(standardBinaryOutputPortObject().toBinaryOutputPort(),
                                           makeStandardPortTranscoder());
}

Object makeStandardTextualErrorPort()
{
    return makeTranscodedTextualOutputPort(standardBinaryErrorPortObject().toBinaryOutputPort(),
                                           makeStandardPortTranscoder());
}

}  // namespace scheme
