// Printed forms (write and display) and format directives.
#include <gtest/gtest.h>

#include <gc/gc.h>

#include <cmath>
#include <string>

#include "builtins/data/Condition.h"
#include "builtins/data/EqHashTable.h"
#include "builtins/data/GenericHashTable.h"
#include "builtins/data/Record.h"
#include "builtins/data/Regexp.h"
#include "compiler/CodeBuilder.h"
#include "core/ByteVector.h"
#include "core/Callable.h"
#include "core/Closure.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/SymbolTable.h"
#include "io/Codec.h"
#include "io/MemoryPorts.h"
#include "io/PortMakers.h"
#include "io/Printer.h"
#include "io/Transcoder.h"
#include "numeric/Number.h"
#include "IoTestSupport.h"

namespace scheme {
namespace {

// Builds Scheme values by hand, prints each one through writeToText and displayToText, and
// compares the text with a literal. Most tests are tables of PrintCase rows walked by one loop,
// with the row's name attached to a failure. The helpers cons, fx and ch, and further down str,
// sym and list, build the values, while small stub classes stand in where a port or callable is
// needed. Format tests instead run a StringTextualOutputPort and read its text and its error state
// after the call. Each test builds its own values and ports, so the tests can run in any order.
Object cons(Object a, Object d)
{
    Pair* p = static_cast<Pair*>(GC_MALLOC(sizeof(Pair)));
    p->car = a;
    p->cdr = d;
    return Object::fromPointer(p);
}

Object fx(int64_t n) { return Object::makeFixnum(n); }
Object ch(CodePoint c) { return Object::makeChar(c); }

// One value with both of its expected texts. The texts are in the form iotest::ascii gives: ASCII
// stays as it is, controls included, and a code point beyond ASCII becomes its hex value in angle
// brackets, so 0xE9 appears as <e9>.
struct PrintCase {
    const char* name;
    Object obj;
    const char* written;
    const char* displayed;
};

TEST(PrinterTest, ImmediatesCharactersAndLists)
{
    // The two fixnum rows are -2^29 and 2^29 - 1, the limits of a 30-bit two's complement integer.
    // The list rows fix how a tail prints: a cdr that is a pair continues the list, the empty list
    // ends it, and anything else follows " . ", so 1, 2 and a final cdr of 3 give (1 2 . 3).
    const PrintCase cases[] = {
        {"empty list", EmptyList, "()", "()"},
        {"eof", EofObject, "#<eof>", "#<eof>"},
        {"unspecified", UnspecifiedValue, "#<unspecified>", "#<unspecified>"},
        {"unbound", UnboundMarker, "#<unbound variable>", "#<unbound variable>"},
        {"true", TrueValue, "#t", "#t"},
        {"false", FalseValue, "#f", "#f"},
        {"fill marker", FillMarker, "#<unknown datum>", "#<unknown datum>"},
        {"fixnum", fx(-536870912), "-536870912", "-536870912"},
        {"fixnum max", fx(536870911), "536870911", "536870911"},
        {"instruction", Object::makeInstruction(7), "[insn 7]", "[insn 7]"},
        {"compiler instruction", Object::makeCompilerInstruction(12), "[comp:12]", "[comp:12]"},
        {"space", ch(' '), "#\\space", " "},
        {"nul", ch(0), "#\\nul", ""},
        {"delete", ch(127), "#\\delete", "\x7f"},
        {"linefeed", ch(10), "#\\linefeed", "\n"},
        {"alarm", ch(7), "#\\alarm", "\a"},
        {"tab", ch(9), "#\\tab", "\t"},
        {"return", ch(13), "#\\return", "\r"},
        {"esc", ch(27), "#\\esc", "\x1b"},
        {"letter", ch('a'), "#\\a", "a"},
        {"non-ascii", ch(0xE9), "#\\<e9>", "<e9>"},
        // Controls and line separators are written so that read gives them back.
        {"C0 control", ch(1), "#\\x1", "\x01"},
        {"C1 control", ch(0x85), "#\\x85", "<85>"},
        {"line separator", ch(0x2028), "#\\x2028", "<2028>"},
        {"proper list", cons(fx(1), cons(fx(2), EmptyList)), "(1 2)", "(1 2)"},
        {"dotted", cons(fx(1), cons(fx(2), fx(3))), "(1 2 . 3)", "(1 2 . 3)"},
        {"pair", cons(ch('a'), ch('b')), "(#\\a . #\\b)", "(a . b)"},
        {"nested", cons(cons(fx(1), EmptyList), cons(EmptyList, EmptyList)), "((1) ())", "((1) ())"},
    };
    for (const PrintCase& c : cases) {
        EXPECT_EQ(iotest::ascii(writeToText(c.obj)), c.written) << c.name;
        // The displayed form of U+0000 is one NUL character, which a C string literal cannot
        // express: comparing with a const char* stops at the first NUL and would see an empty
        // text. Only the written form, #\nul, is compared for that row.
        if (c.obj != ch(0)) {
            EXPECT_EQ(iotest::ascii(displayToText(c.obj)), c.displayed) << c.name;
        }
    }
}

// A list nested a million deep in its car prints without native recursion.
TEST(PrinterTest, DeepNestingUsesNoNativeStack)
{
    constexpr int Depth = 1000000;
    Object x = EmptyList;
    // Each round puts the previous value in the car of a new one-element list, so the text grows
    // at both ends: () becomes (()), then ((())). The nesting is therefore in the car, where a
    // simple recursive printer would need one native frame per level.
    for (int i = 0; i < Depth; i++) x = cons(x, EmptyList);
    const CodePointString text = writeToText(x);
    // Each of the Depth pairs adds two parentheses to the two of the innermost empty list; a depth
    // of 1 would give (()), which is 2 * 1 + 2 = 4 characters. The check is an ASSERT because the
    // lines below index into the text.
    ASSERT_EQ(text.size(), static_cast<size_t>(2 * Depth + 2));
    EXPECT_EQ(text[0], '(');
    // There are Depth + 1 opening parentheses, at indexes 0 to Depth, so this is the last of them
    // and the next character must be the first closing one.
    EXPECT_EQ(text[Depth], '(');
    EXPECT_EQ(text[Depth + 1], ')');
    EXPECT_EQ(text[text.size() - 1], ')');
}

// Runs a single format call on a fresh port, so neither text nor error state carries over from
// another row. The text is returned even when the call fails, which lets callers check what was
// put out before the error. Pass hasError only where the outcome matters.
std::string formatted(const char* fmt, Object args, bool* hasError = nullptr)
{
    StringTextualOutputPort port;
    port.format(iotest::text(fmt), args);
    if (hasError) *hasError = port.hasError();
    return iotest::ascii(port.getString());
}

TEST(PrinterTest, FormatDirectives)
{
    // Characters are used as arguments because their two forms differ: ~a displays x as x, while
    // ~s writes y as #\y. A mix-up of the two directives would show at once.
    const Object args = cons(ch('x'), cons(ch('y'), EmptyList));
    // The error column is separate from the text because a failed call keeps its partial output.
    // With two arguments, "~a ~a ~a" puts out "x y ", including the space after the second
    // directive, and fails only on the third. An unknown directive such as ~x and a lone tilde at
    // the end are dropped without an error.
    struct Row {
        const char* fmt;
        const char* out;
        bool error;
    } rows[] = {
        {"~a and ~s", "x and #\\y", false},
        {"~A|~S", "x|#\\y", false},
        {"~d ~D", "x y", false},
        {"~~", "~", false},
        {"x~%y", "x\ny", false},
        {"a~xb", "ab", false},
        {"abc~", "abc", false},
        {"", "", false},
        {"~a", "x", false},  // the extra argument is ignored
        {"~a ~a ~a", "x y ", true},
    };
    for (const Row& r : rows) {
        bool error = false;
        EXPECT_EQ(formatted(r.fmt, args, &error), r.out) << r.fmt;
        EXPECT_EQ(error, r.error) << r.fmt;
    }
    // The argument here is a bare fixnum, so ~a has no first element to take: the call must put
    // out nothing and report an error.
    bool error = false;
    EXPECT_EQ(formatted("~a", fx(3), &error), "");  // arguments that are not a list
    EXPECT_TRUE(error);
}

TEST(PrinterTest, FormatErrorStateDescribesTheLatestCall)
{
    // Both calls must use the same port, since a new one would have no earlier error to clear. The
    // first call has one argument for two directives and fails after "1 "; the second succeeds and
    // must reset hasError.
    StringTextualOutputPort port;
    port.format(iotest::text("~a ~a"), cons(fx(1), EmptyList));
    EXPECT_TRUE(port.hasError());
    EXPECT_EQ(iotest::ascii(port.getString()), "1 ");
    EXPECT_TRUE(port.irritants().isPair());
    port.format(iotest::text("ok"), EmptyList);
    EXPECT_FALSE(port.hasError());
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

Object str(const char* s) { return makeStringFromCodePointString(iotest::text(s)); }
// Symbols are interned, so the same name gives the same object each time. The quote, quasiquote
// and unquote rows below rely on having the real symbols at the head of their lists.
Object sym(const char* s) { return internSymbol(iotest::text(s)); }
Object list(std::initializer_list<Object> xs)
{
    Object out = EmptyList;
    // Conses from the last element back to the first, so the result keeps the order of the braces:
    // for {1, 2}, 2 goes onto the empty list and then 1 onto (2). The iterator is decremented
    // before it is read because end() points past the last element. Empty braces give the empty
    // list.
    for (auto it = xs.end(); it != xs.begin();) out = cons(*--it, out);
    return out;
}

TEST(PrinterTest, HeapKinds)
{
    Object bv = makeByteVector(3);
    bv.toByteVector()->u8Set(0, 1);
    bv.toByteVector()->u8Set(1, 2);
    bv.toByteVector()->u8Set(2, 255);
    // Holds a string and a character, whose written and displayed forms differ. The expected text
    // is the same for both calls: elements of a vector are written even under display, whereas a
    // list passes display on to its elements, so ("x" #\y) displays as (x y).
    Object vec = makeVector(2);
    vec.toVector()->set(0, str("a"));
    vec.toVector()->set(1, ch('b'));
    // Backs both byte input port rows in the table. Their expected texts give only the kind of
    // port, so the byte's value does not matter.
    const uint8_t none[] = {0};
    // In a written symbol, a character that may not stand at its position becomes a hex escape: 1+
    // is written \x31;+ because a digit may not come first, while the plus after it may stay.
    // Quote forms are shortened only when exactly one datum follows, so (quote x y) stays in full.
    // The shortening also applies to a tail: the list a, unquote, b is a consed onto (unquote b)
    // and prints as (a . ,b).
    const PrintCase cases[] = {
        {"string escapes", str("a\"b\\c\n\t\a\b\v\r\f"), "\"a\\\"b\\\\c\\n\\t\\a\\b\\v\\r\\f\"", "a\"b\\c\n\t\a\b\v\r\f"},
        {"empty string", str(""), "\"\"", ""},
        {"string controls", makeStringFromCodePointString(iotest::text(iotest::Chars{1, 0x1f, 0x7f, 0x85, 0x2028, 0xe9})),
         "\"\\x1;\\x1f;\\x7f;\\x85;\\x2028;<e9>\"", "\x01\x1f\x7f<85><2028><e9>"},
        {"symbol", sym("abc"), "abc", "abc"},
        {"symbol digit first", sym("1+"), "\\x31;+", "1+"},
        {"symbol spaces", sym("a b"), "a\\x20;b", "a b"},
        {"symbol space first", sym(" x"), "\\x20;x", " x"},
        {"symbol delimiters", sym("a(b)"), "a\\x28;b\\x29;", "a(b)"},
        {"symbol hash and bar", sym("#a|b"), "\\x23;a\\x7c;b", "#a|b"},
        {"symbol quote chars", sym("a'b"), "a\\x27;b", "a'b"},
        {"peculiar plus", sym("+"), "+", "+"},
        {"peculiar minus", sym("-"), "-", "-"},
        {"peculiar dots", sym("..."), "...", "..."},
        {"peculiar arrow", sym("->x"), "->x", "->x"},
        {"plus letter", sym("+a"), "\\x2b;a", "+a"},
        {"dot first", sym(".a"), "\\x2e;a", ".a"},
        {"at first", sym("@a"), "\\x40;a", "@a"},
        {"special initials", sym("!$%&*/:<=>?^_~a1+-.@"), "!$%&*/:<=>?^_~a1+-.@", "!$%&*/:<=>?^_~a1+-.@"},
        {"empty symbol", sym(""), "||", ""},
        {"quote", list({sym("quote"), list({fx(1), fx(2)})}), "'(1 2)", "'(1 2)"},
        {"quasiquote", list({sym("quasiquote"), sym("x")}), "`x", "`x"},
        {"unquote", list({sym("unquote"), sym("x")}), ",x", ",x"},
        {"unquote-splicing", list({sym("unquote-splicing"), sym("x")}), ",@x", ",@x"},
        {"quote with two", list({sym("quote"), sym("x"), sym("y")}), "(quote x y)", "(quote x y)"},
        {"dotted unquote", list({sym("a"), sym("unquote"), sym("b")}), "(a . ,b)", "(a . ,b)"},
        {"list of strings", list({str("x"), ch('y')}), "(\"x\" #\\y)", "(x y)"},
        {"vector writes elements", vec, "#(\"a\" #\\b)", "#(\"a\" #\\b)"},
        {"empty vector", makeVector(0), "#()", "#()"},
        {"bytevector", bv, "#vu8(1 2 255)", "#vu8(1 2 255)"},
        {"empty bytevector", makeByteVector(0), "#vu8()", "#vu8()"},
        {"dotted vector tail", cons(fx(1), makeVector(0)), "(1 . #())", "(1 . #())"},
        {"box", makeBox(fx(1)), "#<box>", "#<box>"},
        {"eq hashtable", makeEqHashTable(), "#<eq-hash-table>", "#<eq-hash-table>"},
        {"eqv hashtable", makeEqvHashTable(nullptr), "#<unknown datum>", "#<unknown datum>"},
        {"generic hashtable", makeGenericHashTable(nullptr, FalseValue, FalseValue), "#<unknown datum>",
         "#<unknown datum>"},
        {"global cell", makeGlobalCell(fx(1)), "#<unknown datum>", "#<unknown datum>"},
        {"subr", makeSubr(nullptr), "<unknwon\\x20;subr>", "<unknwon\\x20;subr>"},
        {"codec", wrapCodec(new UTF8Codec()), "#<codec utf-8-codec>", "#<codec>"},
        {"utf16 codec", wrapCodec(new UTF16Codec()), "#<codec <utf-16-codec>>", "#<codec>"},
        {"transcoder", makeTranscoderFromCodec(new UTF8Codec()),
         "<transcoder codec=#<codec utf-8-codec>, eol-style=lf, error-handling-mode=replace>",
         "<transcoder codec=#<codec utf-8-codec>, eol-style=lf, error-handling-mode=replace>"},
        {"transcoder crlf raise", makeTranscoder(new Latin1Codec(), EolCrLf, RaiseErrorMode),
         "<transcoder codec=#<codec latin-1-codec>, eol-style=crlf, error-handling-mode=raise>",
         "<transcoder codec=#<codec latin-1-codec>, eol-style=crlf, error-handling-mode=raise>"},
        {"string input port", makeStringInputPort(iotest::text("x")), "<string-input-port>", "<string-input-port>"},
        {"string output port", makeStringOutputPort(), "<string-output-port>", "<string-output-port>"},
        {"byte input port", wrapBinaryInputPort(new ByteArrayBinaryInputPort(none, 1)), "<byte-array-input-port>",
         "<byte-array-input-port>"},
        {"byte output port", wrapBinaryOutputPort(new ByteArrayBinaryOutputPort()), "<bytevector-output-port>",
         "<bytevector-output-port>"},
        {"utf8 input port", makeUtf8InputPortFromBytes(none, 1),
         "<transcoded-textual-input-port <byte-array-input-port>>",
         "<transcoded-textual-input-port <byte-array-input-port>>"},
    };
    for (const PrintCase& c : cases) {
        EXPECT_EQ(iotest::ascii(writeToText(c.obj)), c.written) << c.name;
        EXPECT_EQ(iotest::ascii(displayToText(c.obj)), c.displayed) << c.name;
    }
    // U+0000 cannot stand in source text: it is written as an escape.
    EXPECT_EQ(iotest::ascii(writeToText(makeStringFromCodePointString(iotest::text(iotest::Chars{'a', 0, 'b'})))),
              "\"a\\x0;b\"");
}

TEST(PrinterTest, Numbers)
{
    // An imaginary part needs a sign between it and the real part, but a negative or infinite one
    // brings its own: 1 and -2 give 1-2i, and +inf.0 gives 1.0+inf.0i with a single plus. An exact
    // zero real part is left out, hence +1i. The bignum is -2^100, which fits no native integer,
    // so it is built from decimal text.
    const PrintCase cases[] = {
        {"flonum", makeFlonum(2.5), "2.5", "2.5"},
        {"integral flonum", makeFlonum(1.0), "1.0", "1.0"},
        {"negative zero", makeFlonum(-0.0), "-0.0", "-0.0"},
        {"shortest", makeFlonum(0.1), "0.1", "0.1"},
        {"large", makeFlonum(1e21), "1e21", "1e21"},
        {"plus infinity", makeFlonum(HUGE_VAL), "+inf.0", "+inf.0"},
        {"minus infinity", makeFlonum(-HUGE_VAL), "-inf.0", "-inf.0"},
        {"nan", makeFlonum(NAN), "+nan.0", "+nan.0"},
        {"bignum", makeIntegerFromDecimalText("-1267650600228229401496703205376"), "-1267650600228229401496703205376",
         "-1267650600228229401496703205376"},
        {"rational", makeRationalNumber(-1, 3), "-1/3", "-1/3"},
        {"complex", makeComplexNumber(fx(1), fx(2)), "1+2i", "1+2i"},
        {"complex negative imaginary", makeComplexNumber(fx(1), fx(-2)), "1-2i", "1-2i"},
        {"complex exact zero real", makeComplexNumber(fx(0), fx(1)), "+1i", "+1i"},
        {"complex infinite imaginary", makeComplexNumber(makeFlonum(1.0), makeFlonum(HUGE_VAL)), "1.0+inf.0i",
         "1.0+inf.0i"},
        {"list of numbers", list({makeFlonum(1.5), makeRationalNumber(1, 2)}), "(1.5 1/2)", "(1.5 1/2)"},
    };
    for (const PrintCase& c : cases) {
        EXPECT_EQ(iotest::ascii(writeToText(c.obj)), c.written) << c.name;
        EXPECT_EQ(iotest::ascii(displayToText(c.obj)), c.displayed) << c.name;
    }
}

TEST(PrinterTest, RecordsConditionsAndRegexps)
{
    // Makes a new record type on each call in which only the name varies; the other arguments are
    // false or an empty vector. The name goes through sym, so it prints by the rules for written
    // symbols, and "a b" comes out as a\x20;b even under display.
    auto rtd = [](const char* name) {
        return makeRecordTypeDescriptor(sym(name), FalseValue, FalseValue, FalseValue, FalseValue, makeVector(0));
    };
    // The record has no fields, hence the null array with a count of 0. The expected text still
    // has a space after the type name, where field values would follow.
    const Object point = makeRecord(rtd("point"), nullptr, 0);
    // The count given to makeCompoundCondition below must match the length of this array. Its
    // components are printed in array order, each as a complete record of its own.
    const Object conditions[] = {makeRecord(rtd("&who"), nullptr, 0), makeRecord(rtd("&message"), nullptr, 0)};
    const PrintCase cases[] = {
        {"record", point, "#<record point >", "#<record point >"},
        {"record with escaped type name", makeRecord(rtd("a b"), nullptr, 0), "#<record a\\x20;b >",
         "#<record a\\x20;b >"},
        {"compound condition", makeCompoundCondition(2, conditions),
         "#<compound-condition #<record &who > #<record &message > >",
         "#<compound-condition #<record &who > #<record &message > >"},
        {"rtd", rtd("t"), "#<record-type-descriptor>", "#<record-type-descriptor>"},
        {"rcd", makeRecordConstructorDescriptor(nullptr, rtd("t"), FalseValue, FalseValue),
         "#<record-constructor-descriptor>", "#<record-constructor-descriptor>"},
        {"regexp", makeRegexp(iotest::text("ab+c")), "#/ab+c/", "#/ab+c/"},
    };
    for (const PrintCase& c : cases) {
        EXPECT_EQ(iotest::ascii(writeToText(c.obj)), c.written) << c.name;
        EXPECT_EQ(iotest::ascii(displayToText(c.obj)), c.displayed) << c.name;
    }
}

class NullCallable : public Callable {
public:
    // Gives the class a body for call so that an object can be made and wrapped. The test only
    // prints it, and the expected text, callable, does not depend on this result.
    Object call(VM*, int, Object*) override { return UnspecifiedValue; }
};

// A bare binary input/output port to wrap as kinds 139 and 143.
class BareBinaryInputOutputPort : public BinaryInputOutputPort {
public:
    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    int close() override { return 0; }
    bool isClosed() override { return false; }
    bool setPosition(int64_t) override { return false; }
    // This text is what the printer test can observe of the class. It appears alone for the
    // wrapped binary port and again inside the text of the textual port built on top of it.
    CodePointString toString() override { return iotest::text("<bare>"); }
    bool hasInvalidHandle() override { return false; }
    int pseudoClose() override { return 0; }
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override { return CodePointString(); }
    // Reports end of input at once, as does lookaheadU8; the bulk reads below likewise deliver no
    // bytes.
    int getU8() override { return -1; }
    int lookaheadU8() override { return -1; }
    int64_t readBytes(uint8_t*, int64_t, bool&) override { return 0; }
    int64_t readSome(uint8_t**, bool&) override { return 0; }
    int64_t readAll(uint8_t**, bool&) override { return 0; }
    // The bytes are discarded, but this call and putBytes report them all as written.
    int putU8(uint8_t) override { return 1; }
    int64_t putBytes(const uint8_t*, int64_t n) override { return n; }
    int64_t putByteVector(ByteVector*, int64_t) override { return 0; }
    int64_t putByteVectorRange(ByteVector*, int64_t, int64_t) override { return 0; }
    void flush() override {}
};

TEST(PrinterTest, InputOutputPortsCallablesAndCodeBuilders)
{
    // Both port rows wrap this one object. The textual port's text contains the binary port's own,
    // so <bare> turns up nested in the second row.
    auto* binary = new BareBinaryInputOutputPort();
    const PrintCase cases[] = {
        {"binary input/output port", wrapBinaryInputOutputPort(binary), "<bare>", "<bare>"},
        {"textual input/output port", makeTranscodedTextualInputOutputPort(binary, makeUtf8Transcoder()),
         "<transcoded-textual-input/output-port <bare>>", "<transcoded-textual-input/output-port <bare>>"},
        {"callable", wrapCallable(new NullCallable()), "callable", "callable"},
    };
    for (const PrintCase& c : cases) {
        EXPECT_EQ(iotest::ascii(writeToText(c.obj)), c.written) << c.name;
        EXPECT_EQ(iotest::ascii(displayToText(c.obj)), c.displayed) << c.name;
    }
    const std::string builder = iotest::ascii(writeToText(makeCodeBuilder()));
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // exactly when the text begins with this prefix. The part between prefix and closing bracket
    // is not compared, as only the two ends are fixed here.
    EXPECT_EQ(builder.rfind("<code-builder ", 0), 0u) << builder;
    EXPECT_EQ(builder.back(), '>');
}

// Closures print their cell address reduced to a fixnum.
TEST(PrinterTest, ClosuresAndStacks)
{
    const Object closure = makeClosureObject(0);
    const std::string text = iotest::ascii(writeToText(closure));
    // This check and the next are ASSERTs because the number is cut out by fixed offsets, which
    // make sense only if both ends of the text are as expected.
    ASSERT_EQ(text.rfind("#<closure ", 0), 0u) << text;
    ASSERT_EQ(text.back(), '>');
    // The prefix is 10 characters long and the closing bracket adds one, so size - 11 characters
    // remain for the number. In "#<closure 42>", 13 characters long, substr(10, 2) gives 42. A
    // minus sign is accepted as well, since a fixnum may be negative.
    const long long n = std::stoll(text.substr(10, text.size() - 11));
    EXPECT_GE(n, Object::FixnumMin);
    EXPECT_LE(n, Object::FixnumMax);
    const Object words[] = {fx(1)};
    EXPECT_EQ(iotest::ascii(writeToText(makeSavedStack(words, 1))), "#<stack>");
}

TEST(PrinterTest, FormatToStringBuildsAString)
{
    const Object s = formatToString("~a and ~s", list({str("ab"), str("cd")}));
    ASSERT_TRUE(s.isString());
    EXPECT_EQ(iotest::ascii(s.toString()->data()), "ab and \"cd\"");
    // One argument is missing, yet a string still comes back, holding what was put out before the
    // second directive failed. The returned value does not show the error, which is why the checks
    // below turn to a port.
    const Object partial = formatToString("~a ~a", list({fx(1)}));
    EXPECT_EQ(iotest::ascii(partial.toString()->data()), "1 ");
    const Object d = formatToString("~D", list({fx(255)}));
    EXPECT_EQ(iotest::ascii(d.toString()->data()), "255");

    StringTextualOutputPort port;
    port.format(iotest::text("~a ~a"), list({fx(1)}));
    ASSERT_TRUE(port.errorMessage().isString());
    EXPECT_EQ(iotest::ascii(port.errorMessage().toString()->data()), "too few arguments for format string");
    // The irritants are a list holding the format string itself, not the arguments. Writing it
    // rather than displaying it puts quotes around the string.
    EXPECT_EQ(iotest::ascii(writeToText(port.irritants())), "(\"~a ~a\")");
}

TEST(PrinterTest, GetLineKeepsNulAndStopsAtLinefeed)
{
    // The braces are needed because a C string would end at the embedded NUL. The nine characters
    // make three lines: a NUL b, then c d and a carriage return, then an empty one. Only the
    // linefeed ends a line and is removed, so the carriage return stays in the second.
    StringTextualInputPort port(iotest::text({'a', 0, 'b', '\n', 'c', 'd', '\r', '\n', '\n'}));
    Object line = port.getLine();
    ASSERT_TRUE(line.isString());
    EXPECT_EQ(line.toString()->data(), iotest::text({'a', 0, 'b'}));
    EXPECT_EQ(iotest::ascii(port.getLine().toString()->data()), "cd\r");
    // An empty line must come back as a string of length 0, distinct from the end-of-file object
    // that the next call returns once the input is used up.
    EXPECT_EQ(port.getLine().toString()->length(), 0u);
    EXPECT_EQ(port.getLine(), EofObject);
}

}  // namespace
}  // namespace scheme
