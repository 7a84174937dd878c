// Stack traces and the top-level escape.
#include <cstdio>
#include <cstdlib>
#include <csetjmp>

#include "core/RunLoopSupport.h"
#include "core/VM.h"

namespace scheme {

Object VM::stackTraceText() { return FalseValue; }

Object closureSourceInfoString(Object) { return FalseValue; }

void VM::throwWithStackTrace(Object error)
{
    errorObject = error;
    EscapeSite* site = escapeTop;
    if (!site) {
        // No armed site: report here rather than jump anywhere.
        printException(errorObject);
        exitWithStatus(-1);
        std::abort();
    }
    std::longjmp(site->buffer, -1);
}

void VM::printException(Object)
{
    // TEMPORARY until the printer lands: the text itself went to stderr.
    std::fputs("\n Exception:\n", stderr);
}

}  // namespace scheme
