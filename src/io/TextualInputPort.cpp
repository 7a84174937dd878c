// The services every textual input port shares, built on the four
// operations a concrete port supplies (getChar, unGetChar, lineNumber,
// transcoder).
#include "io/Port.h"
#include "core/HeapObjects.h"

namespace scheme {

TextualInputPort::TextualInputPort() : error_(EmptyList), scanner_(nullptr), numberScanner_(nullptr) {}

CodePointString TextualInputPort::getString(int n)
{
    CodePointString out;
    for (int i = 0; i < n; i++) {
        const CodePoint c = getChar();
        if (c == -1) break;
        out.push_back(c);
    }
    return out;
}

CodePointString TextualInputPort::getStringAll()
{
    CodePointString out;
    for (CodePoint c = getChar(); c != -1; c = getChar()) out.push_back(c);
    return out;
}

CodePoint TextualInputPort::lookaheadChar()
{
    const CodePoint c = getChar();
    if (c != -1) unGetChar(c);
    return c;
}

// The line keeps every character up to the linefeed, U+0000 included.
Object TextualInputPort::getLine()
{
    CodePointString line;
    for (;;) {
        const CodePoint c = getChar();
        if (c == -1 && line.empty()) return EofObject;
        if (c == '\n' || c == -1) return makeStringFromCodePointString(line);
        line.push_back(c);
    }
}

Object TextualInputPort::getDatum(bool& errorOccured)
{
    bool flag = false;
    const Object datum = readDatum(this, &flag);
    errorOccured = flag;
    return datum;
}

Scanner* TextualInputPort::scanner()
{
    if (scanner_ == nullptr) scanner_ = makeScanner();
    return scanner_;
}

NumberScanner* TextualInputPort::numberScanner()
{
    if (numberScanner_ == nullptr) numberScanner_ = makeNumberScanner();
    return numberScanner_;
}

}  // namespace scheme
