// TEMPORARY stand-ins for the VM's booting and loading, so the executable
// links and says plainly what is missing before those land. Weak: the VM's
// own definitions replace them. Delete this file once VM::bootFromImages,
// VM::enterR6rsMode and VM::loadWithLoadPath are defined.
#include <cstdio>
#include <cstdlib>

#include "core/VM.h"

namespace scheme {

[[noreturn]] static void missing(VM* vm, const char* what)
{
    std::fprintf(stderr, "kelp: %s is not built yet\n", what);
    vm->exitWithStatus(-1);
    std::abort();
}

__attribute__((weak)) void VM::bootFromImages() { missing(this, "booting from the boot images"); }
__attribute__((weak)) void VM::enterR6rsMode(bool) { missing(this, "the R6RS expander"); }
__attribute__((weak)) void VM::loadWithLoadPath(Object) { missing(this, "loading files"); }

}  // namespace scheme
