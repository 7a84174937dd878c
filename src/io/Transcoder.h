// Transcoder: a codec with an end-of-line style and an error-handling mode.
//
// The transcoder itself is immutable after construction and may be shared
// by any number of ports and conversions. The reading state a textual port
// needs on top of a byte stream (first-read flag for the byte-order mark,
// pushed-back characters, line number) lives in a TranscoderReadState that
// each port owns, so two ports made from one transcoder never exchange
// look-ahead and a write on one never consumes a character pushed back on
// another. A conversion routine uses a fresh state per conversion.
//
// Input folds LF, CR, CR LF, CR NEL, NEL and LS to one LF and counts one
// line for each (style none: nothing is folded and only LF counts).
// Output expands LF by the style.
//
//   style   code    LF written as        style   code    LF written as
//   lf      0x0A    LF                   crnel   0x2029  CR NEL
//   cr      0x0D    CR                   crlf    0x202A  CR LF
//   nel     0x85    NEL                  none    0x202B  LF
//   ls      0x2028  LS
#ifndef SCHEME_IO_TRANSCODER_H
#define SCHEME_IO_TRANSCODER_H

#include <gc/gc_cpp.h>

#include "core/Object.h"
#include "io/Codec.h"
#include "io/IoText.h"

namespace scheme {

enum EolStyle {
    EolLf = 0x0A,
    EolCr = 0x0D,
    EolNel = 0x85,
    EolLs = 0x2028,
    EolCrNel = 0x2029,
    EolCrLf = 0x202A,
    EolNone = 0x202B,
};

// Per-port reading state (see the header comment).
struct TranscoderReadState {
    bool isBeginning = true;   // no character read yet: look for a byte-order mark
    CodePointString buffer;    // pushed-back characters; the last one is read next
    int lineNumber = 1;
    CodecReadState codecState;
};

class Transcoder : public gc {
public:
    // Style lf, mode replace.
    explicit Transcoder(Codec* codec);
    // Mode replace.
    Transcoder(Codec* codec, int eolStyle);
    Transcoder(Codec* codec, int eolStyle, int errorHandlingMode);

    Codec* codec() const { return codec_; }
    int eolStyle() const { return eolStyle_; }
    int errorHandlingMode() const { return errorHandlingMode_; }

    Object eolStyleSymbol() const;          // none for a code not in the table
    Object errorHandlingModeSymbol() const;  // UnspecifiedValue for an unknown mode
    static bool eolStyleFromSymbol(Object symbol, int& style);
    static bool errorHandlingModeFromSymbol(Object symbol, int& mode);
    static int nativeEolStyle() { return EolLf; }

    // One character with end-of-line folding and line counting.
    CodePoint getChar(BinaryInputPort* port, TranscoderReadState& state);
    // getChar (or, with peek, getChar then unGetChar) for a character at
    // hand: the last one pushed back, or an ASCII byte the port holds in
    // memory (UTF-8 and Latin-1 only) that folding leaves alone; -2, with
    // nothing changed, for anything else.
    CodePoint quickChar(BinaryInputPort* port, TranscoderReadState& state, bool peek);
    // Gives c back to state's push-back; a linefeed is uncounted. -1 ignored.
    static void unGetChar(TranscoderReadState& state, CodePoint c);
    // Every remaining character, read as by getChar.
    CodePointString getString(BinaryInputPort* port, TranscoderReadState& state);
    // The same from a fresh state: one whole conversion.
    CodePointString getString(BinaryInputPort* port);

    // One character with end-of-line expansion. With a state (the output
    // side of an input/output port) the oldest pushed-back character of that
    // state is dropped first.
    void putChar(BinaryOutputPort* port, CodePoint c, TranscoderReadState* state = nullptr);
    void putString(BinaryOutputPort* port, const CodePointString& s, TranscoderReadState* state = nullptr);
    // putChar without a state for an ASCII character that the codec and the
    // end-of-line style leave as one byte, when the port has room for it in
    // memory; false, with nothing changed, otherwise.
    bool quickPutChar(BinaryOutputPort* port, CodePoint c);
    // The codec decodes and encodes a character below 0x80 as that byte.
    bool bytesAreAscii() const { return bytesAreAscii_; }

private:
    CodePoint rawGetChar(BinaryInputPort* port, TranscoderReadState& state);

    Codec* codec_;
    int eolStyle_;
    int errorHandlingMode_;
    bool bytesAreAscii_;  // the codec decodes a byte below 0x80 as itself
};

// A new transcoder over a new UTF-8 codec, style lf, mode replace: the
// native transcoder, the one of open-input-file, open-output-file and the
// file loader, and the answer of string and custom ports to "which
// transcoder?". Bad input bytes become U+FFFD, never silently dropped.
Transcoder* makeUtf8Transcoder();

}  // namespace scheme

#endif  // SCHEME_IO_TRANSCODER_H
