#include "core/Runtime.h"

#include <cstdio>
#include <cstdlib>

#include "core/Builtin.h"
#include "core/Collector.h"
#include "core/SymbolTable.h"

namespace scheme {

// Weak defaults of the hooks; the owning subsystems define the real ones.
__attribute__((weak)) void initFlonumConstants() {}
__attribute__((weak)) void initSocketLayer() {}
__attribute__((weak)) void initOsConstants() {}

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

__attribute__((weak)) void runStartup(const StartupOptions&)
{
    std::fputs("kelp: the virtual machine and boot images are not built yet\n", stderr);
    exitProcess(-1);
}

void exitProcess(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace scheme
