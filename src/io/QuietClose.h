// closeWithoutEscape: closing a port from a destructor.
//
// A destructor runs from the collector's finaliser at a safe point and must
// never long-jump: closing the port a transcoded port wraps may flush a
// buffered file port, whose failed write would take the port-error escape.
// This closes the port with a private escape target armed, drops a failure,
// and leaves the global target as it was.
#ifndef SCHEME_IO_QUIETCLOSE_H
#define SCHEME_IO_QUIETCLOSE_H

#include "core/Object.h"

namespace scheme {

class Port;

// Closes port; a port error on the way is swallowed. Returns false then.
bool closeWithoutEscape(Port* port);

// Flushes an output port of any of the four output kinds for VM exit,
// dropping a port error.
void flushPortForExit(Object port);

}  // namespace scheme

#endif  // SCHEME_IO_QUIETCLOSE_H
