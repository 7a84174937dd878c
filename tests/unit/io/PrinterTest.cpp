// Printed forms (write and display) and format directives.
#include <gtest/gtest.h>

#include <gc/gc.h>

#include <string>

#include "io/MemoryPorts.h"
#include "io/Printer.h"
#include "IoTestSupport.h"

namespace scheme {
namespace {

Object cons(Object a, Object d)
{
    Pair* p = static_cast<Pair*>(GC_MALLOC(sizeof(Pair)));
    p->car = a;
    p->cdr = d;
    p->sourceInfo = FalseValue;
    return Object::fromPointer(p);
}

Object fx(int64_t n) { return Object::makeFixnum(n); }
Object ch(CodePoint c) { return Object::makeChar(c); }

struct PrintCase {
    const char* name;
    Object obj;
    const char* written;
    const char* displayed;
};

TEST(PrinterTest, ImmediatesCharactersAndLists)
{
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
        {"proper list", cons(fx(1), cons(fx(2), EmptyList)), "(1 2)", "(1 2)"},
        {"dotted", cons(fx(1), cons(fx(2), fx(3))), "(1 2 . 3)", "(1 2 . 3)"},
        {"pair", cons(ch('a'), ch('b')), "(#\\a . #\\b)", "(a . b)"},
        {"nested", cons(cons(fx(1), EmptyList), cons(EmptyList, EmptyList)), "((1) ())", "((1) ())"},
    };
    for (const PrintCase& c : cases) {
        EXPECT_EQ(iotest::ascii(writeToText(c.obj)), c.written) << c.name;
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
    for (int i = 0; i < Depth; i++) x = cons(x, EmptyList);
    const CodePointString text = writeToText(x);
    ASSERT_EQ(text.size(), static_cast<size_t>(2 * Depth + 2));
    EXPECT_EQ(text[0], '(');
    EXPECT_EQ(text[Depth], '(');
    EXPECT_EQ(text[Depth + 1], ')');
    EXPECT_EQ(text[text.size() - 1], ')');
}

std::string formatted(const char* fmt, Object args, bool* hasError = nullptr)
{
    StringTextualOutputPort port;
    port.format(iotest::text(fmt), args);
    if (hasError) *hasError = port.hasError();
    return iotest::ascii(port.getString());
}

TEST(PrinterTest, FormatDirectives)
{
    const Object args = cons(ch('x'), cons(ch('y'), EmptyList));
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
    bool error = false;
    EXPECT_EQ(formatted("~a", fx(3), &error), "");  // arguments that are not a list
    EXPECT_TRUE(error);
}

TEST(PrinterTest, FormatErrorStateDescribesTheLatestCall)
{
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
