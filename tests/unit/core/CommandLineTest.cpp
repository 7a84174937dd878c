/*
 * Drives the command-line parser from plain argv lists and compares what it reports as text.
 * Arguments are widened by commandLineArguments, scanned by getOptionLong through the global
 * optionState, and turned into startup options and a Scheme argument list by parseCommandLine and
 * argumentList. That global state carries the scan position from call to call, so it must be reset
 * before each new argv. The last test checks that operating system names survive conversion to
 * code points and back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/WidenLiteral.h"
#include "platform/OsText.h"

using namespace scheme;

namespace {
// Accepts null and returns an empty string for it. Only the low byte of each unit is kept, which
// is enough for the ASCII arguments used here.
std::string narrow(const CodePoint* s)
{
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
}

// Runs the parser over argv and renders every result as text: letters as
// themselves (with "=value"), '?' and -1 as "end@optind".
std::string parse(std::vector<const char*> argv)
{
    // The scan starts at index 1, so a program name has to fill slot 0. The optind values in the
    // expectations count it too.
    argv.insert(argv.begin(), "kelp");
    std::vector<char*> raw;
    for (const char* a : argv) raw.push_back(const_cast<char*>(a));
    CodePoint** args = commandLineArguments(static_cast<int>(raw.size()), raw.data());
    // Without this reset a case would resume where the previous one stopped.
    optionState = OptionState();
    const LongOption longOptions[] = {
        {widenLiteral("loadpath"), OptionalArgument, nullptr, 'L'},
        {widenLiteral("help"), NoArgument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::string out;
    // Bounds the loop, so a parser that stops advancing yields a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 20; ++guard) {
        int c = getOptionLong(static_cast<int>(raw.size()), args, KelpOptionString, longOptions, nullptr);
        if (c == -1) {
            out.append("end@").append(std::to_string(optionState.optind));
            return out;
        }
        out += static_cast<char>(c);
        if (optionState.optarg && (c == 'l' || c == 'L')) out.append("=").append(narrow(optionState.optarg));
        out += " ";
    }
    return out + "runaway";
}
}  // namespace

TEST(CommandLine, GetOptionLong)
{
    struct Case {
        std::vector<const char*> argv;
        // Scanning ends at the first operand, and a lone - counts as one; -- also ends it but is
        // consumed, hence end@2. Although loadpath is declared with an optional argument, it takes
        // the next word when no = is given and reports ? when there is none. Long names must match
        // in full, so --load=x is rejected. Short letters may be bundled: -5e gives 5 and then e.
        std::string expected;
    } cases[] = {
        {{}, "end@1"},
        {{"prog.scm", "-5"}, "end@1"},
        {{"--", "-5"}, "end@2"},
        {{"--loadpath=a:b", "x.scm"}, "L=a:b end@2"},
        {{"--loadpath", "a:b", "x.scm"}, "L=a:b end@3"},
        {{"--loadpath"}, "? end@2"},
        {{"--loadpath=x", "--loadpath=y"}, "L=x L=y end@3"},
        {{"--load=x"}, "? end@2"},
        {{"--help=x"}, "h end@2"},
        {{"-r"}, "r end@2"},
        {{"-:"}, ": end@2"},
        {{"-x"}, "? end@2"},
        {{"-5e", "f"}, "5 e end@2"},
        {{"-lfoo", "f"}, "l=foo end@2"},
        {{"-l", "foo", "f"}, "l=foo end@3"},
        {{"-l"}, "? end@2"},
        {{"-v", "-h"}, "v h end@3"},
        {{"-"}, "end@1"},
        {{"-", "-5"}, "end@1"},
        {{"-5", "-", "x"}, "5 end@2"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const char* a : c.argv) joined += std::string(a) + " ";
        EXPECT_EQ(parse(c.argv), c.expected) << joined;
    }
}

TEST(CommandLine, ParseCommandLineFlags)
{
    const char* argv[] = {"kelp", "-5", "-t", "-e", "-c", "--loadpath", "lib", "prog.scm", "-v"};
    std::vector<char*> raw;
    for (const char* a : argv) raw.push_back(const_cast<char*>(a));
    CodePoint** args = commandLineArguments(static_cast<int>(raw.size()), raw.data());
    optionState = OptionState();
    StartupOptions o = parseCommandLine(static_cast<int>(raw.size()), args);
    EXPECT_FALSE(o.r6rsMode);
    EXPECT_TRUE(o.testMode);
    EXPECT_TRUE(o.debugExpand);
    EXPECT_FALSE(o.profiler);
    EXPECT_EQ(narrow(o.loadPath), "lib");
    // Index 7 is prog.scm. The -v after it belongs to the program and is not parsed, so the
    // argument list holds both words.
    EXPECT_EQ(o.firstArgument, 7);
    Object list = argumentList(o.argc, o.firstArgument, args);
    ASSERT_EQ(listLength(list), 2);
    EXPECT_EQ(list.car().toString()->data(), CodePointString::fromCString("prog.scm"));
    EXPECT_EQ(list.cdr().car().toString()->data(), CodePointString::fromCString("-v"));
    EXPECT_EQ(argumentList(o.argc, o.argc, args), EmptyList);
}

TEST(OsText, NamesRoundTrip)
{
    // Bytes that are not valid UTF-8 must come back unchanged, or a file with such a name could
    // not be opened again.
    const char* names[] = {"plain", "caf\xc3\xa9", "bad\xff\xfe", "\xed\xa0\x80", "\xf0\x9f\x98\x80", "cut\xe2\x82", ""};
    for (const char* name : names) {
        CodePointString s = utf8ToCodePointString(name);
        char* back = osTextFrom(s);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(back), std::string(name));
    }
    CodePoint withNul[] = {'a', 0, 'b'};
    // A C string cannot carry an embedded NUL, so the conversion is refused instead of yielding a
    // shortened name.
    EXPECT_EQ(osTextFrom(CodePointString(withNul, 3)), nullptr);
    EXPECT_FALSE(systemErrorMessage(2).empty());
}
