// Process: running other programs, replacing the process, and the clocks.
//
// Command and argument texts are UTF-8 byte strings; command output comes
// back as the raw bytes (the caller decodes them).
#ifndef SCHEME_PLATFORM_PROCESS_H
#define SCHEME_PLATFORM_PROCESS_H

#include <cstdint>
#include <string>

namespace scheme {

enum class CommandResult { Ok, CannotStart, FailedStatus };

// Runs the command through the shell and collects its standard output.
CommandResult runShellCommand(const char* command, std::string& output);

// Replaces the process with the program (searched on PATH). Returns only on
// failure, with the errno of the attempt.
int replaceProcess(const char* program, char* const argv[]);

// Wall clock since 1970-01-01 UTC.
void currentTimeOfDay(int64_t& seconds, int64_t& microseconds);
// The local zone's offset from UTC now, daylight saving included, in
// seconds east of Greenwich.
int64_t localTimeZoneOffset();
// Wall clock, user and system CPU time in seconds; false when unavailable.
bool processTimes(double& real, double& user, double& system);

}  // namespace scheme

#endif  // SCHEME_PLATFORM_PROCESS_H
