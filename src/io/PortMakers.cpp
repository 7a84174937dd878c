/*
 * Turns port, codec and transcoder payloads into tagged Scheme objects. A maker that allocates a
 * payload passes it to the wrapper for its kind, so each HeapKind tag is paired with a payload
 * class in one place. Code such as the printer picks the payload's type from that tag, so the two
 * must agree.
 */
#include "io/PortMakers.h"

#include "core/Collector.h"
#include "io/MemoryPorts.h"
#include "io/TranscodedPorts.h"

namespace scheme {

Object makeStringInputPort(const CodePointString& text) { return wrapTextualInputPort(new StringTextualInputPort(text)); }

Object makeTranscodedTextualInputPort(BinaryInputPort* port, Transcoder* transcoder)
{
    return wrapTextualInputPort(new TranscodedTextualInputPort(port, transcoder));
}

Object makeUtf8InputPortFromBytes(const uint8_t* bytes, int64_t length)
{
    // Two ports are stacked here: the inner one supplies raw bytes, the outer one decodes them,
    // and only the outer one gets a heap cell.
    return makeTranscodedTextualInputPort(new ByteArrayBinaryInputPort(bytes, length), makeUtf8Transcoder());
}

// The parameter type converts a derived port to its TextualInputPort base before the cell is made,
// matching what the tag promises.
Object wrapTextualInputPort(TextualInputPort* port) { return makeHeapCell(HeapKind::TextualInputPort, port); }

Object makeStringOutputPort() { return wrapTextualOutputPort(new StringTextualOutputPort()); }

Object makeTranscodedTextualOutputPort(BinaryOutputPort* port, Transcoder* transcoder)
{
    return wrapTextualOutputPort(new TranscodedTextualOutputPort(port, transcoder));
}

Object wrapTextualOutputPort(TextualOutputPort* port) { return makeHeapCell(HeapKind::TextualOutputPort, port); }
Object wrapBinaryInputPort(BinaryInputPort* port) { return makeHeapCell(HeapKind::BinaryInputPort, port); }
Object wrapBinaryOutputPort(BinaryOutputPort* port) { return makeHeapCell(HeapKind::BinaryOutputPort, port); }

Object wrapBinaryInputOutputPort(BinaryInputOutputPort* port)
{
    return makeHeapCell(HeapKind::BinaryInputOutputPort, port);
}

Object makeTranscodedTextualInputOutputPort(BinaryInputOutputPort* port, Transcoder* transcoder)
{
    return wrapTextualInputOutputPort(new TranscodedTextualInputOutputPort(port, transcoder));
}

Object wrapTextualInputOutputPort(TextualInputOutputPort* port)
{
    // Needs its own tag: the printer casts this payload to TextualInputPort itself before using
    // it.
    return makeHeapCell(HeapKind::TextualInputOutputPort, port);
}

Object wrapCodec(Codec* codec) { return makeHeapCell(HeapKind::Codec, codec); }

Object makeTranscoder(Codec* codec, int eolStyle, int errorHandlingMode)
{
    return wrapTranscoder(new Transcoder(codec, eolStyle, errorHandlingMode));
}

// The error handling mode comes from the Transcoder constructor, so changing it there changes this
// maker too.
Object makeTranscoderWithEolStyle(Codec* codec, int eolStyle) { return wrapTranscoder(new Transcoder(codec, eolStyle)); }
Object makeTranscoderFromCodec(Codec* codec) { return wrapTranscoder(new Transcoder(codec)); }
Object wrapTranscoder(Transcoder* transcoder) { return makeHeapCell(HeapKind::Transcoder, transcoder); }

}  // namespace scheme
