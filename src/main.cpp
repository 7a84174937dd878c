// kelp: the entry function. The option phase runs before anything else is
// initialised (so -v, -h and invalid options end without starting the
// runtime); then the runtime, and the rest of the start-up sequence.
#include "core/CommandLine.h"
#include "core/Runtime.h"
#include "platform/OsText.h"

int main(int argc, char** argv)
{
    using namespace scheme;
    CodePoint** args = commandLineArguments(argc, argv);
    StartupOptions options = parseCommandLine(argc, args);
    initRuntime();
    runStartup(options);
}
