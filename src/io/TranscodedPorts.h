// Transcoded textual ports: characters over a binary port.
//
//   TranscodedTextualInputPort        over a BinaryInputPort        kind 43
//   TranscodedTextualOutputPort       over a BinaryOutputPort       kind 55
//   TranscodedTextualInputOutputPort  over a BinaryInputOutputPort  kind 143
//
// Everything character-level goes through the Transcoder (end-of-line
// folding and expansion, the codec, its error mode); everything byte-level
// (buffering, flushing, the file or socket) stays with the binary port. The
// textual port owns its TranscoderReadState (first-read flag, push-back,
// line number); the transcoder may be shared. The ports have no position.
// Closing a transcoded port closes the binary port. Only a port over a file
// is finalised: finalising it closes the file port (so its buffered output
// is written) without letting a port error escape. Other binary ports are
// left alone: a custom port's close procedure is Scheme code, which a
// finaliser never runs.
#ifndef SCHEME_IO_TRANSCODEDPORTS_H
#define SCHEME_IO_TRANSCODEDPORTS_H

#include "io/Port.h"
#include "io/Transcoder.h"

namespace scheme {

class BufferedFileBinaryInputPort;

class TranscodedTextualInputPort : public TextualInputPort {
public:
    TranscodedTextualInputPort(BinaryInputPort* port, Transcoder* transcoder);
    ~TranscodedTextualInputPort() override;

    int close() override;
    bool isClosed() override { return isClosed_; }
    CodePointString toString() override;
    CodePointString sourceName() override { return port_->sourceName(); }

    CodePoint getChar() override;
    CodePoint quickChar(bool peek) override;
    int lineNumber() override { return state_.lineNumber; }
    void unGetChar(CodePoint c) override { Transcoder::unGetChar(state_, c); }
    Transcoder* transcoder() override { return transcoder_; }

    BinaryInputPort* binaryPort() const { return port_; }

private:
    BinaryInputPort* port_;
    Transcoder* transcoder_;
    // port_ when it is a buffered file port whose ASCII bytes the transcoder
    // takes as they are (quickChar reaches its buffer without a virtual call).
    BufferedFileBinaryInputPort* asciiBuffered_;
    bool isClosed_;
    TranscoderReadState state_;
};

class TranscodedTextualOutputPort : public TextualOutputPort {
public:
    TranscodedTextualOutputPort(BinaryOutputPort* port, Transcoder* transcoder);
    ~TranscodedTextualOutputPort() override;

    int close() override;
    bool isClosed() override { return isClosed_; }
    CodePointString toString() override;
    int bufferMode() override;

    void putChar(CodePoint c) override;
    void flush() override;
    Transcoder* transcoder() override { return transcoder_; }
    bool flushesAfterDisplay() override { return port_->flushesAfterDisplay(); }
    bool quickPutChar(CodePoint c) override { return transcoder_->quickPutChar(port_, c); }

    BinaryOutputPort* binaryPort() const { return port_; }

private:
    BinaryOutputPort* port_;
    Transcoder* transcoder_;
    bool isClosed_;
};

class TranscodedTextualInputOutputPort : public TextualInputOutputPort {
public:
    TranscodedTextualInputOutputPort(BinaryInputOutputPort* port, Transcoder* transcoder);
    ~TranscodedTextualInputOutputPort() override;

    int close() override;
    bool isClosed() override { return isClosed_; }
    CodePointString toString() override;
    CodePointString sourceName() override { return static_cast<BinaryInputPort*>(port_)->sourceName(); }
    int bufferMode() override;

    // Output side; a write drops the oldest character pushed back on this port.
    void putChar(CodePoint c) override;
    void flush() override;
    // Input side.
    CodePoint getChar() override;
    int lineNumber() override { return state_.lineNumber; }
    void unGetChar(CodePoint c) override { Transcoder::unGetChar(state_, c); }
    Transcoder* transcoder() override { return transcoder_; }

    BinaryInputOutputPort* binaryPort() const { return port_; }

private:
    BinaryInputOutputPort* port_;
    Transcoder* transcoder_;
    bool isClosed_;
    TranscoderReadState state_;
};

}  // namespace scheme

#endif  // SCHEME_IO_TRANSCODEDPORTS_H
