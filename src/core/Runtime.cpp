/*
 * Brings the process up, runs one program and ends it. initRuntime does the process-wide setup
 * once and must come before runStartup, which allocates from the collector and interns symbols.
 * runStartup builds the VM, publishes it in theVM, boots it, runs the chosen mode and leaves
 * through exitProcess.
 */
#include "core/Runtime.h"

#include <cstdio>
#include <cstdlib>

#include "core/Builtin.h"
#include "core/Collector.h"
#include "core/CommandLine.h"
#include "core/HeapObjects.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "core/WidenLiteral.h"
#include "io/QuietClose.h"
#include "io/StandardPorts.h"
#include "numeric/Number.h"
#include "platform/OsConstants.h"
#include "platform/Socket.h"

namespace scheme {

void initRuntime()
{
    static bool done = false;
    if (done) return;
    // Set before the steps run, so a nested call returns at once instead of starting them again.
    done = true;
    initCollector();
    makeBuiltinProcedures();
    initFlonumConstants();
    internWellKnownSymbols();
    initSocketLayer();
    initOsConstants();
}

VM* theVM = nullptr;

void runStartup(const StartupOptions& options)
{
    Object input = makeStandardTextualInputPort();
    Object output = makeStandardTextualOutputPort();
    Object error = makeStandardTextualErrorPort();
    VM* vm = new (allocateScanned(sizeof(VM))) VM(10000, output, error, input, options.profiler);
    // Published before the boot images run, so code they reach can already use theVM.
    theVM = vm;
    vm->registerActivePort(output);

    vm->bootFromImages();
    vm->defineGlobal(internLiteral("*command-line-args*"),
                     argumentList(options.argc, options.firstArgument, options.arguments));

    // With argc 3, a firstArgument of 2 names a file and 3 means none.
    bool haveFile = options.firstArgument < options.argc;
    // False only for R6RS mode without test mode; testMode also wins the branch below.
    vm->reservesBuiltinNames = !options.r6rsMode || options.testMode;
    if (options.testMode) {
        vm->loadWithLoadPath(makeStringFromCString("all-tests.scm"));
    } else if (options.r6rsMode) {
        vm->defineGlobal(internLiteral("%loadpath"),
                         options.loadPath ? makeStringFromCodePoints(options.loadPath) : FalseValue);
        vm->enterR6rsMode(options.debugExpand);
    } else {
        if (!haveFile) printUsage();  // only now: the boot images run in every mode
        vm->defineGlobal(internLiteral("debug-expand"), makeBoolean(options.debugExpand));
        vm->loadWithLoadPath(makeStringFromCodePoints(options.arguments[options.firstArgument]));
    }
    vm->flushActivePorts();
    exitProcess(0);
}

void exitProcess(int status)
{
    // The flush result may replace the caller's status, so it must be settled before std::exit.
    status = exitStatusAfterFlushing(status);  // output lost at exit is a failure
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace scheme
