// The printer: TextualOutputPort::write and TextualOutputPort::display.
//
// Printing never recurses on the native stack: nested data is walked with
// an explicit work stack in collector memory, so a list nested a million
// deep in its car prints like a long list does. Cyclic data prints with
// datum labels (#0=(a . #0#)): a first walk, in printing order, finds the
// pairs and vectors that a path leads back to, and only those are labelled,
// so data without cycles prints exactly as before.
//
// write and display differ only for strings, characters and symbols (raw
// under display) and codecs; vector elements are always written. All text
// goes through the port's virtual putChar, one character at a time; number
// texts are formatted into per-call buffers, since a custom port's putChar
// may run Scheme code that prints again.
#include <gc/gc_allocator.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "io/Codec.h"
#include "io/Port.h"
#include "io/PrinterHooks.h"
#include "io/Transcoder.h"
#include "numeric/Number.h"

namespace scheme {

namespace {

enum class Step : uint8_t {
    Object,      // print obj
    ListRest,    // obj is what follows a printed list element
    VectorRest,  // print elements index.. of the vector obj
    Text,        // put the literal text
};

struct Work {
    Step step;
    bool isWrite;
    uint32_t index;
    Object obj;
    const char* text;
};

using WorkStack = std::vector<Work, gc_allocator<Work>>;

// The pairs and vectors of a datum that cycles lead back to, each with its
// label number once printed (-1 before).
class CycleLabels {
public:
    // Walks obj depth first, car before cdr and vector elements in order,
    // as the printer prints: an edge back to an object still being walked
    // marks that object.
    void find(Object root)
    {
        if (!isContainer(root) || isFlat(root)) return;
        enum : uint8_t { Walking = 1, Done = 2 };
        struct Visit {
            Object obj;
            bool leaving;
        };
        std::vector<Visit, gc_allocator<Visit>> stack{Visit{root, false}};
        while (!stack.empty()) {
            const Visit v = stack.back();
            stack.pop_back();
            if (v.leaving) {
                state_[v.obj.raw()] = Done;
                continue;
            }
            auto it = state_.find(v.obj.raw());
            if (it != state_.end()) {
                if (it->second == Walking) labels_.emplace(v.obj.raw(), -1);
                continue;
            }
            state_.emplace(v.obj.raw(), Walking);
            stack.push_back(Visit{v.obj, true});
            if (v.obj.isPair()) {
                if (isContainer(v.obj.cdr())) stack.push_back(Visit{v.obj.cdr(), false});
                if (isContainer(v.obj.car())) stack.push_back(Visit{v.obj.car(), false});
            } else {
                Vector* vec = v.obj.toVector();
                for (size_t i = vec->length(); i > 0; i--) {
                    if (isContainer(vec->ref(i - 1))) stack.push_back(Visit{vec->ref(i - 1), false});
                }
            }
        }
        state_.clear();
    }
    bool empty() const { return labels_.empty(); }
    bool isLabelled(Object obj) const { return !labels_.empty() && labels_.count(obj.raw()) != 0; }
    // -1 when obj is not yet printed; assign() gives it the next number.
    int64_t number(Object obj) const { return labels_.at(obj.raw()); }
    int64_t assign(Object obj) { return labels_[obj.raw()] = next_++; }

private:
    static bool isContainer(Object o) { return o.isPair() || o.isVector(); }
    // A proper list or a vector of atoms cannot be cyclic: the common case
    // needs no tables.
    static bool isFlat(Object o)
    {
        if (o.isVector()) {
            Vector* v = o.toVector();
            for (size_t i = 0; i < v->length(); i++) {
                if (isContainer(v->ref(i))) return false;
            }
            return true;
        }
        if (!o.isList()) return false;
        for (Object p = o; p.isPair(); p = p.cdr()) {
            if (isContainer(p.car())) return false;
        }
        return true;
    }
    using Map = std::unordered_map<word, int64_t, std::hash<word>, std::equal_to<word>,
                                   gc_allocator<std::pair<const word, int64_t>>>;
    using StateMap = std::unordered_map<word, uint8_t, std::hash<word>, std::equal_to<word>,
                                        gc_allocator<std::pair<const word, uint8_t>>>;
    Map labels_;
    StateMap state_;
    int64_t next_ = 0;
};

const char* characterName(CodePoint c)
{
    switch (c) {
    case 0: return "nul";
    case 7: return "alarm";
    case 8: return "backspace";
    case 9: return "tab";
    case 10: return "linefeed";
    case 11: return "vtab";
    case 12: return "page";
    case 13: return "return";
    case 27: return "esc";
    case 32: return "space";
    case 127: return "delete";
    default: return nullptr;
    }
}

const char* stringEscape(CodePoint c)
{
    switch (c) {
    case 7: return "\\a";
    case 8: return "\\b";
    case 9: return "\\t";
    case 10: return "\\n";
    case 11: return "\\v";
    case 12: return "\\f";
    case 13: return "\\r";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

// Characters that would not read back as themselves if written as they
// are: the C0 and C1 controls (U+0000 cannot stand in source text at all)
// and the line separators a textual port folds into a linefeed. They are
// written as hex escapes.
bool needsHexEscape(CodePoint c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool isAsciiLetter(CodePoint c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(CodePoint c) { return c >= '0' && c <= '9'; }
bool isSpecialInitial(CodePoint c)
{
    switch (c) {
    case '!': case '$': case '%': case '&': case '*': case '/': case ':':
    case '<': case '=': case '>': case '?': case '^': case '_': case '~':
        return true;
    default:
        return false;
    }
}
// Non-ASCII characters are taken as constituents except the C1 controls and
// the Unicode spaces and line separators.
bool isOtherConstituent(CodePoint c)
{
    if (c < 0xA1) return false;
    if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
        c == 0x3000 || c == 0xFEFF)
        return false;
    return c <= 0x10FFFF;
}
bool isInitial(CodePoint c) { return isAsciiLetter(c) || isSpecialInitial(c) || isOtherConstituent(c); }
bool isSubsequent(CodePoint c) { return isInitial(c) || isDigit(c) || c == '+' || c == '-' || c == '.' || c == '@'; }

// An address reduced to the 30 signed bits of a fixnum, as such a fixnum
// would print.
int64_t addressAsFixnum(word address) { return static_cast<int64_t>(address << 34) >> 34; }

// By length: a name may hold U+0000, which ends no name.
bool nameEquals(const CodePoint* name, size_t n, const char* s)
{
    size_t i = 0;
    for (; s[i] != 0; i++)
        if (i == n || name[i] != static_cast<CodePoint>(static_cast<unsigned char>(s[i]))) return false;
    return i == n;
}

// The peculiar identifiers + - ... and ->subsequent*.
bool isPeculiarIdentifier(const CodePoint* name, size_t n)
{
    if (nameEquals(name, n, "+") || nameEquals(name, n, "-") || nameEquals(name, n, "...")) return true;
    if (n >= 2 && name[0] == '-' && name[1] == '>') {
        for (size_t i = 2; i < n; i++)
            if (!isSubsequent(name[i])) return false;
        return true;
    }
    return false;
}

class Printer {
public:
    explicit Printer(TextualOutputPort* port) : port_(port) {}

    // The first object is printed directly: an atom needs no work stack, and
    // the stack's storage is only allocated by the first push.
    void print(Object obj, bool isWrite)
    {
        labels_.find(obj);
        printObject(obj, isWrite);
        while (!stack_.empty()) {
            const Work w = stack_.back();
            stack_.pop_back();
            switch (w.step) {
            case Step::Object: printObject(w.obj, w.isWrite); break;
            case Step::ListRest: listRest(w.obj, w.isWrite, w.index == 0); break;
            case Step::VectorRest: vectorRest(w.obj, w.index, w.isWrite); break;
            case Step::Text: port_->putString(w.text); break;
            }
        }
    }

private:
    void push(Step step, Object obj, bool isWrite, uint32_t index = 0) { stack_.push_back(Work{step, isWrite, index, obj, nullptr}); }
    void pushText(const char* text) { stack_.push_back(Work{Step::Text, false, 0, Object(), text}); }
    void put(const char* s) { port_->putString(s); }

    void printObject(Object obj, bool isWrite);
    void printPair(Object pair, bool isWrite);
    void listRest(Object x, bool isWrite, bool first);
    void vectorRest(Object v, uint32_t index, bool isWrite);
    void printHeapObject(Object obj, bool isWrite);
    void printNumber(Object obj);
    void printSymbol(const CodePoint* name, size_t n, bool isWrite);
    void printString(const CodePointString& s, bool isWrite);
    void printChar(CodePoint c, bool isWrite);
    // For a labelled container: "#n#" when already printed (true: done), else
    // "#n=" before it is printed (false).
    bool printLabel(Object obj);

    TextualOutputPort* port_;
    WorkStack stack_;
    CycleLabels labels_;
};

bool Printer::printLabel(Object obj)
{
    if (!labels_.isLabelled(obj)) return false;
    char buf[32];
    const int64_t n = labels_.number(obj);
    if (n >= 0) {
        std::snprintf(buf, sizeof buf, "#%" PRId64 "#", n);
        put(buf);
        return true;
    }
    std::snprintf(buf, sizeof buf, "#%" PRId64 "=", labels_.assign(obj));
    put(buf);
    return false;
}

void Printer::printObject(Object obj, bool isWrite)
{
    char buf[64];
    if (obj.isFixnum()) {
        // Digits from the end, without printf: numbers are most of what
        // programs print.
        const int64_t n = obj.toFixnum();
        uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
        char* p = buf + sizeof buf;
        *--p = '\0';
        do {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (n < 0) *--p = '-';
        put(p);
    } else if (obj.isChar()) {
        printChar(obj.toChar(), isWrite);
    } else if (obj.isImmediate()) {
        if (obj == EmptyList) put("()");
        else if (obj == EofObject) put("#<eof>");
        else if (obj == UnspecifiedValue) put("#<unspecified>");
        else if (obj == UnboundMarker) put("#<unbound variable>");
        else if (obj == TrueValue) put("#t");
        else if (obj == FalseValue) put("#f");
        else put("#<unknown datum>");
    } else if (obj.isInstruction()) {
        std::snprintf(buf, sizeof buf, "[insn %d]", static_cast<int>(obj.instructionOpcode()));
        put(buf);
    } else if (obj.isCompilerInstruction()) {
        std::snprintf(buf, sizeof buf, "[comp:%d]", static_cast<int>(obj.instructionOpcode()));
        put(buf);
    } else if (obj.isPair()) {
        printPair(obj, isWrite);
    } else if (obj.isHeapObject()) {
        printHeapObject(obj, isWrite);
    } else {
        put("#<unknown datum>");
    }
}

void Printer::printPair(Object pair, bool isWrite)
{
    if (printLabel(pair)) return;
    const Object head = pair.car();
    const Object rest = pair.cdr();
    if (head.isSymbol() && rest.isPair() && rest.cdr() == EmptyList) {
        const char* prefix = quotePrefix(head);
        if (prefix != nullptr) {
            put(prefix);
            push(Step::Object, rest.car(), isWrite);
            return;
        }
    }
    port_->putChar('(');
    push(Step::ListRest, pair, isWrite, 0);
}

// x is the part of the list still to print, starting with an element: the
// pair the list begins with, or the tail after the space that followed an
// element. (a unquote b) is printed as (a . ,b).
void Printer::listRest(Object x, bool isWrite, bool first)
{
    // A labelled pair in the middle of a list must be printed as a datum of
    // its own, after a dot, so its label has somewhere to stand.
    if (!x.isPair() || (!first && labels_.isLabelled(x))) {
        put(". ");
        pushText(")");
        push(Step::Object, x, isWrite);
        return;
    }
    const Object rest = x.cdr();
    if (isUnquote(x.car()) && rest.isPair() && rest.cdr() == EmptyList) {
        put(". ,");
        pushText(")");
        push(Step::Object, rest.car(), isWrite);
        return;
    }
    if (rest == EmptyList) {
        pushText(")");
    } else {
        push(Step::ListRest, rest, isWrite, 1);
        pushText(" ");
    }
    push(Step::Object, x.car(), isWrite);
}

void Printer::vectorRest(Object v, uint32_t index, bool isWrite)
{
    const uint32_t n = static_cast<uint32_t>(v.toVector()->length());
    if (index >= n) {
        port_->putChar(')');
        return;
    }
    if (index + 1 < n) {
        push(Step::VectorRest, v, isWrite, index + 1);
        pushText(" ");
    } else {
        pushText(")");
    }
    push(Step::Object, v.toVector()->ref(index), true);
}

void Printer::printChar(CodePoint c, bool isWrite)
{
    if (!isWrite) {
        port_->putChar(c);
        return;
    }
    put("#\\");
    const char* name = characterName(c);
    if (name != nullptr) {
        put(name);
    } else if (needsHexEscape(c)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "x%x", static_cast<unsigned>(c));
        put(buf);
    } else {
        port_->putChar(c);
    }
}

void Printer::printString(const CodePointString& s, bool isWrite)
{
    if (!isWrite) {
        port_->putString(s);
        return;
    }
    port_->putChar('"');
    const size_t n = s.size();
    char buf[16];
    for (size_t i = 0; i < n; i++) {
        const CodePoint c = s[i];
        const char* escape = stringEscape(c);
        if (escape != nullptr) {
            put(escape);
        } else if (needsHexEscape(c)) {
            std::snprintf(buf, sizeof buf, "\\x%x;", static_cast<unsigned>(c));
            put(buf);
        } else {
            port_->putChar(c);
        }
    }
    port_->putChar('"');
}

// A written symbol reads back as the same symbol: a character that could not
// stand where it stands is written as \x<hex>; (the empty name as ||).
void Printer::printSymbol(const CodePoint* name, size_t n, bool isWrite)
{
    if (!isWrite) {
        for (size_t i = 0; i < n; i++) port_->putChar(name[i]);
        return;
    }
    if (n == 0) {
        put("||");
        return;
    }
    const bool isPeculiar = isPeculiarIdentifier(name, n);
    char buf[32];
    for (size_t i = 0; i < n; i++) {
        const CodePoint c = name[i];
        const bool isPlain = isPeculiar || (i == 0 ? isInitial(c) : isSubsequent(c));
        // A code point that no escape can name (a surrogate or beyond
        // U+10FFFF) is written as it is: that is how the reader took it in.
        if (isPlain || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            port_->putChar(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%x;", static_cast<unsigned>(c));
            put(buf);
        }
    }
}

// A complex number whose real part is an exact zero prints without it (+1i).
void Printer::printNumber(Object obj)
{
    if (obj.isComplexNumber() && obj.toComplexNumber()->real == Object::makeFixnum(0)) {
        const CodePointString imag = numberText(obj.toComplexNumber()->imag);
        if (imag.empty() || (imag[0] != '+' && imag[0] != '-')) port_->putChar('+');
        port_->putString(imag);
        port_->putChar('i');
        return;
    }
    port_->putString(numberText(obj));
}

void Printer::printHeapObject(Object obj, bool isWrite)
{
    switch (static_cast<HeapKind>(obj.heapHeader() >> 2)) {
    case HeapKind::String:
        printString(obj.toString()->data(), isWrite);
        return;
    case HeapKind::Symbol:
        printSymbol(obj.toSymbol()->name(), obj.toSymbol()->length(), isWrite);
        return;
    case HeapKind::Vector:
        if (printLabel(obj)) return;
        put("#(");
        push(Step::VectorRest, obj, isWrite, 0);
        return;
    case HeapKind::ByteVector: {
        put("#vu8(");
        const size_t n = obj.toByteVector()->length();
        const uint8_t* data = obj.toByteVector()->data();
        char buf[8];
        for (size_t i = 0; i < n; i++) {
            std::snprintf(buf, sizeof buf, i == 0 ? "%u" : " %u", static_cast<unsigned>(data[i]));
            put(buf);
        }
        port_->putChar(')');
        return;
    }
    case HeapKind::Flonum:
    case HeapKind::Bignum:
    case HeapKind::RationalNumber:
    case HeapKind::ComplexNumber:
        printNumber(obj);
        return;
    case HeapKind::TextualInputPort:
        port_->putString(obj.toTextualInputPort()->toString());
        return;
    case HeapKind::TextualOutputPort:
        port_->putString(obj.toTextualOutputPort()->toString());
        return;
    case HeapKind::BinaryInputPort:
        port_->putString(obj.toBinaryInputPort()->toString());
        return;
    case HeapKind::BinaryOutputPort:
        port_->putString(obj.toBinaryOutputPort()->toString());
        return;
    case HeapKind::BinaryInputOutputPort:
        port_->putString(static_cast<BinaryInputPort*>(obj.toBinaryInputOutputPort())->toString());
        return;
    case HeapKind::TextualInputOutputPort:
        port_->putString(static_cast<TextualInputPort*>(obj.toTextualInputOutputPort())->toString());
        return;
    case HeapKind::Codec:
        if (isWrite) {
            put("#<codec ");
            port_->putString(obj.toCodec()->getCodecName());
            port_->putChar('>');
        } else {
            put("#<codec>");
        }
        return;
    case HeapKind::Transcoder: {
        Transcoder* t = obj.toTranscoder();
        put("<transcoder codec=#<codec ");
        port_->putString(t->codec()->getCodecName());
        put(">, eol-style=");
        pushText(">");
        push(Step::Object, t->errorHandlingModeSymbol(), true);
        pushText(", error-handling-mode=");
        push(Step::Object, t->eolStyleSymbol(), true);
        return;
    }
    case HeapKind::SavedStack: put("#<stack>"); return;
    case HeapKind::EqHashTable: put("#<eq-hash-table>"); return;
    case HeapKind::Box: put("#<box>"); return;
    case HeapKind::RegMatch: put("#<reg-match>"); return;
    case HeapKind::RecordTypeDescriptor: put("#<record-type-descriptor>"); return;
    case HeapKind::RecordConstructorDescriptor: put("#<record-constructor-descriptor>"); return;
    case HeapKind::Callable: put("callable"); return;
    case HeapKind::Closure: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "#<closure %" PRId64 ">", addressAsFixnum(obj.raw()));
        put(buf);
        return;
    }
    case HeapKind::CodeBuilder: {
        char buf[64];
        const word address = reinterpret_cast<word>(obj.heapPayload());
        if (isWrite) std::snprintf(buf, sizeof buf, "<code-builder %" PRId64 ">", addressAsFixnum(address));
        else std::snprintf(buf, sizeof buf, "<code-builder %" PRId32 ">", static_cast<int32_t>(address));
        put(buf);
        return;
    }
    case HeapKind::Subr:
        push(Step::Object, subrName(obj), true);
        return;
    case HeapKind::Regexp:
        put("#/");
        port_->putString(regexpPattern(obj));
        port_->putChar('/');
        return;
    case HeapKind::Record:
        put("#<record ");
        pushText(" >");
        push(Step::Object, recordTypeName(obj), true);
        return;
    case HeapKind::CompoundCondition: {
        // Each component followed by one space, in order: pushed last first.
        put("#<compound-condition ");
        pushText(">");
        std::vector<Object, gc_allocator<Object>> items;
        for (Object x = compoundConditionComponents(obj); x.isPair(); x = x.cdr()) items.push_back(x.car());
        for (size_t i = items.size(); i-- > 0;) {
            pushText(" ");
            push(Step::Object, items[i], true);
        }
        return;
    }
    case HeapKind::Socket:
        port_->putString(socketText(obj));
        return;
    default:
        put("#<unknown datum>");
        return;
    }
}

}  // namespace

void TextualOutputPort::write(Object obj, bool inList)
{
    Printer printer(this);
    printer.print(obj, true);
}

void TextualOutputPort::display(Object obj, bool inList)
{
    Printer printer(this);
    printer.print(obj, false);
}

// A single pair in list syntax as far as its cdr chain goes; the printer
// itself does not use it.
void TextualOutputPort::writePair(Object pair, bool inList)
{
    if (!pair.isPair()) {
        write(pair);
        return;
    }
    if (!inList && pair.cdr().isPair() && pair.car().isSymbol()) {
        const char* prefix = quotePrefix(pair.car());
        if (prefix != nullptr) {
            putString(prefix);
            write(pair.cdr().car());
            return;
        }
    }
    if (!inList) putChar('(');
    Object x = pair;
    for (;;) {
        write(x.car());
        x = x.cdr();
        if (!x.isPair()) break;
        putChar(' ');
    }
    if (x != EmptyList) {
        putString(" . ");
        write(x);
    }
    if (!inList) putChar(')');
}

}  // namespace scheme
