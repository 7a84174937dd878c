// Port finalisation and the behaviour the abstract port classes share.
//
// A port that holds a system resource registers a finaliser that runs its
// virtual destructor when the block becomes unreachable. The collector
// runs in finalise-on-demand mode: queued finalisers run only when
// runPendingPortFinalizers() is called at a safe point, so a destructor
// never runs in the middle of an instruction or of another port operation.
#include "io/Port.h"

#include <gc/gc.h>

#include "core/HeapObjects.h"

namespace scheme {

namespace {

bool finalizationInitialised = false;

void GC_CALLBACK noteFinalizersPending() { portFinalizersPending = true; }

// Client data is the displacement of the Port subobject from the block
// start: the virtual destructor called through it destroys the whole object
// (the collector reclaims the storage itself).
void GC_CALLBACK finalizePort(void* base, void* displacement)
{
    Port* port = reinterpret_cast<Port*>(static_cast<char*>(base) + reinterpret_cast<intptr_t>(displacement));
    port->~Port();
}

}  // namespace

void initPortFinalization()
{
    if (!finalizationInitialised) {
        GC_set_finalize_on_demand(1);
        GC_set_finalizer_notifier(noteFinalizersPending);
        finalizationInitialised = true;
    }
}

bool portFinalizersPending = false;

int runPendingPortFinalizers()
{
    portFinalizersPending = false;
    return GC_should_invoke_finalizers() ? GC_invoke_finalizers() : 0;
}

Port::Port() : finalizerRegistered_(false) { initPortFinalization(); }

void Port::registerFinalizer()
{
    if (finalizerRegistered_) return;
    void* base = GC_base(this);
    if (base == nullptr) return;  // automatic or static storage: never finalised
    GC_finalization_proc oldProc = nullptr;
    void* oldData = nullptr;
    GC_register_finalizer_ignore_self(base, finalizePort,
                                      reinterpret_cast<void*>(static_cast<char*>(static_cast<void*>(this)) - static_cast<char*>(base)),
                                      &oldProc, &oldData);
    if (oldProc != nullptr) {
        // An older registration stays in force.
        GC_register_finalizer_ignore_self(base, oldProc, oldData, nullptr, nullptr);
    }
    finalizerRegistered_ = true;
}

void Port::dropFinalizer()
{
    if (finalizerRegistered_) {
        GC_register_finalizer_ignore_self(GC_base(this), nullptr, nullptr, nullptr, nullptr);
        finalizerRegistered_ = false;
    }
}

// A port destroyed explicitly is not destroyed again by the collector.
Port::~Port() { dropFinalizer(); }

// TextualOutputPort -----------------------------------------------------

TextualOutputPort::TextualOutputPort() : isErrorOccured_(false), errorMessage_(EmptyList), irritants_(EmptyList) {}

void TextualOutputPort::putString(const CodePointString& s)
{
    const size_t n = s.size();
    for (size_t i = 0; i < n; i++) putChar(s[i]);
}

void TextualOutputPort::putString(String* s) { putString(s->data()); }

void TextualOutputPort::putString(const char* s)
{
    while (*s) putChar(static_cast<CodePoint>(static_cast<unsigned char>(*s++)));
}

}  // namespace scheme
