// Runtime: process start-up and exit.
//
// initRuntime runs once, after the options are parsed and before any port
// or the VM exists, in this order: the collector (with GMP's memory
// functions pointed at it), the builtin Subr objects, the flonum constants,
// the well-known symbols, the socket layer and the OS constants. A second
// call does nothing. The unit tests call it from their main.
//
// runStartup takes the later steps (standard ports, the VM, boot images,
// the mode) once main has accepted the options.
#ifndef SCHEME_CORE_RUNTIME_H
#define SCHEME_CORE_RUNTIME_H

#include "core/Object.h"

namespace scheme {

void initRuntime();

// What main hands the rest of the start-up once the options are accepted.
struct StartupOptions {
    bool testMode = false;
    bool r6rsMode = true;
    bool debugExpand = false;
    bool profiler = false;
    const CodePoint* loadPath = nullptr;  // "--loadpath" value, or null
    int argc = 0;
    int firstArgument = 0;  // index of the first argument after the options
    CodePoint** arguments = nullptr;
};

// Everything after initRuntime, in order: the standard textual ports (all
// UTF-8, see io/StandardPorts.h), the one VM
// (10000 stack words, standard output registered as an active port), boot
// from the compiler and pattern-matcher images, *command-line-args*, the
// mode (test file, the R6RS expander, or a plain load), flushing the active
// ports and exit with status 0. An error escaping meanwhile ends the
// process with status -1 (the VM's escape sites).
[[noreturn]] void runStartup(const StartupOptions& options);

// The process's one VM, once runStartup has made it; null before.
extern VM* theVM;

// Ends the process with the status; the status of an escaped error is -1.
[[noreturn]] void exitProcess(int status);

}  // namespace scheme

#endif  // SCHEME_CORE_RUNTIME_H
