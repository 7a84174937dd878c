// CommandLine: the option phase of start-up.
//
// getOptionLong is a getopt_long over code-point arguments: options end at
// the first argument that does not begin with '-' (nothing is reordered),
// "--" ends them and is dropped, a lone "-" is an operand, long options
// match by exact name (no abbreviations). It prints nothing; its caller
// reports every problem. Its state is process-wide like getopt's, in
// optionState (tests reset it).
//
// parseCommandLine applies kelp's options and ends the process itself for
// -v/-V (banner, status 0), -h/--help (usage on standard error, status 1)
// and invalid options ("invalid option %c" and the usage, status 1). It
// runs before anything is initialised, so those exits never touch the
// collector.
#ifndef SCHEME_CORE_COMMANDLINE_H
#define SCHEME_CORE_COMMANDLINE_H

#include "core/Object.h"
#include "core/Runtime.h"

namespace scheme {

inline constexpr const char* KelpVersion = "0.1.0";
inline constexpr const char* KelpOptionString = "htvpVcl:5rze";

struct OptionState {
    int optind = 1;                  // next argument to examine
    const CodePoint* optarg = nullptr;  // the value of the option just returned
    const CodePoint* next = nullptr;    // scan position inside an argument; null: none
};
extern OptionState optionState;

enum OptionValueKind { NoArgument = 0, RequiredArgument = 1, OptionalArgument = 2 };

struct LongOption {
    const CodePoint* name;  // null ends the table
    int valueKind;
    int* flag;              // when set, the result is stored here and 0 returned
    int result;
};

// The option character, a long option's result (or 0 when it has a flag),
// '?' for an unknown option or a missing value, -1 when the options end.
int getOptionLong(int argc, CodePoint* const* args, const char* optionString, const LongOption* longOptions,
                  int* longIndex);

[[noreturn]] void printUsage();    // usage text to standard error, status 1
[[noreturn]] void printVersion();  // banner to standard output, status 0

// A list of new Strings for args[first] .. args[argc - 1].
Object argumentList(int argc, int first, CodePoint* const* args);

// The option phase: parses args (from commandLineArguments) into options,
// or ends the process as described above.
StartupOptions parseCommandLine(int argc, CodePoint** args);

}  // namespace scheme

#endif  // SCHEME_CORE_COMMANDLINE_H
