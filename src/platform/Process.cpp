/*
 * Runs shell commands, replaces the process image and reads the clocks, each through a direct
 * POSIX call. The functions share no state and hand results back through reference parameters or
 * return values.
 */
#include "platform/Process.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scheme {

CommandResult runShellCommand(const char* command, std::string& output)
{
    // The "e" makes the pipe close-on-exec, so other programs started meanwhile do not inherit it.
    FILE* pipe = popen(command, "re");
    if (!pipe) return CommandResult::CannotStart;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    // Death by a signal counts as failure just like a nonzero exit. Output read up to then stays
    // in output, which is appended to and never cleared here.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return CommandResult::FailedStatus;
    return CommandResult::Ok;
}

int replaceProcess(const char* program, char* const argv[])
{
    // argv must end with a null pointer. A successful call does not return, so reaching the next
    // line means failure.
    execvp(program, argv);
    return errno;
}

void currentTimeOfDay(int64_t& seconds, int64_t& microseconds)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    seconds = tv.tv_sec;
    microseconds = tv.tv_usec;
}

int64_t localTimeZoneOffset()
{
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

bool processTimes(double& real, double& user, double& system)
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Seconds and microseconds are joined into one number: 2 s and 500000 us give 2.5.
    real = static_cast<double>(now.tv_sec) + now.tv_usec / 1e6;
    user = static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
    system = static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6;
    return true;
}

}  // namespace scheme
