/*
 * Turns a port's characters into datum tokens, one per call of next(). Each call shifts the unread
 * lookahead to index 0, skips blanks, comments and directives, then dispatches on the first
 * character to a scanner for runs, strings, characters or regexps. Those scanners look ahead with
 * peek(), which pulls characters from the port into the buffer, and consume nothing until finish()
 * moves the cursor. giveBack() must come last, since it returns the remaining lookahead to the
 * port and frees the shared buffer for the next read.
 */
#include "reader/DatumLexer.h"

#include <cstring>

#include "core/Collector.h"
#include "io/Port.h"
#include "reader/NumberSyntax.h"
#include "reader/Scanner.h"

namespace scheme {

// --- Character classes -----------------------------------------------------------

bool isWideSpace(CodePoint c)
{
    // Turns away -1, the end-of-input mark, together with ASCII, so callers can pass the result of
    // peek() unchecked.
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

inline bool isBlank(CodePoint c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }

inline bool isAsciiLetter(CodePoint c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(CodePoint c) { return c >= '0' && c <= '9'; }

inline bool isHexDigit(CodePoint c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int hexValue(CodePoint c)
{
    if (isDigit(c)) return c - '0';
    // Needs a c that passed isHexDigit(). Setting bit 0x20 folds capitals to small letters: 'B' is
    // 0x42, becomes 0x62 and gives 11.
    return (c | 0x20) - 'a' + 10;
}

inline bool isSpecialInitial(CodePoint c)
{
    switch (c) {
    case '!': case '$': case '%': case '&': case '*': case '/': case ':': case '<':
    case '=': case '>': case '?': case '^': case '_': case '~':
        return true;
    default:
        return false;
    }
}

// Code points from U+0080 up count, wide spaces included, so a run in scanRun() can hold
// characters that isDelimiter() also accepts. scanRun() sorts that out by trying shorter texts.
inline bool isInitial(CodePoint c) { return isAsciiLetter(c) || isSpecialInitial(c) || c >= 0x80; }

inline bool isSubsequent(CodePoint c)
{
    return isInitial(c) || isDigit(c) || c == '+' || c == '-' || c == '.' || c == '@';
}

// Characters a number text may hold.
inline bool isNumberChar(CodePoint c)
{
    return isAsciiLetter(c) || isDigit(c) || c == '+' || c == '-' || c == '.' || c == '/' || c == '@' || c == '#';
}

inline bool isDirectiveChar(CodePoint c)
{
    return isAsciiLetter(c) || isDigit(c) || c == '.' || c == '/' || c == '_';
}

inline bool isIntralineSpace(CodePoint c)
{
    // The line endings 0x0A, 0x0D, U+0085 and U+2028 are left out, so a line continuation in a
    // string takes in one line ending and stops before a second.
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

struct CharName {
    const char* name;
    int value;
};

// scanChar() compares these names exactly, case included, after it has taken a one-letter text as
// the letter itself. A new name therefore needs at least two characters: an ASCII letter, then
// ASCII letters or digits.
const CharName CharNames[] = {
    {"nul", 0},        {"alarm", 7},   {"backspace", 8}, {"tab", 9},     {"linefeed", 10}, {"newline", 10},
    {"vtab", 11},      {"page", 12},   {"return", 13},   {"esc", 27},    {"space", 32},    {"delete", 127},
};

}  // namespace

bool isDelimiter(CodePoint c)
{
    // The end of input (-1) counts, so a token may be the last thing in the port. The quote mark '
    // is not in the set: in a'b the run a has no delimiter behind it and becomes Invalid.
    switch (c) {
    case -1: case 0: case '"': case '#': case '(': case ')': case ';': case '[': case ']':
        return true;
    default:
        return isBlank(c) || isWideSpace(c);
    }
}

bool isScalarValue(int64_t v) { return v >= 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

// --- Buffer ---------------------------------------------------------------------------

DatumLexer::DatumLexer(TextualInputPort* port, Scanner* scanner) : port_(port), scanner_(scanner)
{
    // A scanner lends its buffer to one lexer at a time. A lexer created while inUse is set gets a
    // private buffer of 64 code points and leaves the flag alone in giveBack().
    ownsScannerBuffer_ = !scanner->inUse;
    if (ownsScannerBuffer_) {
        scanner->inUse = true;
        if (scanner->buffer == nullptr) {
            scanner->capacity = 64;
            scanner->buffer = static_cast<CodePoint*>(allocateAtomic(scanner->capacity * sizeof(CodePoint)));
        }
        buffer_ = scanner->buffer;
        capacity_ = scanner->capacity;
    } else {
        capacity_ = 64;
        buffer_ = static_cast<CodePoint*>(allocateAtomic(capacity_ * sizeof(CodePoint)));
    }
}

bool DatumLexer::ensure(size_t i)
{
    // Reads from the port until index i is filled. A full buffer doubles, 64 to 128 and so on, and
    // its storage moves, so code that calls peek() must hold indexes rather than pointers into the
    // buffer.
    while (limit_ <= i) {
        if (atEnd_) return false;
        if (limit_ == capacity_) {
            const size_t bigger = capacity_ * 2;
            CodePoint* grown = static_cast<CodePoint*>(allocateAtomic(bigger * sizeof(CodePoint)));
            std::memcpy(grown, buffer_, limit_ * sizeof(CodePoint));
            buffer_ = grown;
            capacity_ = bigger;
            // The scanner has to learn of the new storage, or the next read would start again with
            // the smaller old one.
            if (ownsScannerBuffer_) {
                scanner_->buffer = grown;
                scanner_->capacity = bigger;
            }
        }
        const CodePoint c = port_->getChar();
        // The end is remembered, so the port is not asked for more characters after it has
        // reported the end during this read.
        if (c == -1) {
            atEnd_ = true;
            return false;
        }
        buffer_[limit_++] = c;
    }
    return true;
}

inline CodePoint DatumLexer::peek(size_t i) { return (i < limit_ || ensure(i)) ? buffer_[i] : -1; }

// Moves the unconsumed characters to the front, so buffer indexes of the
// next token start at 0 and the buffer stays as small as the lookahead.
void DatumLexer::compact()
{
    if (cursor_ == limit_) {
        cursor_ = limit_ = 0;
    } else if (cursor_ > 0) {
        std::memmove(buffer_, buffer_ + cursor_, (limit_ - cursor_) * sizeof(CodePoint));
        limit_ -= cursor_;
        cursor_ = 0;
    }
    start_ = 0;
}

void DatumLexer::giveBack()
{
    for (size_t i = limit_; i > cursor_; --i) port_->unGetChar(buffer_[i - 1]);
    cursor_ = limit_ = start_ = 0;
    if (ownsScannerBuffer_) scanner_->inUse = false;
    // After one read the port counts as started, so a later "#!/" is not taken for an interpreter
    // line.
    scanner_->atPortStart = false;
}

Token DatumLexer::finish(Token t, size_t length)
{
    cursor_ = start_ + length;
    return t;
}

// --- Skipped text -------------------------------------------------------------------

void DatumLexer::skipLine()
{
    for (;;) {
        const CodePoint c = peek(cursor_);
        if (c == -1) return;
        ++cursor_;
        if (c == '\n') return;
        // Dropping the text once it is fully consumed keeps a long comment from growing the
        // buffer.
        if (cursor_ == limit_) compact();
    }
}

// After "#|": false when the input ends inside the comment.
bool DatumLexer::skipBlockComment()
{
    int depth = 1;
    while (depth > 0) {
        const CodePoint c = peek(cursor_);
        if (c == -1) return false;
        ++cursor_;
        // Both characters of a mark are consumed together, so the # of "|#" cannot also open a new
        // "#|". In "#| a #| b |# c |#" the depth goes 1, 2, 1, 0.
        if (c == '|' && peek(cursor_) == '#') {
            ++cursor_;
            --depth;
        } else if (c == '#' && peek(cursor_) == '|') {
            ++cursor_;
            ++depth;
        }
        if (cursor_ == limit_) compact();
    }
    return true;
}

// --- Tokens ---------------------------------------------------------------------------

Token DatumLexer::next()
{
    for (;;) {
        compact();
        // True just for the first pass of the first call. Even a skipped blank uses it up, so an
        // interpreter line must begin at the very first character of the read.
        const bool first = firstToken_;
        firstToken_ = false;
        const CodePoint c = peek(0);
        value_ = 0;
        textStart_ = 0;
        textLength_ = 0;
        switch (c) {
        case -1:
            return Token::End;
        case '(': case '[':
        case ')': case ']':
            value_ = c;  // the parser pairs each closing bracket with its opener
            return finish(c == '(' || c == '[' ? Token::Open : Token::Close, 1);
        case '\'':
            return finish(Token::Quote, 1);
        case '`':
            return finish(Token::Quasiquote, 1);
        case ',':
            return peek(1) == '@' ? finish(Token::UnquoteSplicing, 2) : finish(Token::Unquote, 1);
        case '"':
            return scanString();
        case ';':
            skipLine();
            continue;
        case '|':
            // || is the empty symbol, which has no other written form.
            if (peek(1) == '|' && isDelimiter(peek(2))) return finish(Token::Identifier, 2);
            return finish(Token::Invalid, 1);
        case 0:  // U+0000 in source text is an error, never an end of input
            return finish(Token::Invalid, 1);
        case '#':
            switch (peek(1)) {
            case '(':
                return finish(Token::VectorOpen, 2);
            case 'v':
                if (peek(2) == 'u' && peek(3) == '8' && peek(4) == '(') return finish(Token::BytevectorOpen, 5);
                return finish(Token::Invalid, 1);
            case '\'':
                return finish(Token::Syntax, 2);
            case '`':
                return finish(Token::Quasisyntax, 2);
            case ',':
                return peek(2) == '@' ? finish(Token::UnsyntaxSplicing, 3) : finish(Token::Unsyntax, 2);
            case ';':
                return finish(Token::DatumComment, 2);
            case '|':
                cursor_ = 2;
                if (!skipBlockComment()) {
                    // At the end of input cursor_ equals limit_, so this makes the text that error
                    // messages quote empty.
                    start_ = cursor_;  // the comment ran to the end of input
                    return Token::Invalid;
                }
                continue;
            case '!': {
                const CodePoint d = peek(2);
                if (first && scanner_->atPortStart && port_->lineNumber() == 1 && (d == '/' || d == ' ')) {
                    // A script's interpreter line.
                    cursor_ = 2;
                    skipLine();
                    continue;
                }
                // A directive is skipped like a comment: for "#!r6rs" i stops at 8. If i stays at
                // 2 there is no name, and the token is Invalid.
                size_t i = 2;
                while (isDirectiveChar(peek(i))) ++i;
                if (i == 2) return finish(Token::Invalid, 1);
                cursor_ = i;
                continue;
            }
            case 't': case 'T': case 'f': case 'F':
                // "#true" fails here, because r is no delimiter. For the value, bit 0x20 folds T
                // to t, which gives 1 for true and 0 for false.
                if (!isDelimiter(peek(2))) return finish(Token::Invalid, 1);
                value_ = (peek(1) | 0x20) == 't';
                return finish(Token::Boolean, 2);
            case '\\':
                return scanChar();
            case '/':
                return scanRegexp();
            case 'x': case 'X': case 'b': case 'B': case 'o': case 'O': case 'd': case 'D':
            case 'e': case 'E': case 'i': case 'I': {
                // The run starts with #, which is no wide space, so scanRun() leaves this flag
                // false.
                bool unused = false;
                return scanRun(&unused);
            }
            default:
                return finish(Token::Invalid, 1);
            }
        default:
            if (isBlank(c)) {
                cursor_ = 1;
                continue;
            }
            bool skipWideSpace = false;
            const Token t = scanRun(&skipWideSpace);
            if (skipWideSpace) {
                cursor_ = 1;
                continue;
            }
            return t;
        }
    }
}

// Identifiers, numbers and the dot: the run of characters that could belong
// to one of them, then the longest prefix of it that a delimiter follows
// and that is a number (preferred), an identifier or the dot.
Token DatumLexer::scanRun(bool* skipWideSpace)
{
    size_t i = 0;
    bool stoppedInEscape = false;
    // A # is gathered although it is a delimiter, since number prefixes such as #x#e need it. A
    // backslash that begins no valid escape ends the run and marks it as not delimited, yet
    // shorter texts in front of it are still tried below.
    for (;;) {
        const CodePoint c = peek(i);
        if (c == '\\') {
            // An inline hex escape \x<hex>+; naming a Unicode scalar value.
            if (peek(i + 1) != 'x' || !isHexDigit(peek(i + 2))) {
                stoppedInEscape = true;
                break;
            }
            size_t j = i + 2;
            int64_t v = 0;
            while (isHexDigit(peek(j))) {
                // Growth stops once v passes 0x10FFFF, so a long row of digits cannot overflow: v
                // is at most 0x10FFFFF, which isScalarValue() rejects.
                if (v <= 0x10FFFF) v = v * 16 + hexValue(peek(j));
                ++j;
            }
            if (peek(j) != ';' || !isScalarValue(v)) {
                stoppedInEscape = true;
                break;
            }
            i = j + 1;
        } else if (c == '#' || (c >= 0 && isSubsequent(c))) {
            ++i;
        } else {
            break;
        }
    }
    const size_t runLength = i;
    const bool runDelimited = !stoppedInEscape && isDelimiter(peek(runLength));
    const CodePoint first = peek(0);

    // Identifier prefixes that are valid: lengths 1..identMax for the
    // general form and "-" forms; fixed lengths for the other peculiar ones.
    size_t identMax = 0;
    if (first == '\\' || (first >= 0 && isInitial(first)) || first == '-') {
        identMax = runLength;
        for (size_t k = 0; k < runLength; ++k) {
            if (buffer_[k] == '#') {
                identMax = k;
                break;
            }
        }
    }
    // Besides "...", the pattern matcher's repetition markers ..1, ..2, ...
    // (two dots and a decimal count) read as symbols, as other systems do.
    auto isIdentifierLength = [&](size_t n) {
        if (n == 0) return false;
        if (first == '+' || first == '@') return n == 1;
        if (first == '.') {
            if (n < 3 || buffer_[1] != '.') return false;
            if (n == 3 && buffer_[2] == '.') return true;
            for (size_t k = 2; k < n; ++k) {
                if (!isDigit(buffer_[k])) return false;
            }
            return true;
        }
        return n <= identMax;
    };

    // Numbers hold ASCII only and "#" only in their prefixes.
    size_t numberMax = 0;
    if (first == '#' || first == '+' || first == '-' || first == '.' || isDigit(first)) {
        numberMax = runLength;
        for (size_t k = 0; k < runLength; ++k) {
            const CodePoint ch = buffer_[k];
            // A # may stand at index 0 and, after a leading #, at index 2. "#x#e1F" uses both
            // places, while "1#2" gets a numberMax of 1.
            if (!isNumberChar(ch) || (ch == '#' && !(k == 0 || (k == 2 && first == '#')))) {
                numberMax = k;
                break;
            }
        }
    }

    // Tests one candidate length. A failure leaves the cursor in place, so the callers below can
    // go on with a shorter text.
    auto accept = [&](size_t n) -> Token {
        if (n <= numberMax && parseNumberSyntax(buffer_, buffer_ + n, 10, &number_)) {
            textLength_ = n;
            return finish(Token::Number, n);
        }
        if (isIdentifierLength(n)) {
            textLength_ = n;
            return finish(Token::Identifier, n);
        }
        if (n == 1 && first == '.') return finish(Token::Dot, 1);
        return Token::Invalid;
    };

    if (runDelimited && runLength > 0) {
        const Token t = accept(runLength);
        if (t != Token::Invalid) return t;
    }
    // Shorter texts end in front of a delimiter inside the run: a wide space
    // (also an identifier character) or a number sign.
    for (size_t n = runLength; n-- > 1;) {
        const CodePoint ch = buffer_[n];
        if (ch != '#' && !isWideSpace(ch)) continue;
        const Token t = accept(n);
        if (t != Token::Invalid) return t;
    }
    // Reached when no text that starts with the wide space made a token, as with U+00A0 right
    // before ', which is no delimiter. next() then drops this one character and scans again.
    if (isWideSpace(first)) {
        *skipWideSpace = true;
        return Token::Invalid;
    }
    return finish(Token::Invalid, 1);
}

// "..." with the escapes \a \b \t \n \v \f \r \" \\, \x<hex>; and line
// continuations; the raw text between the quotes is the token's text.
Token DatumLexer::scanString()
{
    // Escapes are checked for form here but not decoded; the parser unescapes the raw text later.
    // Nothing is consumed before the closing quote is found, so a failure leaves what follows the
    // opening quote in the buffer to be given back.
    size_t i = 1;
    for (;;) {
        // A raw U+0000 is an ordinary character of the string; only the end
        // of input ends it early.
        const CodePoint c = peek(i);
        if (c == -1) return finish(Token::Invalid, 1);
        if (c == '"') break;
        if (c != '\\') {
            ++i;
            continue;
        }
        const CodePoint d = peek(i + 1);
        switch (d) {
        case 'a': case 'b': case 't': case 'n': case 'v': case 'f': case 'r': case '"': case '\\':
            i += 2;
            continue;
        case 'x': {
            size_t j = i + 2;
            int64_t v = 0;
            if (!isHexDigit(peek(j))) return finish(Token::Invalid, 1);
            while (isHexDigit(peek(j))) {
                if (v <= 0x10FFFF) v = v * 16 + hexValue(peek(j));
                ++j;
            }
            if (peek(j) != ';' || !isScalarValue(v)) return finish(Token::Invalid, 1);
            i = j + 1;
            continue;
        }
        default: {
            // A line continuation: intraline space, one line ending,
            // intraline space.
            size_t j = i + 1;
            while (isIntralineSpace(peek(j))) ++j;
            const CodePoint e = peek(j);
            if (e == '\n' || e == 0x85 || e == 0x2028) {
                ++j;
            } else if (e == '\r') {
                // A \r alone, \r\n and \r with U+0085 each count as one line ending. With the
                // backslash at 4, then a space, \r, \n and two spaces, j ends at 10.
                ++j;
                if (peek(j) == '\n' || peek(j) == 0x85) ++j;
            } else {
                return finish(Token::Invalid, 1);
            }
            while (isIntralineSpace(peek(j))) ++j;
            i = j;
            continue;
        }
        }
    }
    // The closing quote ends the string: what follows may start the next
    // datum directly.
    textStart_ = 1;
    // For "a\n" with a written escape, i stops at 4: the text is 3 raw characters long and 5 are
    // consumed.
    textLength_ = i - 1;
    return finish(Token::String, i + 1);
}

// #\c, #\<name>, #\x<hex>.
Token DatumLexer::scanChar()
{
    const CodePoint c = peek(2);
    if (c == -1 || c == 0) return finish(Token::Invalid, 1);
    // The character at index 2 is taken even if it is a delimiter, so "#\(" is the character "(".
    // Just an ASCII letter can begin a longer name, so "#\1a" is Invalid.
    size_t end = 3;
    if (isAsciiLetter(c))
        while (isAsciiLetter(peek(end)) || isDigit(peek(end))) ++end;
    if (!isDelimiter(peek(end))) return finish(Token::Invalid, 1);
    // Decided before names and hex values, so "#\x" is the letter x and not a hex form without
    // digits.
    if (end == 3) {
        value_ = c;
        return finish(Token::Char, 3);
    }
    const size_t n = end - 2;
    for (const CharName& name : CharNames) {
        if (std::strlen(name.name) != n) continue;
        size_t k = 0;
        while (k < n && buffer_[2 + k] == static_cast<unsigned char>(name.name[k])) ++k;
        if (k == n) {
            value_ = name.value;
            return finish(Token::Char, end);
        }
    }
    if (c == 'x') {
        int64_t v = 0;
        // For "#\x41" end is 5 and v goes 4, 65. "#\xyz" fails at y, the first character that is
        // no hex digit.
        for (size_t k = 3; k < end; ++k) {
            if (!isHexDigit(buffer_[k])) return finish(Token::Invalid, 1);
            if (v <= 0x10FFFF) v = v * 16 + hexValue(buffer_[k]);
        }
        if (!isScalarValue(v)) return finish(Token::Invalid, 1);
        value_ = static_cast<int>(v);
        return finish(Token::Char, end);
    }
    return finish(Token::Invalid, 1);
}

// #/pattern/ with backslashes kept.
Token DatumLexer::scanRegexp()
{
    size_t i = 2;
    for (;;) {
        const CodePoint c = peek(i);
        if (c == -1) return finish(Token::Invalid, 1);
        if (c == '/') break;
        if (c == '\\') {
            // The backslash and the character behind it are passed over as a pair, so "\/" does
            // not close the pattern. For "#/a\/b/" i stops at 6, which gives 4 raw characters of
            // text and 7 consumed.
            const CodePoint d = peek(i + 1);
            if (d == -1) return finish(Token::Invalid, 1);
            i += 2;
            continue;
        }
        ++i;
    }
    // Unlike a string, a regexp needs a delimiter behind its closing mark, so "#/a/i" is Invalid.
    if (!isDelimiter(peek(i + 1))) return finish(Token::Invalid, 1);
    textStart_ = 2;
    textLength_ = i - 2;
    return finish(Token::Regexp, i + 1);
}

// --- Scanner makers -----------------------------------------------------------------

Scanner* makeScanner() { return gcNew<Scanner>(); }
NumberScanner* makeNumberScanner() { return gcNew<NumberScanner>(); }

}  // namespace scheme
