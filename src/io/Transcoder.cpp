// Transcoder: end-of-line folding and expansion over a codec.
#include "io/Transcoder.h"

#include "io/Port.h"

namespace scheme {

// Turns a port's bytes into characters with line ends folded to a linefeed, and writes characters
// out with linefeeds expanded. Reads go through rawGetChar, which takes pushed-back characters
// before asking the codec; getChar folds and counts on top of it, and getString loops over
// getChar. The state passed in by the caller carries push-back and line count from one call to the
// next. quickChar and quickPutChar are shortcuts that decline whatever needs the full path.
Transcoder::Transcoder(Codec* codec) : Transcoder(codec, EolLf, ReplaceErrorMode) {}

Transcoder::Transcoder(Codec* codec, int eolStyle) : Transcoder(codec, eolStyle, ReplaceErrorMode) {}

// The codec must not be null, since its kind is read here.
Transcoder::Transcoder(Codec* codec, int eolStyle, int errorHandlingMode)
    : codec_(codec),
      eolStyle_(eolStyle),
      errorHandlingMode_(errorHandlingMode),
      bytesAreAscii_(codec->getCodecKind() == Codec::Utf8 || codec->getCodecKind() == Codec::Latin1)
{
}

// The first read of a stream looks for a byte-order mark and ignores the
// push-back (nothing can have been given back before anything was read).
CodePoint Transcoder::rawGetChar(BinaryInputPort* port, TranscoderReadState& state)
{
    if (state.isBeginning) {
        state.isBeginning = false;
        return codec_->getChar(port, errorHandlingMode_, true, state.codecState);
    }
    if (!state.buffer.empty()) {
        const CodePoint c = state.buffer[state.buffer.size() - 1];
        state.buffer.resize(state.buffer.size() - 1);
        return c;
    }
    return codec_->getChar(port, errorHandlingMode_, false, state.codecState);
}

CodePoint Transcoder::getChar(BinaryInputPort* port, TranscoderReadState& state)
{
    const CodePoint c = rawGetChar(port, state);
    if (eolStyle_ == EolNone) {
        if (c == '\n') state.lineNumber++;
        return c;
    }
    if (c == '\n' || c == 0x85 || c == 0x2028) {
        state.lineNumber++;
        return '\n';
    }
    if (c == '\r') {
        // Look-ahead after a CR decides whether a pair ends the line. Another character goes back
        // unfolded for the next call: CR CR LF gives two linefeeds, because the second CR is
        // pushed back and then joined with the LF.
        const CodePoint d = rawGetChar(port, state);
        state.lineNumber++;
        if (d != '\n' && d != 0x85 && d != -1) state.buffer.push_back(d);
        return '\n';
    }
    return c;
}

CodePoint Transcoder::quickChar(BinaryInputPort* port, TranscoderReadState& state, bool peek)
{
    if (state.isBeginning) return -2;
    if (!state.buffer.empty()) {
        const CodePoint c = state.buffer[state.buffer.size() - 1];
        if (c == '\r' || c == 0x85 || c == 0x2028) return -2;
        if (!peek) {
            state.buffer.resize(state.buffer.size() - 1);
            if (c == '\n') state.lineNumber++;
        }
        return c;
    }
    if (!bytesAreAscii_) return -2;
    // Peeks first, so a byte that must take the full path stays in the port; a CR does, because
    // folding it needs look-ahead.
    const int b = port->takeBufferedU8(true);
    if (b < 0 || b >= 0x80 || b == '\r') return -2;
    if (!peek) {
        port->takeBufferedU8(false);
        if (b == '\n') state.lineNumber++;
    }
    return b;
}

void Transcoder::unGetChar(TranscoderReadState& state, CodePoint c)
{
    if (c == -1) return;
    state.buffer.push_back(c);
    // getChar will count this linefeed again when it is reread.
    if (c == '\n') state.lineNumber--;
}

CodePointString Transcoder::getString(BinaryInputPort* port, TranscoderReadState& state)
{
    CodePointString out;
    for (CodePoint c = getChar(port, state); c != -1; c = getChar(port, state)) out.push_back(c);
    return out;
}

CodePointString Transcoder::getString(BinaryInputPort* port)
{
    TranscoderReadState state;
    return getString(port, state);
}

void Transcoder::putChar(BinaryOutputPort* port, CodePoint c, TranscoderReadState* state)
{
    // Drops from the front, whereas reads take from the back.
    if (state != nullptr && !state->buffer.empty()) state->buffer.erase(0, 1);
    if (eolStyle_ == EolNone || c != '\n') {
        codec_->putCharToPort(port, c, errorHandlingMode_);
        return;
    }
    switch (eolStyle_) {
    case EolCr:
    case EolNel:
    case EolLs:
        // For these three styles the code is itself the character to write; the pair styles have
        // codes that are not, so they need their own cases.
        codec_->putCharToPort(port, eolStyle_, errorHandlingMode_);
        break;
    case EolCrLf:
        codec_->putCharToPort(port, '\r', errorHandlingMode_);
        codec_->putCharToPort(port, '\n', errorHandlingMode_);
        break;
    case EolCrNel:
        codec_->putCharToPort(port, '\r', errorHandlingMode_);
        codec_->putCharToPort(port, 0x85, errorHandlingMode_);
        break;
    // Also reached by a code outside the enum, as the constructor accepts any int.
    default:
        codec_->putCharToPort(port, '\n', errorHandlingMode_);
        break;
    }
}

bool Transcoder::quickPutChar(BinaryOutputPort* port, CodePoint c)
{
    if (!bytesAreAscii_ || c < 0 || c >= 0x80) return false;
    if (c == '\n' && eolStyle_ != EolLf && eolStyle_ != EolNone) return false;
    return port->putBufferedU8(static_cast<uint8_t>(c));
}

void Transcoder::putString(BinaryOutputPort* port, const CodePointString& s, TranscoderReadState* state)
{
    const size_t n = s.size();
    for (size_t i = 0; i < n; i++) putChar(port, s[i], state);
}

Transcoder* makeUtf8Transcoder()
{
    return new Transcoder(new UTF8Codec(), EolLf, ReplaceErrorMode);
}

}  // namespace scheme
