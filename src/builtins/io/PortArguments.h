// The port argument rule every port builtin follows: the kind check (with
// the expected-type text) and, where the builtin asks for it, the closed
// test ("port is closed", an &i/o-port condition). Each check answers the
// port part the builtin needs, or null after raising.
//
// Kinds accepted: textual input 43 and 143 (its input part), textual output
// 55 and 143, binary input 59 and 139, binary output 63 and 139 (its output
// part).
#ifndef SCHEME_BUILTINS_IO_PORTARGUMENTS_H
#define SCHEME_BUILTINS_IO_PORTARGUMENTS_H

#include "core/Object.h"
#include "core/Raise.h"
#include "io/Port.h"

namespace scheme {

enum class Closed { Ignore, Test };

TextualInputPort* asTextualInputPort(Object o);
TextualOutputPort* asTextualOutputPort(Object o);
BinaryInputPort* asBinaryInputPort(Object o);
BinaryOutputPort* asBinaryOutputPort(Object o);
Port* asPort(Object o);  // any of the six kinds

TextualInputPort* textualInputPortArgument(VM* vm, const char* who, Object o, Closed closed);
TextualOutputPort* textualOutputPortArgument(VM* vm, const char* who, Object o, Closed closed);
BinaryInputPort* binaryInputPortArgument(VM* vm, const char* who, Object o, Closed closed);
BinaryOutputPort* binaryOutputPortArgument(VM* vm, const char* who, Object o, Closed closed);

// The closed test alone, for a port already known to be of the right kind.
bool checkNotClosed(VM* vm, const char* who, Object portObject, Port* port);

// Runs op() under a port-error site: an error inside it is raised with
// portObject as the port and who as the who. op's result is returned.
// Keeping the site in this small frame keeps the builtin's own variables
// out of setjmp's reach.
template <class Op>
Object withPortErrorSite(VM* vm, Object portObject, const char* who, Op op)
{
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, portObject, who); }
    const Object result = op();
    site.disarm();
    return result;
}

// The next datum of a textual input port for read and get-datum: EofObject
// at the end, and on a syntax error a raised &lexical (an exact number too
// large to build: &implementation-restriction). Arms its own port-error site.
Object readDatumRaising(VM* vm, const char* who, Object portObject, TextualInputPort* port);

// Closes the port under a port-error site (closing can write out buffered
// bytes or run a custom close procedure) and takes it off the VM's active
// ports.
Object closePortArgument(VM* vm, const char* who, Object portObject, Port* port);

bool outOfDescriptors(BinaryPort* port);
void collectUnreachablePorts();

// Makes a file port with make(); when the process is out of descriptors,
// collects, finalises the ports found unreachable and makes it once more.
template <class Make>
auto openFilePort(Make make) -> decltype(make())
{
    auto port = make();
    if (port->hasInvalidHandle() && outOfDescriptors(port)) {
        collectUnreachablePorts();
        port = make();
    }
    return port;
}

// Raises what a failed open of filename ran into, with the operating
// system's text as message and (filename) as irritants: a missing file
// &i/o-file-does-not-exist, refused access &i/o-file-protection (on a
// read-only file system &i/o-file-is-read-only), a file that appeared or
// vanished between the file-option decision and an exclusive or
// existing-only open &i/o-file-already-exists or -does-not-exist with the
// decision's message; any other failure &i/o-filename.
Object raiseOpenFailure(VM* vm, const char* who, BinaryPort* port, Object filename, int options = 0);

// An exact integer argument (a fixnum or a bignum), "exact integer".
bool checkExactInteger(VM* vm, const char* who, Object o);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_IO_PORTARGUMENTS_H
