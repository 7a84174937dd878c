// Closing, flushing and writing ports where no port error may escape.
#include "io/QuietClose.h"

#include <cstdio>
#include <string>

#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "io/FilePorts.h"
#include "io/Port.h"
#include "io/Printer.h"
#include "platform/OsText.h"

namespace scheme {

namespace {

// The first failure of an exit flush, for the message at exit.
bool exitFlushFailed = false;
// Meaningful only once exitFlushFailed is true; the flag, not an empty text, says whether a
// failure happened.
std::string exitFlushError;

void recordExitFlushFailure(const std::string& text)
{
    // If two ports fail in turn, the second call returns here and the message at exit still tells
    // of the first.
    if (exitFlushFailed) return;
    exitFlushFailed = true;
    exitFlushError = text;
}

}  // namespace

bool closeWithoutEscape(Port* port)
{
    // The site must be armed before close(): an error raised inside it lands in this block and
    // becomes a false result.
    KELP_IO_ERROR_SITE(site) { return false; }
    port->close();
    return true;
}

// VM::flushActivePorts hands each registered port here at exit.
void flushPortForExit(Object port)
{
    KELP_IO_ERROR_SITE(site)
    {
        // osTextFrom can answer null, and building a std::string from null is undefined, hence the
        // fixed text as fallback.
        const char* text = osTextFrom(displayToText(pendingIoError.message));
        recordExitFlushFailure(text ? text : "write error");
        return;
    }
    if (port.isTextualOutputPort()) port.toTextualOutputPort()->flush();
    else if (port.isTextualInputOutputPort()) port.toTextualInputOutputPort()->flush();
    else if (port.isBinaryOutputPort()) port.toBinaryOutputPort()->flush();
    else if (port.isBinaryInputOutputPort()) port.toBinaryInputOutputPort()->flush();
}

bool displayWithoutEscape(Object port, Object text)
{
    TextualOutputPort* out = port.isTextualOutputPort()          ? port.toTextualOutputPort()
                             : port.isTextualInputOutputPort() ? port.toTextualInputOutputPort()
                                                                : nullptr;
    if (out == nullptr) return false;
    KELP_IO_ERROR_SITE(site) { return false; }
    out->display(text);
    // Flushed while the site is still armed, because text that display left in a buffer may fail
    // only when it is written out.
    out->flush();
    return true;
}

int exitStatusAfterFlushing(int status)
{
    std::string text;
    // Runs before the flag is tested so that a failure found here counts too. Failures from
    // flushPortForExit count only if those calls came earlier.
    if (!flushOpenFilePortsForExit(&text)) recordExitFlushFailure(text);
    // A nonzero status wins over lost output: 3 stays 3 and prints nothing, while 0 with a
    // recorded failure goes on to the message and becomes 1.
    if (!exitFlushFailed || status != 0) return status;
    std::fprintf(stderr, "kelp: output lost at exit: %s\n", exitFlushError.c_str());
    std::fflush(stderr);
    return 1;
}

}  // namespace scheme
