/*
 * Turns the argument vector into start-up options, one option per call of a scanner that keeps its
 * place in the shared optionState. There optind is the argument under examination and next the
 * letter still to be read inside it; long options go to a helper that works on the same state. The
 * parsing loop calls the scanner until it returns -1, and by then optind stands at the first
 * operand. Nothing resets the state on entry, so a second parse in the same process goes on where
 * the first stopped.
 */
#include "core/CommandLine.h"

#include <cstdio>

#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/WidenLiteral.h"

namespace scheme {

OptionState optionState;

// An empty text for next to point at: the following call of getOptionLong then takes up
// args[optind], as it does when next is null.
static const CodePoint noText[1] = {0};

static void resetScan() { optionState.next = noText; }

static const char* findOption(const char* optionString, CodePoint c)
{
    // Zero is the terminator and the table is ASCII, so neither zero nor a code point past 0x7f
    // can name an option.
    if (c <= 0 || c > 0x7f) return nullptr;
    for (const char* p = optionString; *p; ++p)
        if (*p == c) return p;
    return nullptr;
}

static int longOption(int argc, CodePoint* const* args, const LongOption* longOptions, int* longIndex)
{
    OptionState& s = optionState;
    const CodePoint* arg = args[s.optind];
    // In "--loadpath=/x" the name is the 8 characters before '='; the value is then a pointer into
    // the same argument, not a copy.
    const CodePoint* name = arg + 2;
    size_t nameLength = 0;
    while (name[nameLength] != 0 && name[nameLength] != '=') ++nameLength;
    int found = -1;
    for (int i = 0; longOptions && longOptions[i].name; ++i) {
        const CodePoint* candidate = longOptions[i].name;
        size_t k = 0;
        while (k < nameLength && candidate[k] == name[k]) ++k;
        // Both ends must agree: "--load" equals the first four letters of "loadpath", but
        // candidate[4] is 'p' and not 0, so it is unknown.
        if (k == nameLength && candidate[k] == 0) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        // Stepping past the argument before reporting it keeps a caller that goes on from meeting
        // the same one again.
        ++s.optind;
        resetScan();
        return '?';
    }
    const LongOption& option = longOptions[found];
    if (option.valueKind == NoArgument) {
        s.optarg = nullptr;
    } else if (name[nameLength] == '=') {
        s.optarg = name + nameLength + 1;
    } else if (s.optind < argc - 1) {
        // The value is the whole next argument: this step puts optind on it, and the increment
        // below moves past it.
        ++s.optind;
        s.optarg = args[s.optind];
    } else {
        ++s.optind;
        resetScan();
        return '?';
    }
    ++s.optind;
    if (longIndex) *longIndex = found;
    resetScan();
    if (option.flag) {
        *option.flag = option.result;
        return 0;
    }
    return option.result;
}

int getOptionLong(int argc, CodePoint* const* args, const char* optionString, const LongOption* longOptions,
                  int* longIndex)
{
    OptionState& s = optionState;
    // A non-empty next means an argument is half read: for "-5p" the first call returns '5' and
    // leaves optind alone, the second returns 'p' and moves optind on.
    if (!s.next || *s.next == 0) {
        if (s.optind >= argc) {
            resetScan();
            return -1;
        }
        const CodePoint* arg = args[s.optind];
        // Options end at the first operand; a lone "-" is an operand too.
        if (arg[0] != '-' || arg[1] == 0) {
            resetScan();
            return -1;
        }
        if (arg[1] == '-') {
            if (arg[2] == 0) {
                ++s.optind;
                resetScan();
                return -1;
            }
            return longOption(argc, args, longOptions, longIndex);
        }
        s.next = arg + 1;
    }
    CodePoint c = *s.next++;
    const char* spec = findOption(optionString, c);
    if (!spec) {
        // The unknown letter is already consumed, so scanning goes on with the letter after it, or
        // with the next argument when it was the last.
        if (*s.next == 0) ++s.optind;
        return '?';
    }
    if (spec[1] == ':') {
        if (*s.next != 0) {
            s.optarg = s.next;
        } else {
            ++s.optind;
            if (s.optind >= argc) {
                resetScan();
                return '?';
            }
            s.optarg = args[s.optind];
        }
        // For "-lfoo" next still points at the value; without the reset the next call would read
        // f, o and o as options.
        resetScan();
        ++s.optind;
        return c;
    }
    s.optarg = nullptr;
    if (*s.next == 0) ++s.optind;
    return c;
}

static const char* const usageText =
    "Usage: kelp <options> [file]\n"
    "options:\n"
    "  -5                Run with safe mode (Almost R5RS).\n"
    "  -V                Prints version and exits.\n"
    "  -v                Prints version and exits.\n"
    "  -h                Prints this help.\n"
    "  --help            Prints this help.\n"
    "  --loadpath=<path> Add libary loadpath.\n"
    "\n"
    " KELP_LOADPATH\n"
    "  You can add library loadpath by using environment variable KELP_LOADPATH, with ':' separated paths.\n"
    "\n"
    "bug report:\n"
    "  https://kelp-scheme.org/bugs\n"
    "  bugs@kelp-scheme.org\n"
    "\n";

void printUsage()
{
    std::fputs(usageText, stderr);
    exitProcess(1);
}

void printVersion()
{
    std::printf("Kelp R6RS scheme interpreter, version %s \n", KelpVersion);
    exitProcess(0);
}

Object argumentList(int argc, int first, CodePoint* const* args)
{
    Object list = EmptyList;
    // Consing from the last argument backwards leaves the list in argument order; a first at or
    // past argc gives the empty list.
    for (int i = argc - 1; i >= first; --i) list = cons(makeStringFromCodePoints(args[i]), list);
    return list;
}

// The option character as the report shows it.
static void reportInvalidOption(int c)
{
    // An unknown letter arrives here as '?', so "-q" is reported as "invalid option ?".
    std::fprintf(stderr, "invalid option %c", c > 0 && c < 0x80 ? c : '?');
    printUsage();
}

StartupOptions parseCommandLine(int argc, CodePoint** args)
{
    // 'L' is not a letter of KelpOptionString, so "-L" does not reach the loadpath case; 'h' makes
    // --help share the case of -h.
    const LongOption longOptions[] = {
        {widenLiteral("loadpath"), OptionalArgument, nullptr, 'L'},
        {widenLiteral("help"), NoArgument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    StartupOptions options;
    options.argc = argc;
    options.arguments = args;
    for (;;) {
        int c = getOptionLong(argc, args, KelpOptionString, longOptions, nullptr);
        if (c == -1) break;
        switch (c) {
        case '5': options.r6rsMode = false; break;
        case 'V':
        // No break is needed after this call or the next: both end the process.
        case 'v': printVersion();
        case 'h': printUsage();
        case 'p': options.profiler = true; break;
        case 't': options.testMode = true; break;
        case 'e': options.debugExpand = true; break;
        case 'c': break;
        case 'l': break;  // the value is taken and ignored
        case 'L': options.loadPath = optionState.optarg; break;
        default: reportInvalidOption(c);
        }
    }
    // For "kelp -5 --loadpath=/x a.scm b" this is 3, the index of a.scm; without an operand it
    // equals argc.
    options.firstArgument = optionState.optind;
    if (options.profiler && argc == optionState.optind) {
        std::fputs("[file] not specified\n", stderr);
        printUsage();
    }
    return options;
}

}  // namespace scheme
