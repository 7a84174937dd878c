// The datum reader over string ports: tokens and their boundaries, escapes,
// datum comments, literals, source information, error messages, and what is
// given back to the port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "builtins/data/Regexp.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "io/MemoryPorts.h"
#include "io/PortMakers.h"
#include "reader/Reader.h"

namespace scheme {
namespace {

using namespace readertest;

TextualInputPort* portOver(const CodePointString& s) { return makeStringInputPort(s).toTextualInputPort(); }
// Takes UTF-8 text up to its terminating NUL. Sources that contain U+0000 are therefore passed as
// code points with a length, through the overload above.
TextualInputPort* portOver(const char* s) { return portOver(text(s)); }

// Every datum of the text, written, then "#<eof>" or "ERROR <message>".
std::string readAll(TextualInputPort* port)
{
    std::string out;
    // The limit keeps the test finite if the reader stops making progress. The result then lacks
    // its closing "#<eof>", so the comparison fails instead of hanging.
    for (int i = 0; i < 100; ++i) {
        // A new flag for each read, so that every datum is judged by its own outcome.
        bool error = false;
        const Object d = readDatum(port, &error);
        // The separator goes in before the outcome is looked at, so an error or eof after a datum
        // is set off as well: ")" after "a" gives "a | ERROR ...".
        if (!out.empty()) out += " | ";
        // The error flag is tested before the value, since the value of a failed read is not a
        // datum. The message comes from the port, where the reader leaves it.
        if (error) return out + "ERROR " + utf8(port->error().toString()->data());
        if (d == EofObject) return out + "#<eof>";
        out += show(d);
    }
    return out;
}
std::string readAll(const char* s) { return readAll(portOver(s)); }

struct ReadCase {
    const char* source;
    const char* expected;
};

void runTable(const ReadCase* cases, size_t n)
{
    // Every case gets a port of its own, so a failed read cannot affect the next row. The source
    // is printed to identify the row.
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(readAll(cases[i].source), cases[i].expected) << cases[i].source;
}

TEST(DatumReader, TokensAndBoundaries)
{
    // A list must close with the kind of bracket that opened it, and the message names the closer
    // that did not fit. Tokens are cut by what follows: "#x10#t" is two data, while "a'b" is an
    // error because a quote does not end a symbol. "#true" fails at the first character that
    // cannot follow #t, hence [#tr]. In "#!fold-case" the directive ends before the hyphen, so
    // "-case" is left as a symbol. A symbol such as "-1a" is accepted but written with its first
    // character escaped, so that it does not look like a number.
    const ReadCase cases[] = {
        {"(a b)", "(a b) | #<eof>"},
        {"(a]", "ERROR syntax error near []] at <string-input-port>:1. "},
        {"[a b)", "ERROR syntax error near [)] at <string-input-port>:1. "},
        {"(a . b]", "ERROR syntax error near []] at <string-input-port>:1. "},
        {"#(1 2]", "ERROR syntax error near []] at <string-input-port>:1. "},
        {"#vu8(1]", "ERROR syntax error near []] at <string-input-port>:1. "},
        {"([a) b]", "ERROR syntax error near [)] at <string-input-port>:1. "},
        {"'(a]", "ERROR syntax error near []] at <string-input-port>:1. "},
        {"[a b c]", "(a b c) | #<eof>"},
        {"[a (b) [c . d] #(e)] (#;[x] y)", "(a (b) (c . d) #(e)) | (y) | #<eof>"},
        {"  \t\n abc  ", "abc | #<eof>"},
        {"abc\"x\"", "abc | \"x\" | #<eof>"},
        {"a(b)", "a | (b) | #<eof>"},
        {"-1a -1 +5 - -> ...", "\\x2d;1a | -1 | 5 | - | -> | ... | #<eof>"},
        {"+ @ a.b", "+ | \\x40; | a.b | #<eof>"},
        {"+a", "ERROR syntax error near [+a] at <string-input-port>:1. "},
        {"....", "ERROR syntax error near [....] at <string-input-port>:1. "},
        {"..", "ERROR syntax error near [..] at <string-input-port>:1. "},
        {"(x ..2) ..10", "(x \\x2e;.2) | \\x2e;.10 | #<eof>"},
        {"..2a", "ERROR syntax error near [..2a] at <string-input-port>:1. "},
        {"1a", "ERROR syntax error near [1a] at <string-input-port>:1. "},
        {"a'b", "ERROR syntax error near [a'] at <string-input-port>:1. "},
        {"inf.0 +inf.0 -nan.0", "inf.0 | +inf.0 | +nan.0 | #<eof>"},
        {"1e3 #x1F #e1.5 #i#x10 1/2 +i 1@0 +inf.0i", "1000.0 | 31 | 3/2 | 16.0 | 1/2 | +1i | 1 | +inf.0i | #<eof>"},
        {"#x1.5", "ERROR syntax error near [#x1.5] at <string-input-port>:1. "},
        {"#x10#t", "16 | #t | #<eof>"},
        {"abc#t", "abc | #t | #<eof>"},
        {"#t #F #t(1)", "#t | #f | #t | (1) | #<eof>"},
        {"#true", "ERROR syntax error near [#tr] at <string-input-port>:1. "},
        {"#t1", "ERROR syntax error near [#t1] at <string-input-port>:1. "},
        {"#!fold-case", "\\x2d;case | #<eof>"},
        {"#!r6rs (a)", "(a) | #<eof>"},
        {"#!", "ERROR syntax error near [#!] at <string-input-port>:1. "},
        {"#|a #|b|# c|#x", "x | #<eof>"},
        {"#| open", "ERROR syntax error near [] at <string-input-port>:1. "},
        {"; comment\nx ; more", "x | #<eof>"},
        {"|a|", "ERROR syntax error near [|a] at <string-input-port>:1. "},
        {"|| (||) ||x", "|| | (||) | ERROR syntax error near [||x] at <string-input-port>:1. "},
        {"#q", "ERROR syntax error near [#q] at <string-input-port>:1. "},
        {"x\xe3\x80\x80" "b ", "x\\x3000;b | #<eof>"},
        {"x\xe3\x80\x80,y", "x | ,y | #<eof>"},
        {"\xe3\x80\x80 a", "\\x3000; | a | #<eof>"},
        {"#t\xe3\x80\x80 ", "#t | \\x3000; | #<eof>"}, {"#t\xe3\x80\x80", "#t | \\x3000; | #<eof>"},
        {"\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80x | #<eof>"},
        {"; \xf0\x9f\x98\x80\nq", "q | #<eof>"},
    };
    // The division gives the number of rows only because `cases` is still an array here; inside
    // runTable it is a pointer, so the count has to be passed.
    runTable(cases, sizeof cases / sizeof cases[0]);
}

TEST(DatumReader, Abbreviations)
{
    // The reader expands every prefix to a two-element list. The writer shortens the quote,
    // quasiquote and unquote forms again but not the syntax ones, so those appear in full, such as
    // (syntax x). A prefix needs a datum after it: at the end of the text the message names
    // nothing, and in a list it names the closer.
    const ReadCase cases[] = {
        {"'x", "'x | #<eof>"},
        {"`(a ,b ,@c)", "`(a ,b ,@c) | #<eof>"},
        {"#'x #`y #,z #,@w", "(syntax x) | (quasisyntax y) | (unsyntax z) | (unsyntax-splicing w) | #<eof>"},
        {"''a", "''a | #<eof>"},
        {"'", "ERROR syntax error near [] at <string-input-port>:1. "},
        {"(')", "ERROR syntax error near [)] at <string-input-port>:1. "},
    };
    runTable(cases, sizeof cases / sizeof cases[0]);
}

TEST(DatumReader, CharactersAndStrings)
{
    // Hex escapes must name a Unicode scalar value: d800 is a surrogate and 110000 is past the
    // end, while 10FFFF is the last one accepted. The x must be lower case. A backslash at a line
    // end joins the lines, dropping blanks on both sides of the break and the break itself,
    // whether \n or \r\n, so the parts give "ab". A closing quote ends the string at once, so a
    // datum may follow without a space. In "#\((" the first parenthesis is the character and the
    // second opens a list that never closes.
    const ReadCase cases[] = {
        {"#\\a #\\( #\\x41 #\\x #\\space #\\nul #\\delete", "#\\a | #\\( | #\\A | #\\x | #\\space | #\\nul | #\\delete | #<eof>"},
        {"#\\((", "#\\( | ERROR syntax error near [] at <string-input-port>:1. "},
        {"#\\ ", "#\\space | #<eof>"},
        {"#\\X41", "ERROR syntax error near [#\\X41] at <string-input-port>:1. "},
        {"#\\ab", "ERROR syntax error near [#\\ab] at <string-input-port>:1. "},
        {"#\\xd800", "ERROR syntax error near [#\\xd800] at <string-input-port>:1. "},
        {"#\\x110000", "ERROR syntax error near [#\\x110000] at <string-input-port>:1. "},
        {"#\\x10FFFF", "#\\\xf4\x8f\xbf\xbf | #<eof>"},
        {"#\\", "ERROR syntax error near [#\\] at <string-input-port>:1. "},
        {"#\\\xce\xbb", "#\\\xce\xbb | #<eof>"},
        {"\"a\\tb\\\\c\\\"d\"", "\"a\\tb\\\\c\\\"d\" | #<eof>"},
        {"\"\\x41;\\x3bb;\"", "\"A\xce\xbb\" | #<eof>"},
        {"\"a\\\n  b\"", "\"ab\" | #<eof>"},
        {"\"a\\  \r\n  b\"", "\"ab\" | #<eof>"},
        {"\"line\nbreak\"", "\"line\\nbreak\" | #<eof>"},
        {"\"\\q\"", "ERROR syntax error near [\"\\q] at <string-input-port>:1. "},
        {"\"\\xd800;\"", "ERROR syntax error near [\"\\xd800;] at <string-input-port>:1. "},
        {"\"\\x110000;\"", "ERROR syntax error near [\"\\x110000;] at <string-input-port>:1. "},
        {"\"open", "ERROR syntax error near [\"open] at <string-input-port>:1. "},
        {"\"ab\"c", "\"ab\" | c | #<eof>"},
        {"\"a\"1\"b\"\"\"#t", "\"a\" | 1 | \"b\" | \"\" | #t | #<eof>"},
        {"(\"a\"b)", "(\"a\" b) | #<eof>"},
        {"a\\x42;c", "aBc | #<eof>"},
        {"\\x41;", "A | #<eof>"},
        {"a\\x110000;", "ERROR syntax error near [a\\x110000;] at <string-input-port>:1. "},
        {"a\\q", "ERROR syntax error near [a\\q] at <string-input-port>:1. "},
    };
    runTable(cases, sizeof cases / sizeof cases[0]);
}

TEST(DatumReader, NulCharacters)
{
    // U+0000 is kept inside strings, written with \x0; or raw; as a source
    // character outside a string it is a syntax error.
    Object s = []() {
        bool error = false;
        // The flag is not looked at here; the isString check below is what shows that the read
        // succeeded.
        return readDatum(portOver("\"a\\x0;b\""), &error);
    }();
    ASSERT_TRUE(s.isString());
    // A size of 3 shows that the string was not cut off at the NUL.
    EXPECT_EQ(s.toString()->data().size(), 3u);
    EXPECT_EQ(s.toString()->data()[1], 0);
    const CodePoint withNul[] = {'a', ' ', 0, ' ', 'b'};
    // The expected text contains a NUL too, so its first part is built with an explicit length: 29
    // visible characters and the NUL make 30. Without the length it would end at the bracket.
    EXPECT_EQ(readAll(portOver(CodePointString(withNul, 5))),
              std::string("a | ERROR syntax error near [\0", 30) + "] at <string-input-port>:1. ");
    const CodePoint inString[] = {'"', 'a', 0, 'b', '"'};
    bool rawError = false;
    Object raw = readDatum(portOver(CodePointString(inString, 5)), &rawError);
    EXPECT_FALSE(rawError);
    ASSERT_TRUE(raw.isString());
    EXPECT_EQ(raw.toString()->data().size(), 3u);
    EXPECT_EQ(raw.toString()->data()[1], 0);
    const CodePoint unclosed[] = {'"', 'a', 0};
    // 18 is the length of "ERROR syntax error". The text quoted after it is left open here.
    EXPECT_EQ(readAll(portOver(CodePointString(unclosed, 3))).substr(0, 18), "ERROR syntax error");
}

TEST(DatumReader, DatumComments)
{
    // A datum comment takes the next datum that is not itself commented out. In "#; #;a b c" the
    // inner one drops a, the outer one then drops b, and c remains. Comments are allowed around
    // the dot, but they do not count as the tail, so "(a . #;b)" still lacks one. A quote before a
    // comment applies to the datum after it, giving 'b.
    const ReadCase cases[] = {
        {"(a #;b c)", "(a c) | #<eof>"},
        {"(a #;b)", "(a) | #<eof>"},
        {"#;a b", "b | #<eof>"},
        {"#;(x) y", "y | #<eof>"},
        {"#;a", "#<eof>"},
        {"#; #;a b c", "c | #<eof>"},
        {"(a #;b . c)", "(a . c) | #<eof>"},
        {"(a . #;b c)", "(a . c) | #<eof>"},
        {"(a . b #;c)", "(a . b) | #<eof>"},
        {"(a . #;b)", "ERROR syntax error near [)] at <string-input-port>:1. "},
        {"#(1 #;2 3)", "#(1 3) | #<eof>"},
        {"'#;a b", "'b | #<eof>"},
        {"#;", "ERROR syntax error near [] at <string-input-port>:1. "},
        {"(#;)", "ERROR syntax error near [)] at <string-input-port>:1. "},
    };
    runTable(cases, sizeof cases / sizeof cases[0]);
}

TEST(DatumReader, ListsVectorsBytevectors)
{
    // A dot needs at least one element before it and exactly one datum after it, and vectors and
    // bytevectors do not take one. A list as the tail simply continues the outer list: (a . (b c))
    // is (a b c). Bytevector elements are read as ordinary data and judged when the literal
    // closes, so the message for 256 or a symbol points to the closing parenthesis and not to the
    // element.
    const ReadCase cases[] = {
        {"()", "() | #<eof>"},
        {"(a . b)", "(a . b) | #<eof>"},
        {"(a b . c)", "(a b . c) | #<eof>"},
        {"(a . (b c))", "(a b c) | #<eof>"},
        {"(. a)", "ERROR syntax error near [. ] at <string-input-port>:1. "},
        {"(a . b c)", "ERROR syntax error near [c)] at <string-input-port>:1. "},
        {"(a .)", "ERROR syntax error near [)] at <string-input-port>:1. "},
        {". a", "ERROR syntax error near [. ] at <string-input-port>:1. "},
        {"(a", "ERROR syntax error near [] at <string-input-port>:1. "},
        {"#(1 \"s\" #\\c (x))", "#(1 \"s\" #\\c (x)) | #<eof>"},
        {"#()", "#() | #<eof>"},
        {"#(a . b)", "ERROR syntax error near [. ] at <string-input-port>:1. "},
        {"#vu8()", "#vu8() | #<eof>"},
        {"#vu8(255 0 #xff)", "#vu8(255 0 255) | #<eof>"},
        {"#vu8(1 256)", "ERROR malformed bytevector literal #vu8(...) near [)] at <string-input-port>:1. "},
        {"#vu8(a)", "ERROR malformed bytevector literal #vu8(...) near [)] at <string-input-port>:1. "},
        {"#vu8(1 . 2)", "ERROR syntax error near [. ] at <string-input-port>:1. "},
        {"#vu(1)", "ERROR syntax error near [#vu(] at <string-input-port>:1. "},
        {"#VU8(1)", "ERROR syntax error near [#V] at <string-input-port>:1. "},
    };
    runTable(cases, sizeof cases / sizeof cases[0]);
}

TEST(DatumReader, Regexps)
{
    bool error = false;
    Object r = readDatum(portOver("#/a\\/b+/"), &error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(r.isRegexp());
    // The pattern keeps the backslash before the slash: the escape stops the slash from ending the
    // literal but is not removed.
    EXPECT_EQ(utf8(r.toRegexp()->pattern()), "a\\/b+");
    EXPECT_FALSE(r.toRegexp()->hasError());
    // A pattern that does not compile is not a read error. The reader still returns a regexp, and
    // the object itself carries the failure.
    Object bad = readDatum(portOver("#/(/"), &error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(bad.isRegexp());
    EXPECT_TRUE(bad.toRegexp()->hasError());
    Object empty = readDatum(portOver("#//"), &error);
    ASSERT_TRUE(empty.isRegexp());
    // A letter right after the closing slash makes the literal invalid; it is not split into a
    // regexp and a symbol.
    EXPECT_EQ(readAll("#/a/b"), "ERROR syntax error near [#/a/b] at <string-input-port>:1. ");
    EXPECT_EQ(readAll("#/abc"), "ERROR syntax error near [#/abc] at <string-input-port>:1. ");
}

TEST(DatumReader, NumberErrors)
{
    // Two messages are joined, the particular cause first and then the general one, each with its
    // own place and token.
    EXPECT_EQ(readAll("1/0"),
              "ERROR division by zero near [1/0] at <string-input-port>:1. : "
              "invalid binary number sequence near [1/0] at <string-input-port>:1. ");
    EXPECT_EQ(readAll("#x1/0"),
              "ERROR division by zero near [#x1/0] at <string-input-port>:1. : "
              "invalid binary number sequence near [#x1/0] at <string-input-port>:1. ");
    EXPECT_EQ(readAll("#e1e999999999"),
              "ERROR exact number too large near [#e1e999999999] at <string-input-port>:1. : "
              "invalid binary number sequence near [#e1e999999999] at <string-input-port>:1. ");
    bool error = false;
    // The optional third argument receives the reason a number was refused. It comes through even
    // when the number sits inside a list.
    NumberStatus why = NumberStatus::Ok;
    readDatum(portOver("(#e1e999999999)"), &error, &why);
    EXPECT_TRUE(error);
    EXPECT_EQ(why, NumberStatus::TooLarge);
    readDatum(portOver("(1/0)"), &error, &why);
    EXPECT_EQ(why, NumberStatus::DivisionByZero);
    // An unclosed list has nothing to do with numbers. `why` still holds DivisionByZero from the
    // read before, so Ok shows that the reader resets it for each read.
    readDatum(portOver("(1"), &error, &why);
    EXPECT_EQ(why, NumberStatus::Ok);
}

TEST(DatumReader, SourceInformation)
{
    TextualInputPort* port = portOver("\n\n(a b c)\n(d\n e) (x . y) 'q #(v) ((n))");
    bool error = false;
    Object l = readDatum(port, &error);
    EXPECT_EQ(show(pairSourceInfo(l)), "(\"<string-input-port>\" 3)");
    // The information belongs to the first pair of a list; the rest of the chain has none.
    EXPECT_EQ(pairSourceInfo(l.cdr()), FalseValue);
    Object m = readDatum(port, &error);
    // The line recorded is the one where the list closes, 5, and not the one where it opens.
    EXPECT_EQ(show(pairSourceInfo(m)), "(\"<string-input-port>\" 5)");
    Object dotted = readDatum(port, &error);
    // A dotted pair carries no source information, and neither does the list made for a quote
    // prefix below.
    EXPECT_EQ(pairSourceInfo(dotted), FalseValue);
    Object quoted = readDatum(port, &error);
    EXPECT_EQ(pairSourceInfo(quoted), FalseValue);
    Object vec = readDatum(port, &error);
    EXPECT_TRUE(vec.isVector());
    Object nested = readDatum(port, &error);
    EXPECT_EQ(show(pairSourceInfo(nested)), "(\"<string-input-port>\" 5)");
    // An inner list gets its own information, apart from that of the list around it.
    EXPECT_EQ(show(pairSourceInfo(nested.car())), "(\"<string-input-port>\" 5)");
}

TEST(DatumReader, GivesBackWhatItDidNotUse)
{
    TextualInputPort* port = portOver("abc def");
    bool error = false;
    EXPECT_EQ(show(readDatum(port, &error)), "abc");
    // The reader must see the space to know that the symbol has ended, and then gives it back. Had
    // it kept the space, the d would come here.
    EXPECT_EQ(port->getChar(), ' ');
    EXPECT_EQ(port->getChar(), 'd');
    TextualInputPort* lists = portOver("(a) (b)");
    EXPECT_EQ(show(readDatum(lists, &error)), "(a)");
    // A list ends with its closer, so nothing beyond it is taken.
    EXPECT_EQ(lists->getChar(), ' ');
    EXPECT_EQ(show(readDatum(lists, &error)), "(b)");
    EXPECT_EQ(readDatum(lists, &error), EofObject);
    // Reading at the end can be repeated and gives eof again.
    EXPECT_EQ(readDatum(lists, &error), EofObject);
    // A failed read consumes one character of the rejected text.
    TextualInputPort* closers = portOver("))");
    EXPECT_EQ(readDatum(closers, &error), UnspecifiedValue);
    EXPECT_TRUE(error);
    EXPECT_EQ(utf8(closers->error().toString()->data()), "syntax error near [)] at <string-input-port>:1. ");
    // The flag is cleared by hand before each further read, so that the value checked afterwards
    // comes from that read and not from the failure before it.
    error = false;
    EXPECT_EQ(readDatum(closers, &error), UnspecifiedValue);
    EXPECT_TRUE(error);
    EXPECT_EQ(utf8(closers->error().toString()->data()), "syntax error near [)] at <string-input-port>:1. ");
    error = false;
    // Two closers gave two errors and now eof: each failure took one character, so a caller that
    // goes on after errors gets to the end.
    EXPECT_EQ(readDatum(closers, &error), EofObject);
    EXPECT_FALSE(error);
}

TEST(DatumReader, InterpreterLine)
{
    // At the start of the text the whole line is skipped, so "kelp" is not read as a symbol.
    EXPECT_EQ(readAll("#!/usr/bin/env kelp\n(a)"), "(a) | #<eof>");
    EXPECT_EQ(readAll("#! kelp --flag\n(a)"), "(a) | #<eof>");
    EXPECT_EQ(readAll("#!r6rs\n(a)"), "(a) | #<eof>");
    // Not on the first line: a directive, then data.
    EXPECT_EQ(readAll("\n#!/usr/bin/env x"), "x | #<eof>");
}

TEST(DatumReader, DeepNesting)
{
    // Deep enough that a reader using one native call per level would risk running out of stack.
    const int depth = 100000;
    std::string s(depth, '(');
    s += "a";
    s += std::string(depth, ')');
    TextualInputPort* port = portOver(s.c_str());
    bool error = false;
    Object d = readDatum(port, &error);
    ASSERT_FALSE(error);
    int n = 0;
    // Walks down by car in a loop, one step per level, so that the check itself needs no
    // recursion. The innermost value must be the symbol a.
    while (d.isPair()) {
        d = d.car();
        ++n;
    }
    EXPECT_EQ(n, depth);
    EXPECT_EQ(show(d), "a");
    // Quote prefixes nest as well, each wrapping the next in a list, but without a closer to mark
    // the end of a level.
    std::string q(depth, '\'');
    q += "x";
    EXPECT_FALSE(readDatum(portOver(q.c_str()), &error).isNil());
    EXPECT_FALSE(error);
}

TEST(DatumReader, LongTokens)
{
    // A token buffer of fixed size would cut these short, which the two sizes would show. The
    // quotes are not part of the string's 100000 characters.
    std::string s = "\"" + std::string(100000, 'x') + "\" " + std::string(5000, 'y');
    TextualInputPort* port = portOver(s.c_str());
    bool error = false;
    Object str1 = readDatum(port, &error);
    ASSERT_TRUE(str1.isString());
    EXPECT_EQ(str1.toString()->data().size(), 100000u);
    Object sym = readDatum(port, &error);
    EXPECT_EQ(show(sym).size(), 5000u);
}

// Reads on two ports in turn do not mix their characters or messages.
TEST(DatumReader, PortsKeepTheirOwnState)
{
    // This port fails on its third token, the stray parenthesis, between two reads on the other
    // one.
    TextualInputPort* a = portOver("(1 2) )");
    TextualInputPort* b = portOver("x y");
    bool error = false;
    EXPECT_EQ(show(readDatum(a, &error)), "(1 2)");
    EXPECT_EQ(show(readDatum(b, &error)), "x");
    EXPECT_EQ(readDatum(a, &error), UnspecifiedValue);
    EXPECT_TRUE(error);
    // The failure belongs to port a alone; the empty list is what a port without an error answers.
    EXPECT_EQ(b->error(), EmptyList);
    error = false;
    EXPECT_EQ(show(readDatum(b, &error)), "y");
    EXPECT_FALSE(error);
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

TEST(DatumReader, SymbolEscapes)
{
    using namespace readertest;
    bool error = false;
    Object a = readDatum(makeStringInputPort(text("a\\x42;c")).toTextualInputPort(), &error);
    Object b = readDatum(makeStringInputPort(text("aBc")).toTextualInputPort(), &error);
    // The escape \x42; is the letter B, so both spellings name one symbol, and the reader must
    // return the same object for both.
    EXPECT_EQ(a, b);
    Object lambda = readDatum(makeStringInputPort(text("\\x3bb;")).toTextualInputPort(), &error);
    // The same for a symbol outside ASCII: \x3bb; and the UTF-8 bytes ce bb are the same code
    // point.
    EXPECT_EQ(lambda, readDatum(makeStringInputPort(text("\xce\xbb")).toTextualInputPort(), &error));
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

// A string port that, on its first character, reads one datum from another
// port (or from itself), as a custom port's procedure might.
class NestingPort : public StringTextualInputPort {
public:
    // A null `inner` makes the port read from itself.
    NestingPort(const CodePointString& text, TextualInputPort* inner) : StringTextualInputPort(text), inner_(inner) {}
    CodePoint getChar() override
    {
        if (!nested_) {
            // The flag must be set before the nested read. When that read uses this same port it
            // calls getChar again, and with the flag still false it would nest without end.
            nested_ = true;
            bool error = false;
            innerResult = readDatum(inner_ ? inner_ : this, &error);
        }
        // The outer read gets its first character only now, so on a shared port it starts behind
        // the datum that the nested read took.
        return StringTextualInputPort::getChar();
    }
    // Stays #f until the first character is asked for, then holds what the nested read returned.
    Object innerResult = FalseValue;

private:
    TextualInputPort* inner_;
    bool nested_ = false;
};

TEST(DatumReader, NestedReads)
{
    using namespace readertest;
    TextualInputPort* other = makeStringInputPort(text("(inner 1) rest")).toTextualInputPort();
    NestingPort* outer = new NestingPort(text("(outer 2)"), other);
    bool error = false;
    // The outer datum must come back whole although another read ran to completion before its
    // first character arrived.
    EXPECT_EQ(show(readDatum(outer, &error)), "(outer 2)");
    EXPECT_FALSE(error);
    EXPECT_EQ(show(outer->innerResult), "(inner 1)");
    // The nested read stopped after its own datum, so the rest of that port is still there.
    EXPECT_EQ(show(readDatum(other, &error)), "rest");

    // Nested on the same port: the inner read takes the first datum, the
    // outer one the next; neither disturbs the other's buffer.
    NestingPort* self = new NestingPort(text("(a b) (c d)"), nullptr);
    // The nested read took (a b), so the outer one starts at the space after it and returns the
    // second list.
    EXPECT_EQ(show(readDatum(self, &error)), "(c d)");
    EXPECT_FALSE(error);
    EXPECT_EQ(show(self->innerResult), "(a b)");
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

// Through a UTF-8 transcoded port (the path of source files): line ends
// folded by the transcoder, lines counted on the linefeeds delivered, and a
// linefeed given back after a datum is not counted.
TEST(DatumReader, TranscodedPortLines)
{
    using namespace readertest;
    static const char source[] = "abc\r\n(a\r\n b)\r\n\xce\xbb (c)";
    TextualInputPort* port =
        makeUtf8InputPortFromBytes(reinterpret_cast<const uint8_t*>(source), sizeof source - 1).toTextualInputPort();
    bool error = false;
    EXPECT_EQ(show(readDatum(port, &error)), "abc");
    EXPECT_EQ(port->lineNumber(), 1);
    Object l = readDatum(port, &error);
    EXPECT_EQ(show(l), "(a b)");
    // Taking the cdr drops the port name and leaves the line, 3, where the list closes.
    EXPECT_EQ(show(pairSourceInfo(l).cdr()), "(3)");
    EXPECT_EQ(show(readDatum(port, &error)), "\xce\xbb");
    Object c = readDatum(port, &error);
    EXPECT_EQ(show(pairSourceInfo(c).cdr()), "(4)");
    EXPECT_EQ(readDatum(port, &error), EofObject);
}

}  // namespace
}  // namespace scheme
