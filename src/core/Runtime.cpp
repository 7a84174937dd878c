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
#include "compiler/BootImages.h"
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
    theVM = vm;
    vm->registerActivePort(output);

    vm->bootFromImages();
    vm->defineGlobal(internLiteral("*command-line-args*"),
                     argumentList(options.argc, options.firstArgument, options.arguments));

    bool haveFile = options.firstArgument < options.argc;
    if (options.testMode) {
        vm->loadWithLoadPath(makeStringFromCString("all-tests.scm"));
    } else if (options.r6rsMode) {
        vm->defineGlobal(internLiteral("%loadpath"),
                         options.loadPath ? makeStringFromCodePoints(options.loadPath) : FalseValue);
        const uint8_t* bytes;
        size_t size;
        if (!bootImage(ExpanderImage, &bytes, &size)) {
            // The library system lives in the expander image, which is not
            // built yet: say so rather than failing inside the boot.
            std::fputs("kelp: R6RS mode (programs that import libraries, and the REPL) is not available yet;\n"
                       "      use kelp -5 FILE to load a file without the library system\n",
                       stderr);
            exitProcess(1);
        }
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
    status = exitStatusAfterFlushing(status);  // output lost at exit is a failure
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace scheme
