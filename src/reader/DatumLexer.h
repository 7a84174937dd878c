// DatumLexer: splits the characters of a port into datum tokens.
//
// Hand-written and direct-coded: each token start dispatches on its first
// character. Tokens that end at a delimiter (identifiers, numbers, the dot,
// booleans, characters, regexps) take the longest text that a delimiter
// follows; the delimiter is looked at but not consumed. A string ends at its
// closing quote, whatever follows. On a tie a
// number wins over an identifier. Text that no rule accepts is the Invalid
// token, one character long. "||" alone is the empty symbol, the one
// symbol without another written form.
//
// Characters come from the port one at a time, only when a decision needs
// them; lookahead stays in the buffer and is given back by giveBack().
// Token texts point into the buffer and are valid until the next call of
// next(): the parser uses each token before asking for the next.
#ifndef SCHEME_READER_DATUMLEXER_H
#define SCHEME_READER_DATUMLEXER_H

#include <cstddef>

#include "core/Object.h"
#include "reader/NumberSyntax.h"

namespace scheme {

class TextualInputPort;
class Scanner;

enum class Token {
    Invalid = 0,
    Identifier = 258,
    Boolean = 259,
    String = 260,
    Char = 261,
    Regexp = 263,
    Number = 264,
    Open = 269,
    Close = 270,
    End = 271,
    VectorOpen = 272,
    BytevectorOpen = 273,
    Dot = 274,
    DatumComment = 275,
    Quasiquote = 276,
    Quote = 277,
    UnquoteSplicing = 278,
    Unquote = 279,
    Syntax = 280,
    Quasisyntax = 281,
    UnsyntaxSplicing = 282,
    Unsyntax = 283,
};

class DatumLexer {
public:
    DatumLexer(TextualInputPort* port, Scanner* scanner);

    Token next();
    // Gives the buffered characters not consumed back to the port, last
    // first, and releases the buffer. Called once at the end of a read.
    void giveBack();

    // Values of the last token: Boolean/Char value, the bracket character
    // of Open and Close; the raw text of
    // Identifier, String (between the quotes), Regexp (between the slashes)
    // and Number tokens.
    int value() const { return value_; }
    const CodePoint* text() const { return buffer_ + textStart_; }
    size_t textLength() const { return textLength_; }
    // What error messages quote: from the token's start to the last
    // character taken from the port.
    const CodePoint* nearText() const { return buffer_ + start_; }
    size_t nearLength() const { return limit_ - start_; }
    // The parts of the last Number token, as the lexer recognised them.
    const NumberSyntax& numberSyntax() const { return number_; }

private:
    CodePoint peek(size_t i);  // buffer index; -1 at the end of input
    bool ensure(size_t i);
    void compact();
    Token finish(Token t, size_t length);
    Token scanRun(bool* skipWideSpace);
    Token scanString();
    Token scanChar();
    Token scanRegexp();
    bool skipBlockComment();
    void skipLine();

    TextualInputPort* port_;
    Scanner* scanner_;
    CodePoint* buffer_;
    size_t capacity_;
    size_t start_ = 0;   // token start
    size_t cursor_ = 0;  // behind the last consumed character
    size_t limit_ = 0;   // behind the last buffered character
    bool atEnd_ = false;  // the port reported the end during this read
    bool ownsScannerBuffer_;
    bool firstToken_ = true;
    int value_ = 0;
    size_t textStart_ = 0;
    size_t textLength_ = 0;
    NumberSyntax number_;
};

// Character classes of the datum syntax, shared with the parser.
bool isDelimiter(CodePoint c);
bool isWideSpace(CodePoint c);
bool isScalarValue(int64_t v);

}  // namespace scheme

#endif  // SCHEME_READER_DATUMLEXER_H
