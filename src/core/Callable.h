// Callable: a native object that Scheme code can apply (heap kind 95).
//
// Record constructors, predicates, accessors and mutators and the condition
// predicates and accessors are Callables. The run loop applies a kind-95
// cell exactly like a builtin: it writes its return instruction into
// returnStub (which must stay the first data member, right after the
// virtual-table pointer) and calls `call` with the VM, the argument count
// and a pointer to the arguments.
//
// Instances live in scanned collector memory (gcNew), so a Callable may
// hold Objects in plain members.
#ifndef SCHEME_CORE_CALLABLE_H
#define SCHEME_CORE_CALLABLE_H

#include "core/Object.h"

namespace scheme {

class Callable {
public:
    Callable() : returnStub{Object(), Object()} {}
    virtual ~Callable() = default;
    virtual Object call(VM* vm, int argc, Object* argv) = 0;

    Object returnStub[2];
};

// A new kind-95 cell around the callable (taken over).
Object wrapCallable(Callable* callable);

}  // namespace scheme

#endif  // SCHEME_CORE_CALLABLE_H
