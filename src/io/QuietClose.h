// Closing, flushing and writing ports where no port error may escape:
// destructors run by the collector, the flushes at process exit, and the
// error reports the VM prints on its way out.
//
// A destructor runs from the collector's finaliser at a safe point and must
// never long-jump: closing the port a transcoded port wraps may flush a
// buffered file port, whose failed write would take the port-error escape.
// These functions arm a private escape target, drop or record a failure,
// and leave the global target as it was.
//
// Output that cannot be written at exit is not silent: the failure is
// recorded, and exitStatusAfterFlushing turns a successful exit into
// status 1 with a message on standard error.
#ifndef SCHEME_IO_QUIETCLOSE_H
#define SCHEME_IO_QUIETCLOSE_H

#include "core/Object.h"

namespace scheme {

class Port;

// Closes port; a port error on the way is swallowed. Returns false then.
bool closeWithoutEscape(Port* port);

// Flushes an output port of any of the four output kinds for VM exit; a
// port error is recorded for exitStatusAfterFlushing.
void flushPortForExit(Object port);

// Displays a string on a textual output port and flushes it; false when the
// port failed (the text is then lost: the port was the place to report to).
bool displayWithoutEscape(Object port, Object text);

// Flushes every open buffered file port and answers the status the process
// should exit with: status itself, or 1 (after a message on standard error)
// when status is 0 but output waiting at exit could not be written.
int exitStatusAfterFlushing(int status);

}  // namespace scheme

#endif  // SCHEME_IO_QUIETCLOSE_H
