// The datum parser: builds one datum from the lexer's tokens.
//
// An explicit stack of open constructs (lists, vectors, bytevectors,
// abbreviations, datum comments) replaces recursion, so nesting is bounded
// by memory, not by the native stack. The stack lives in collector memory
// because its frames hold the data built so far; nothing here has a
// destructor that matters, since a port error may long-jump out of getChar.
#include <cstring>

#include "builtins/data/ByteVectorHelpers.h"
#include "builtins/data/Regexp.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/SymbolTable.h"
#include "io/Port.h"
#include "io/Printer.h"
#include "reader/DatumLexer.h"
#include "reader/Reader.h"
#include "reader/Scanner.h"
#include "reader/Unescape.h"

namespace scheme {

namespace {

enum class FrameKind { List, Vector, Bytevector, Abbreviation, DatumComment };

// One open construct. Lists are built forwards (head and last pair);
// `dot` is 0 before a dot, 1 right after it, 2 once the tail is read.
// `closer` is the bracket that must end it: "]" after "[", else ")".
struct Frame {
    FrameKind kind;
    Object head;
    Object last;
    Object symbol;  // abbreviations
    int dot;
    CodePoint closer;
};

class DatumParser {
public:
    DatumParser(TextualInputPort* port, Scanner* scanner) : port_(port), lexer_(port, scanner) {}

    // 0 accepted (datum in result), 1 syntax error (message stored).
    int parse(Object* result);
    void finish() { lexer_.giveBack(); }
    NumberStatus numberFailure() const { return numberFailure_; }

private:
    void push(FrameKind kind, Object symbol = FalseValue, CodePoint closer = ')');
    Frame& top() { return frames_[depth_ - 1]; }
    // Hands a finished datum to the construct it belongs to; true when it
    // completes the top-level datum.
    bool deliver(Object datum, Object* result);
    bool append(Frame& f, Object datum);
    Object sourceInfo();
    int fail(const char* message);
    Object atom(Token t, bool* ok);

