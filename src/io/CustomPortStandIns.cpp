// TEMPORARY stand-ins for the VM's native-to-Scheme calls, so the custom
// ports link and can be driven by builtin procedures before the run loop
// lands. They handle Subr procedures only (called directly); the VM's real
// definitions replace these weak ones at link time. Delete this file once
// VM::callWith0/1/3 are on main.
#include <cstdio>
#include <cstdlib>

#include "core/HeapObjects.h"
#include "core/VM.h"

namespace scheme {

namespace {

Object callSubrDirectly(VM* vm, Object proc, int argc, Object* argv)
{
    if (!proc.isSubr()) {
        std::fprintf(stderr, "custom ports: calling Scheme closures needs the run loop\n");
        std::abort();
    }
    return proc.toSubr()->call(vm, argc, argv);
}

}  // namespace

__attribute__((weak)) Object VM::callWith0(Object proc) { return callSubrDirectly(this, proc, 0, nullptr); }

__attribute__((weak)) Object VM::callWith1(Object proc, Object arg) { return callSubrDirectly(this, proc, 1, &arg); }

__attribute__((weak)) Object VM::callWith3(Object proc, Object x, Object y, Object z)
{
    Object args[3] = {x, y, z};
    return callSubrDirectly(this, proc, 3, args);
}

}  // namespace scheme
