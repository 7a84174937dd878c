// The compiler case table shared with the host bootstrap
// (tests/compiler/cases.scm): its builder, fixup and fasl rows run here
// against the native code builder, label fix-up and fasl writer and
// reader, so the Scheme and C++ versions are checked against the same
// expectations.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "compiler/CodeBuilder.h"
#include "compiler/FaslReader.h"
#include "compiler/FaslWriter.h"
#include "core/Collector.h"
#include "core/ByteVector.h"
#include "numeric/Number.h"
#include "compiler/LabelFixup.h"
#include "CompilerTestSupport.h"

namespace scheme {
namespace {

using namespace test;

// A reader for the table's small datum syntax: lists, #( vectors, strings,
// integers, #t, #f, symbols and ; comments.
class TableReader {
public:
    explicit TableReader(std::string text) : text_(std::move(text)), pos_(0) {}

    // Skips blanks and comments first, so trailing ones after the last row do not look like
    // another datum. Call it before each top-level read().
    bool atEnd()
    {
        skip();
        return pos_ >= text_.size();
    }

    // Picks the datum kind from its first characters and recurses through readSequence for nested
    // data. It relies on well-formed, balanced table text with a datum left to read.
    Object read()
    {
        skip();
        const char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            return readSequence();
        }
        if (c == '#' && text_[pos_ + 1] == '(') {
            pos_ += 2;
            return makeVectorFromList(readSequence());
        }
        if (c == '"') return readString();
        // The elements are first read as an ordinary list, because the bytevector needs its length
        // up front. Each element must be a fixnum and is narrowed to one byte.
        if (c == '#' && text_.compare(pos_, 5, "#vu8(") == 0) {
            pos_ += 5;
            Object bytes = readSequence();
            Object bv = makeByteVector(static_cast<size_t>(listLength(bytes)));
            size_t i = 0;
            for (Object p = bytes; p.isPair(); p = p.cdr()) bv.toByteVector()->u8Set(i++, static_cast<uint8_t>(p.car().toFixnum()));
            return bv;
        }
        // Takes exactly one byte after the prefix; the unsigned cast keeps bytes above 127 from
        // turning negative.
        if (c == '#' && text_[pos_ + 1] == '\\') {
            pos_ += 2;
            return Object::makeChar(static_cast<unsigned char>(text_[pos_++]));
        }
        // A token runs to the next blank or parenthesis, so a semicolon or quote inside it stays
        // part of it. What it denotes is decided afterwards, with symbol as the fallback.
        std::string token;
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) && text_[pos_] != '(' &&
               text_[pos_] != ')')
            token += text_[pos_++];
        if (token == "#t") return TrueValue;
        if (token == "#f") return FalseValue;
        if (isInteger(token)) {
            mpz_t z;
            // GMP does not accept a leading plus sign, so it is stepped over. Going through mpz
            // lets the table hold integers of any size.
            mpz_init_set_str(z, token[0] == '+' ? token.c_str() + 1 : token.c_str(), 10);
            Object n = makeIntegerFromMpz(z);
            mpz_clear(z);
            return n;
        }
        // Needs a dot and a leading digit or minus: -1.5 becomes a flonum, while the symbol ...
        // stays a symbol because it starts with a dot.
        if (token.find('.') != std::string::npos && token != "." &&
            (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-'))
            return makeFlonum(std::stod(token));
        return sym(token.c_str());
    }

private:
    // Accepts an optional sign followed by at least one digit. A lone - or + therefore returns
    // false and is read as a symbol, and so does an empty token.
    static bool isInteger(const std::string& t)
    {
        size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
        if (i == t.size()) return false;
        for (; i < t.size(); i++)
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        return true;
    }

    // A comment is consumed up to its newline, which the next turn of the loop then drops as a
    // blank. Comments on successive lines are handled the same way.
    void skip()
    {
        while (pos_ < text_.size()) {
            if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
                ++pos_;
            } else if (text_[pos_] == ';') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    // Reads up to the closing parenthesis, with the opening one already consumed. The list is
    // built back to front once all items are known, starting from whatever tail l holds.
    Object readSequence()
    {
        // The collector scans memory from gc_allocator, so items held only by this vector stay
        // alive while later ones are being read.
        std::vector<Object, gc_allocator<Object>> items;
        Object l = EmptyList;
        for (;;) {
            skip();
            if (text_[pos_] == ')') {
                ++pos_;
                break;
            }
            // Only a dot followed by a blank marks a tail; otherwise it begins a token. For (1 .
            // 2), items holds 1 and l becomes 2, so the loop below yields the pair of 1 and 2.
            if (text_[pos_] == '.' && std::isspace(static_cast<unsigned char>(text_[pos_ + 1]))) {
                ++pos_;
                l = read();  // the tail of a dotted list
                continue;
            }
            items.push_back(read());
        }
        for (size_t i = items.size(); i-- > 0;) l = cons(items[i], l);
        return l;
    }

    // Starts on the opening quote. A backslash makes the next character literal, which is how
    // quotes and backslashes get into a string; no escape is translated, so \n yields the letter
    // n.
    Object readString()
    {
        ++pos_;
        std::string s;
        while (text_[pos_] != '"') {
            if (text_[pos_] == '\\') ++pos_;
            s += text_[pos_++];
        }
        ++pos_;
        return str(s.c_str());
    }

    std::string text_;
    size_t pos_;
};

int opcodeNamed(const std::string& name)
{
    for (int i = 0; i < InstructionCount; i++)
        if (name == opName(i)) return i;
    return -1;
}

// Returns an empty string for anything but a symbol, so callers can compare names without testing
// the type first.
std::string symbolName(Object x) { return x.isSymbol() ? narrow(x.toSymbol()->name()) : ""; }

// Turns table inputs into objects: (label NAME) is one label per name, an
// instruction name is the instruction.
class Converter {
public:
    // Labels and instructions are recognised only when x itself is one; nothing is converted
    // inside a nested list. Everything else passes through unchanged.
    Object input(Object x)
    {
        if (x.isPair() && symbolName(x.car()) == "label") {
            const std::string name = symbolName(x.cdr().car());
            auto it = labels_.find(name);
            // Each later mention of a name must return the same object, so that a jump operand and
            // the marker at its target match.
            if (it != labels_.end()) return it->second;
            Object label = vec({fx(15), x.cdr().car(), FalseValue});
            labels_[name] = label;
            // Remembers the table's own (label NAME) form under the object's raw word, so output()
            // can print a surviving label as the row writes it.
            names_[label.raw()] = x;
            return label;
        }
        const int op = opcodeNamed(symbolName(x));
        return op >= 0 ? Object::makeInstruction(op) : x;
    }

    // Output words in the table's notation.
    Object output(Object w)
    {
        if (w.isInstruction()) return sym(opName(w.instructionOpcode()));
        auto it = names_.find(w.raw());
        return it != names_.end() ? it->second : w;
    }

    // Walks a reversed copy and conses onto the front, which restores the original order.
    Object outputList(Object l)
    {
        Object r = EmptyList;
        for (Object p = reverseList(l); p.isPair(); p = p.cdr()) r = cons(output(p.car()), r);
        return r;
    }

private:
    // Scanned storage: the maps may hold the only reference to an Object.
    std::map<std::string, Object, std::less<std::string>, gc_allocator<std::pair<const std::string, Object>>> labels_;
    std::map<word, Object, std::less<word>, gc_allocator<std::pair<const word, Object>>> names_;
};

// Counts from zero and does not check the length, so the list must have more than n elements.
Object nth(Object l, int n)
{
    for (int i = 0; i < n; i++) l = l.cdr();
    return l.car();
}

// Replays a row's operations on a fresh CodeBuilder: (insn1 CONSTANT 5) calls putInstruction1 with
// the CONSTANT instruction and the fixnum 5. The Converter is local, so equal label names in two
// rows stay separate labels. An unknown operation returns a message, which then shows up in the
// failed comparison.
std::string runBuilder(Object ops)
{
    Converter c;
    CodeBuilder cb;
    for (Object p = ops; p.isPair(); p = p.cdr()) {
        Object op = p.car();
        const std::string kind = symbolName(op.car());
        if (kind == "insn0") cb.putInstruction0(c.input(nth(op, 1)));
        else if (kind == "insn1") cb.putInstruction1(c.input(nth(op, 1)), c.input(nth(op, 2)));
        else if (kind == "insn2") cb.putInstruction2(c.input(nth(op, 1)), c.input(nth(op, 2)), c.input(nth(op, 3)));
        else if (kind == "extra") cb.putExtra(c.input(nth(op, 1)));
        else return "unknown operation " + kind;
    }
    return show(c.outputList(cb.emit()));
}

std::string runFixup(Object words)
{
    Converter c;
    Object in = EmptyList;
    for (Object p = reverseList(words); p.isPair(); p = p.cdr()) in = cons(c.input(p.car()), in);
    FixupError error;
    Object out = fixupLabels(makeVectorFromList(in), &error);
    // A failure is rendered as the list (error MESSAGE IRRITANTS), so a row can expect an error in
    // the same notation as ordinary output.
    if (error.failed()) return show(list({sym("error"), str(error.message), c.outputList(error.irritants)}));
    Object l = EmptyList;
    for (size_t i = out.toVector()->length(); i-- > 0;) l = cons(out.toVector()->ref(i), l);
    return show(c.outputList(l));
}

// (fasl DATUM BYTES): the bytes of DATUM's stream, and the datum read back.
std::string runFasl(Object datum)
{
    Object bv = faslWriteToByteVector(datum, nullptr);
    // The writer signals a datum it cannot write with #f. The plain word lets a row expect refusal
    // in place of a byte list.
    if (bv == FalseValue) return "refused";
    const ByteVector* b = bv.toByteVector();
    const char* error = nullptr;
    Object back = faslReadBytes(nullptr, b->data(), b->length(), &error);
    if (error) return std::string("read error: ") + error;
    // The round trip is compared by printed text. A mismatch replaces the byte list in the result,
    // so the row fails and shows what was read back.
    if (show(back) != show(datum)) return "read back as " + show(back);
    Object bytes = EmptyList;
    for (size_t i = b->length(); i-- > 0;) bytes = cons(fx(b->u8Ref(i)), bytes);
    return show(bytes);
}

TEST(SharedCases, BuilderAndFixupRows)
{
    std::string here = __FILE__;
    const std::string path = here.substr(0, here.rfind("/unit/")) + "/compiler/cases.scm";
    std::ifstream file(path);
    if (!file) GTEST_SKIP() << "no shared case table at " << path;
    std::stringstream text;
    text << file.rdbuf();
    TableReader reader(text.str());
    int rows = 0;
    int faslRows = 0;
    while (!reader.atEnd()) {
        Object row = reader.read();
        const std::string kind = symbolName(row.car());
        Object input = nth(row, 1);
        // Expected data goes through the same printer as the results, so spacing and line breaks
        // in the table do not matter.
        const std::string expected = show(nth(row, 2));
        if (kind == "builder") {
            EXPECT_EQ(runBuilder(input), expected) << show(row);
        } else if (kind == "fixup") {
            EXPECT_EQ(runFixup(input), expected) << show(row);
        } else if (kind == "fasl") {
            EXPECT_EQ(runFasl(input), expected) << show(row);
            ++faslRows;
        } else {
            // Rows of other kinds are passed over without being counted.
            continue;
        }
        ++rows;
    }
    // Guards against a table that opens but runs hardly any rows. At least 11 rows must have run,
    // at least 6 of them fasl rows, which count towards both totals.
    EXPECT_GT(rows, 10);
    EXPECT_GT(faslRows, 5);
}

}  // namespace
}  // namespace scheme
