// Transcoded textual ports.
#include "io/TranscodedPorts.h"

#include "io/FilePorts.h"
#include "io/QuietClose.h"

namespace scheme {

namespace {

// A finalised transcoded port closes the binary port it wraps only when that
// is a file port, so buffered output reaches its file; a custom port's close
// procedure is Scheme code, which a finaliser must never run, and memory
// ports hold nothing to release. So only a port over a file is finalised.
bool wrapsFile(BinaryPort* port) { return port->getFile() != nullptr; }

// Called only by the destructors below. The false result of a failed close is dropped, since a
// destructor has nobody to report it to.
void closeFromDestructor(BinaryPort* port)
{
    if (wrapsFile(port)) closeWithoutEscape(port);
}

// head brings its own opening bracket and trailing space, so the inner port's printed form ends up
// nested inside the outer brackets.
CodePointString bracketName(const char* head, Port* inner)
{
    CodePointString s = ioTextFromAscii(head);
    s.append(inner->toString());
    s.push_back('>');
    return s;
}

}  // namespace

// Input ------------------------------------------------------------------

TranscodedTextualInputPort::TranscodedTextualInputPort(BinaryInputPort* port, Transcoder* transcoder)
    : port_(port), transcoder_(transcoder), asciiBuffered_(nullptr), isClosed_(false)
{
    if (wrapsFile(port_)) registerFinalizer();
    // The cast gives null for any other kind of binary port, and quickChar then leaves the work to
    // the transcoder.
    if (transcoder_->bytesAreAscii()) asciiBuffered_ = dynamic_cast<BufferedFileBinaryInputPort*>(port_);
}

// Answers -2 when there is no quick answer, distinct from the -1 that getChar uses for end of
// input; the caller then has to use getChar.
CodePoint TranscodedTextualInputPort::quickChar(bool peek)
{
    if (isClosed_) return -2;
    // Pushed-back characters must come out before any buffered byte, and the first read must pass
    // through the transcoder, so the direct path is taken only when neither is pending.
    if (asciiBuffered_ == nullptr || !state_.buffer.empty() || state_.isBeginning) {
        return transcoder_->quickChar(port_, state_, peek);
    }
    // As Transcoder::quickChar for a byte in the buffer.
    const int b = asciiBuffered_->BufferedFileBinaryInputPort::takeBufferedU8(true);
    // The byte was only peeked at, so giving up here loses nothing. 0x41 goes on and is returned
    // as A; 0xC3 is not ASCII, a carriage return needs end-of-line folding, and a negative value
    // means no byte was ready. All three stay with the full path.
    if (b < 0 || b >= 0x80 || b == '\r') return -2;
    if (!peek) {
        // Now the byte is really taken. Lines are counted only on this branch, or a linefeed
        // peeked at and then read would count twice.
        asciiBuffered_->BufferedFileBinaryInputPort::takeBufferedU8(false);
        if (b == '\n') state_.lineNumber++;
    }
    return b;
}

TranscodedTextualInputPort::~TranscodedTextualInputPort()
{
    isClosed_ = true;
    closeFromDestructor(port_);
}

int TranscodedTextualInputPort::close()
{
    // Marked closed before the inner close, so this port already counts as closed if that call
    // escapes with a port error.
    isClosed_ = true;
    port_->close();
    return 0;
}

CodePointString TranscodedTextualInputPort::toString()
{
    return bracketName("<transcoded-textual-input-port ", port_);
}

// state_ carries the push-back and line number from one call to the next, so all reads on this
// port must pass the same one.
CodePoint TranscodedTextualInputPort::getChar() { return transcoder_->getChar(port_, state_); }

// Output -----------------------------------------------------------------

TranscodedTextualOutputPort::TranscodedTextualOutputPort(BinaryOutputPort* port, Transcoder* transcoder)
    : port_(port), transcoder_(transcoder), isClosed_(false)
{
    if (wrapsFile(port_)) registerFinalizer();
}

TranscodedTextualOutputPort::~TranscodedTextualOutputPort()
{
    isClosed_ = true;
    closeFromDestructor(port_);
}

int TranscodedTextualOutputPort::close()
{
    isClosed_ = true;
    port_->close();
    return 0;
}

CodePointString TranscodedTextualOutputPort::toString()
{
    return bracketName("<transcoded-textual-output-port ", port_);
}

int TranscodedTextualOutputPort::bufferMode() { return port_->bufferMode(); }

void TranscodedTextualOutputPort::putChar(CodePoint c)
{
    // A false result means the quick path did not take the character, so it is written once, by
    // one path or the other.
    if (!transcoder_->quickPutChar(port_, c)) transcoder_->putChar(port_, c);
}

// This class holds no characters itself; whatever is waiting sits in the binary port.
void TranscodedTextualOutputPort::flush() { port_->flush(); }

// Input/output -----------------------------------------------------------

TranscodedTextualInputOutputPort::TranscodedTextualInputOutputPort(BinaryInputOutputPort* port, Transcoder* transcoder)
    : port_(port), transcoder_(transcoder), isClosed_(false)
{
    if (wrapsFile(port_)) registerFinalizer();
}

TranscodedTextualInputOutputPort::~TranscodedTextualInputOutputPort()
{
    isClosed_ = true;
    // The cast selects the input side of the same object, so the whole port is closed by one call.
    closeFromDestructor(static_cast<BinaryInputPort*>(port_));
}

int TranscodedTextualInputOutputPort::close()
{
    isClosed_ = true;
    static_cast<BinaryInputPort*>(port_)->close();
    return 0;
}

CodePointString TranscodedTextualInputOutputPort::toString()
{
    return bracketName("<transcoded-textual-input/output-port ", static_cast<BinaryInputPort*>(port_));
}

int TranscodedTextualInputOutputPort::bufferMode() { return port_->bufferMode(); }

// state_ goes along so that a write can drop pushed-back input. The quick path of the output-only
// port takes no state and could not do that, so it is not used here.
void TranscodedTextualInputOutputPort::putChar(CodePoint c) { transcoder_->putChar(port_, c, &state_); }

void TranscodedTextualInputOutputPort::flush() { port_->flush(); }

// Reads the same state_ that putChar changes, so a write between two reads can affect what the
// second returns.
CodePoint TranscodedTextualInputOutputPort::getChar() { return transcoder_->getChar(port_, state_); }

}  // namespace scheme
