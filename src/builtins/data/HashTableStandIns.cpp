// TEMPORARY stand-ins for the VM's calls from native code into Scheme, so
// generic and eqv hashtables work (for builtin procedures) before the run
// loop lands. Weak: the VM's own definitions replace them. A Subr is called
// directly; anything else cannot be called yet and ends the process.
// Delete this file once VM::callWith1 and VM::callWith2Guarded are defined.
#include <cstdio>
#include <cstdlib>

#include "core/HeapObjects.h"
#include "core/VM.h"

namespace scheme {

static Object standInCall(VM* vm, Object proc, int argc, Object* argv)
{
    if (proc.isSubr()) return proc.toSubr()->call(vm, argc, argv);
    std::fputs("calling a Scheme procedure from native code needs the run loop\n", stderr);
    std::exit(-1);
}

__attribute__((weak)) Object VM::callWith1(Object proc, Object arg)
{
    Object args[1] = {arg};
    return standInCall(this, proc, 1, args);
}

__attribute__((weak)) Object VM::callWith2Guarded(Object proc, Object x, Object y)
{
    Object args[2] = {x, y};
    return standInCall(this, proc, 2, args);
}

}  // namespace scheme
