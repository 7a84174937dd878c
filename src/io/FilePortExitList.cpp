// The list of open buffered file ports flushed at process exit.
//
// The links are stored hidden (GC_HIDE_POINTER), so the collector does not
// see them and a port nobody else references is still finalised; its
// destructor takes it off the list before the memory can be reused.
#include <cstdlib>
#include <string>

#include <gc/gc.h>

#include "io/FilePorts.h"

namespace scheme {

namespace {

uintptr_t hiddenHead = 0;  // hidden ExitFlushLink*, 0 for none
bool exitHandlerInstalled = false;

ExitFlushLink* reveal(uintptr_t hidden) { return hidden ? static_cast<ExitFlushLink*>(GC_REVEAL_POINTER(hidden)) : nullptr; }
uintptr_t hide(void* p) { return p ? GC_HIDE_POINTER(p) : 0; }

}  // namespace

void linkForExitFlush(ExitFlushLink& link, ExitFlushable* owner)
{
    if (link.linked) return;
    if (!exitHandlerInstalled) {
        exitHandlerInstalled = true;
        std::atexit(flushOpenFilePortsAtExit);
    }
    link.hiddenOwner = hide(owner);
    link.hiddenPrevious = 0;
    link.hiddenNext = hiddenHead;
    if (ExitFlushLink* head = reveal(hiddenHead)) head->hiddenPrevious = hide(&link);
    hiddenHead = hide(&link);
    link.linked = true;
}

void unlinkFromExitFlush(ExitFlushLink& link)
{
    if (!link.linked) return;
    ExitFlushLink* previous = reveal(link.hiddenPrevious);
    ExitFlushLink* next = reveal(link.hiddenNext);
    if (previous) {
        previous->hiddenNext = link.hiddenNext;
    } else {
        hiddenHead = link.hiddenNext;
    }
    if (next) next->hiddenPrevious = link.hiddenPrevious;
    link.hiddenPrevious = link.hiddenNext = 0;
    link.linked = false;
}

bool flushOpenFilePortsForExit(std::string* firstError)
{
    bool ok = true;
    for (ExitFlushLink* l = reveal(hiddenHead); l; l = reveal(l->hiddenNext)) {
        ExitFlushable* port = static_cast<ExitFlushable*>(GC_REVEAL_POINTER(l->hiddenOwner));
        if (port->flushWithoutEscape()) continue;
        if (ok && firstError) *firstError = port->exitFlushErrorText();
        ok = false;
    }
    return ok;
}

void flushOpenFilePortsAtExit() { flushOpenFilePortsForExit(nullptr); }

}  // namespace scheme