    TextualInputPort* port_;
    DatumLexer lexer_;
    Frame* frames_ = nullptr;
    size_t depth_ = 0;
    size_t capacity_ = 0;
    Object portName_ = FalseValue;
    Object pendingMessage_ = FalseValue;  // a number's message, prefixed to the datum's
    NumberStatus numberFailure_ = NumberStatus::Ok;
};

void DatumParser::push(FrameKind kind, Object symbol, CodePoint closer)
{
    if (depth_ == capacity_) {
        const size_t bigger = capacity_ ? capacity_ * 2 : 16;
        Frame* grown = static_cast<Frame*>(allocateScanned(bigger * sizeof(Frame)));
        if (depth_) std::memcpy(static_cast<void*>(grown), frames_, depth_ * sizeof(Frame));
        frames_ = grown;
        capacity_ = bigger;
    }
    frames_[depth_++] = Frame{kind, EmptyList, EmptyList, symbol, 0, closer};
}

Object DatumParser::sourceInfo()
{
    if (portName_ == FalseValue) portName_ = makeStringFromCodePointString(port_->sourceName());
    return makeList2(portName_, Object::makeFixnum(port_->lineNumber()));
}

// "<message> near [<text>] at <name>:<line>. ", after a number's own
// message when one was stored during this read.
int DatumParser::fail(const char* message)
{
    const Object near = makeStringFromCodePointString(CodePointString(lexer_.nearText(), lexer_.nearLength()));
    const Object name = makeStringFromCodePointString(port_->sourceName());
    const Object line = Object::makeFixnum(port_->lineNumber());
    const Object text = makeStringFromCString(message);
    Object formatted;
    if (pendingMessage_ == FalseValue) {
        formatted = formatToString("~a near [~a] at ~a:~d. ", makeList4(text, near, name, line));
    } else {
        formatted = formatToString("~a: ~a near [~a] at ~a:~d. ",
                                   cons(pendingMessage_, makeList4(text, near, name, line)));
    }
    port_->setError(formatted);
    return 1;
}

// Most identifiers are symbols met before: look them up in a scratch copy
// and make a string only for a new name or one with escapes.
Object identifier(const CodePoint* text, size_t n)
{
    CodePoint scratch[64];
    if (n < 64) {
        size_t i = 0;
        for (; i < n && text[i] != '\\'; ++i) scratch[i] = text[i];
        if (i == n) {
            scratch[n] = 0;
            const Object found = lookupSymbol(scratch);
            if (found != FalseValue) return found;
        }
    }
    return internSymbol(unescapeSymbol(text, n));
}

bool DatumParser::append(Frame& f, Object datum)
{
    if (f.dot == 1) {
        f.last.toPair()->cdr = datum;
        f.dot = 2;
        return true;
    }
    if (f.dot == 2) return false;  // a second datum after the dot
    // A list's first pair has room for its source information.
    const Object pair = f.head == EmptyList && f.kind == FrameKind::List ? makePairWithSourceInfo(datum, EmptyList, FalseValue)
                                                                         : cons(datum, EmptyList);
    if (f.head == EmptyList) f.head = pair;
    else f.last.toPair()->cdr = pair;
    f.last = pair;
    return true;
}

Object DatumParser::atom(Token t, bool* ok)
{
    *ok = true;
    switch (t) {
    case Token::Boolean:
        return makeBoolean(lexer_.value() != 0);
    case Token::Char:
        return Object::makeChar(lexer_.value());
    case Token::String:
        return makeStringFromCodePointString(unescapeString(lexer_.text(), lexer_.textLength()));
    case Token::Identifier:
        return identifier(lexer_.text(), lexer_.textLength());
    case Token::Regexp:
        return makeRegexp(CodePointString(lexer_.text(), lexer_.textLength()));
    case Token::Number: {
        Object value;
        const NumberStatus status = evaluateNumber(lexer_.numberSyntax(), &value);
        if (status == NumberStatus::Ok) return value;
        // The number's own message first; the datum's follows it.
        numberFailure_ = status;
        const char* why = status == NumberStatus::DivisionByZero ? "division by zero"
                          : status == NumberStatus::TooLarge     ? "exact number too large"
                                                                 : "syntax error";
        fail(why);
        pendingMessage_ = port_->error();
        fail("invalid binary number sequence");
        *ok = false;
        return UnspecifiedValue;
    }
    default:
        *ok = false;
        return UnspecifiedValue;
    }
}

bool DatumParser::deliver(Object datum, Object* result)
{
    while (depth_ > 0) {
        Frame& f = top();
        switch (f.kind) {
        case FrameKind::DatumComment:
            --depth_;  // the datum is dropped; reading goes on
            return false;
        case FrameKind::Abbreviation:
            datum = makeList2(f.symbol, datum);
            --depth_;
            continue;
        default:
            if (!append(f, datum)) {
                fail("syntax error");
                return true;  // the caller sees the error through *result
            }
            return false;
        }
    }
    *result = datum;
    return true;
}

int DatumParser::parse(Object* result)
{
    *result = UnspecifiedValue;
    for (;;) {
        const Token t = lexer_.next();
        switch (t) {
        case Token::End:
            if (depth_ > 0) return fail("syntax error");
            *result = EofObject;
            return 0;
        case Token::Invalid:
            return fail("syntax error");
        case Token::Open:
            push(FrameKind::List, FalseValue, lexer_.value() == '[' ? ']' : ')');
            continue;
        case Token::VectorOpen:
            push(FrameKind::Vector);
            continue;
        case Token::BytevectorOpen:
            push(FrameKind::Bytevector);
            continue;
        case Token::DatumComment:
            push(FrameKind::DatumComment);
            continue;
        case Token::Quote: push(FrameKind::Abbreviation, QuoteSymbol); continue;
        case Token::Quasiquote: push(FrameKind::Abbreviation, QuasiquoteSymbol); continue;
        case Token::Unquote: push(FrameKind::Abbreviation, UnquoteSymbol); continue;
        case Token::UnquoteSplicing: push(FrameKind::Abbreviation, UnquoteSplicingSymbol); continue;
        case Token::Syntax: push(FrameKind::Abbreviation, SyntaxSymbol); continue;
        case Token::Quasisyntax: push(FrameKind::Abbreviation, QuasisyntaxSymbol); continue;
        case Token::Unsyntax: push(FrameKind::Abbreviation, UnsyntaxSymbol); continue;
        case Token::UnsyntaxSplicing: push(FrameKind::Abbreviation, UnsyntaxSplicingSymbol); continue;
        case Token::Dot: {
            if (depth_ == 0) return fail("syntax error");
            Frame& f = top();
            if (f.kind != FrameKind::List || f.dot != 0 || f.head == EmptyList) return fail("syntax error");
            f.dot = 1;
            continue;
        }
        case Token::Close: {
            if (depth_ == 0) return fail("syntax error");
            Frame& f = top();
            // (a] and [a) are not lists: each bracket closes its own kind.
            if (f.kind != FrameKind::Abbreviation && f.kind != FrameKind::DatumComment && lexer_.value() != f.closer) {
                return fail("syntax error");
            }
            Object datum;
            if (f.kind == FrameKind::List) {
                if (f.dot == 1) return fail("syntax error");
                datum = f.head;
                if (f.dot == 0 && datum.isPair()) setPairSourceInfo(datum, sourceInfo());
            } else if (f.kind == FrameKind::Vector) {
                datum = makeVectorFromList(f.head);
            } else if (f.kind == FrameKind::Bytevector) {
                datum = u8ListToByteVector(f.head);
                if (datum == EmptyList) return fail("malformed bytevector literal #vu8(...)");
            } else {
                return fail("syntax error");  // ")" where an abbreviated or skipped datum belongs
            }
            --depth_;
            if (deliver(datum, result)) return *result == UnspecifiedValue ? 1 : 0;
            continue;
        }
        default: {
            bool ok = false;
            const Object datum = atom(t, &ok);
            if (!ok) return 1;
            if (deliver(datum, result)) return *result == UnspecifiedValue ? 1 : 0;
            continue;
        }
        }
    }
}

}  // namespace

Object readDatum(TextualInputPort* port, bool* errorOccured)
{
    NumberStatus unused;
    return readDatum(port, errorOccured, &unused);
}

Object readDatum(TextualInputPort* port, bool* errorOccured, NumberStatus* numberFailure)
{
    DatumParser parser(port, port->scanner());
    Object result;
    const int status = parser.parse(&result);
    parser.finish();
    *numberFailure = parser.numberFailure();
    if (status != 0) {
        *errorOccured = true;
        return UnspecifiedValue;
    }
    return result;
}

Object readNumberFromString(const CodePointString& text, bool* errorOccured)
{
    if (text.empty()) return EofObject;
    Object value;
    if (parseNumber(text.data(), text.data() + text.size(), 10, &value) != NumberStatus::Ok) {
        *errorOccured = true;
        return UnspecifiedValue;
    }
    return value;
}

Object stringToNumberOrFalse(const CodePointString& text, int radix, NumberStatus* status)
{
    Object value;
    const NumberStatus s = parseNumber(text.data(), text.data() + text.size(), radix, &value);
    if (status) *status = s;
    return s == NumberStatus::Ok ? value : FalseValue;
}

}  // namespace scheme
