// Makers of the port, codec and transcoder heap objects.
//
// make<Kind> builds a new payload, wrap<Kind> takes an existing one over;
// either way the result is the two-word cell whose payload pointer has the
// class of the kind (a TextualInputOutputPort* for kind 143, ...). The
// payloads are collector objects with finalisers (ports) or plain collector
// objects (codecs, transcoders). Makers never check their arguments.
//
// File, standard and custom port makers live with those ports.
#ifndef SCHEME_IO_PORTMAKERS_H
#define SCHEME_IO_PORTMAKERS_H

#include "core/Object.h"
#include "io/IoText.h"

namespace scheme {

class Codec;
class Transcoder;
class TextualInputPort;
class TextualOutputPort;
class TextualInputOutputPort;
class BinaryInputPort;
class BinaryOutputPort;
class BinaryInputOutputPort;

// Kind 43.
Object makeStringInputPort(const CodePointString& text);
Object makeTranscodedTextualInputPort(BinaryInputPort* port, Transcoder* transcoder);
// The bytes (not copied; they must outlive the port) read through a new
// UTF-8 transcoder.
Object makeUtf8InputPortFromBytes(const uint8_t* bytes, int64_t length);
Object wrapTextualInputPort(TextualInputPort* port);
// Kind 55.
Object makeStringOutputPort();
Object makeTranscodedTextualOutputPort(BinaryOutputPort* port, Transcoder* transcoder);
Object wrapTextualOutputPort(TextualOutputPort* port);
// Kinds 59, 63, 139.
Object wrapBinaryInputPort(BinaryInputPort* port);
Object wrapBinaryOutputPort(BinaryOutputPort* port);
Object wrapBinaryInputOutputPort(BinaryInputOutputPort* port);
// Kind 143.
Object makeTranscodedTextualInputOutputPort(BinaryInputOutputPort* port, Transcoder* transcoder);
Object wrapTextualInputOutputPort(TextualInputOutputPort* port);
// Kind 67.
Object wrapCodec(Codec* codec);
// Kind 71.
Object makeTranscoder(Codec* codec, int eolStyle, int errorHandlingMode);
Object makeTranscoderWithEolStyle(Codec* codec, int eolStyle);  // mode replace
Object makeTranscoderFromCodec(Codec* codec);                     // lf, replace
Object wrapTranscoder(Transcoder* transcoder);

}  // namespace scheme

#endif  // SCHEME_IO_PORTMAKERS_H
