// Closing and flushing ports where no port error may escape: destructors
// run by the collector, and the flush of the active ports at exit.
#include "io/QuietClose.h"

#include "core/Raise.h"
#include "io/Port.h"

namespace scheme {

bool closeWithoutEscape(Port* port)
{
    KELP_IO_ERROR_SITE(site) { return false; }
    port->close();
    return true;
}

// VM::flushActivePorts hands each registered port here at exit; a failed
// write-out cannot be reported any more and is dropped.
void flushPortForExit(Object port)
{
    KELP_IO_ERROR_SITE(site) { return; }
    if (port.isTextualOutputPort()) port.toTextualOutputPort()->flush();
    else if (port.isTextualInputOutputPort()) port.toTextualInputOutputPort()->flush();
    else if (port.isBinaryOutputPort()) port.toBinaryOutputPort()->flush();
    else if (port.isBinaryInputOutputPort()) port.toBinaryInputOutputPort()->flush();
}

}  // namespace scheme
