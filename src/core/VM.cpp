// VM state: construction, globals, multiple values, active ports, stack
// growth and the scoped escape sites.
#include "core/VM.h"

#include <gc/gc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "builtins/data/EqHashTable.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "io/QuietClose.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"

namespace scheme {

namespace {

EqHashTable* namespaceTable(Object ns) { return static_cast<EqHashTable*>(ns.heapPayload()); }

}  // namespace

VM::VM(int size, Object outputPort, Object errorPort, Object inputPort, bool profiler)
    : ac(EmptyList), dc(EmptyList), cl(EmptyList), fp(nullptr), sp(nullptr), pc(nullptr),
      stackSize(size), stackBase(nullptr), stackEnd(nullptr), nameSpace(), lookupMissMarker(),
      outPort(outputPort), errPort(errorPort), inPort(inputPort), errorObject(EmptyList),
      returnStub{Object(), Object()}, outerSourceInfo(FalseValue), profilerFlag(profiler),
      valuesCapacity(256), valuesCount(0), valuesBuffer(nullptr), r6rsMode(false),
      activePortsBegin(nullptr), activePortsCount(0), activePortsCapacity(0), escapeTop(nullptr),
      runTop(nullptr), runSerial(0), pendingRestore(FalseValue)
{
    stackBase = static_cast<Object*>(GC_malloc(sizeof(Object) * stackSize));
    valuesBuffer = static_cast<Object*>(GC_malloc(sizeof(Object) * valuesCapacity));
    if (!stackBase || !valuesBuffer) {
        std::fputs("cannot allocate the VM stack\n", stderr);
        std::exit(-1);
    }
    stackEnd = stackBase + stackSize;
    sp = fp = stackBase;
    nameSpace = makeEqHashTable();
    outerSourceInfo = makeList2(FalseValue, internLiteral("<top-level>"));
}

VM::~VM()
{
    if (activePortsBegin) GC_free(activePortsBegin);
}

// --- Globals ----------------------------------------------------------------

Object VM::lookupGlobalCell(Object symbol)
{
    // Qualified call: the namespace is always an EqHashTable.
    return namespaceTable(nameSpace)->EqHashTable::ref(symbol, lookupMissMarker);
}

Object VM::globalValue(Object symbol)
{
    Object cell = lookupGlobalCell(symbol);
    if (cell == lookupMissMarker) {
        return raiseAssertionViolation(this, "symbol-value2", "unbound variable",
                                       cons(symbol, EmptyList));
    }
    return cell.toGlobalCell()->value;
}

Object VM::globalValueOrFalse(Object symbol)
{
    Object cell = lookupGlobalCell(symbol);
    return cell == lookupMissMarker ? FalseValue : cell.toGlobalCell()->value;
}

void VM::defineGlobal(const CodePoint* name, Object value) { defineGlobal(internSymbol(name), value); }

void VM::defineGlobal(Object symbol, Object value)
{
    Object cell = lookupGlobalCell(symbol);
    if (cell != lookupMissMarker) {
        cell.toGlobalCell()->value = value;  // resolved references keep seeing it
        return;
    }
    namespaceTable(nameSpace)->EqHashTable::set(symbol, makeGlobalCell(value));
}

// --- Multiple values ---------------------------------------------------------

Object VM::setValues(int count, const Object* values)
{
    if (count == 0) {
        valuesCount = 0;
        return UnspecifiedValue;
    }
    for (int i = 1; i < count; i++) {
        if (i >= valuesCapacity) {
            return raiseAssertionViolation(this, "values", "too many values",
                                           cons(Object::makeFixnum(i), EmptyList));
        }
        valuesBuffer[i - 1] = values[i];
    }
    valuesCount = count;
    return values[0];
}

Object VM::setTwoValues(Object first, Object second)
{
    valuesBuffer[0] = second;
    valuesCount = 2;
    return first;
}

// --- Active ports --------------------------------------------------------------

void VM::registerActivePort(Object port)
{
    if (activePortsCount == activePortsCapacity) {
        const int capacity = activePortsCapacity ? activePortsCapacity * 2 : 8;
        auto* grown = static_cast<Object*>(GC_malloc(sizeof(Object) * capacity));
        if (activePortsCount) std::memcpy(grown, activePortsBegin, sizeof(Object) * activePortsCount);
        if (activePortsBegin) GC_free(activePortsBegin);
        activePortsBegin = grown;
        activePortsCapacity = capacity;
    }
    activePortsBegin[activePortsCount++] = port;
}

void VM::unregisterActivePort(Object port)
{
    for (int i = 0; i < activePortsCount; i++) {
        if (activePortsBegin[i] == port) {
            std::memmove(activePortsBegin + i, activePortsBegin + i + 1,
                         sizeof(Object) * (activePortsCount - i - 1));
            activePortsCount--;
            return;
        }
    }
}

void VM::flushActivePorts()
{
    // Take each port off the list before flushing it, so a port error that
    // ends the process during the flush cannot flush the same port again.
    while (activePortsCount > 0) {
        Object port = activePortsBegin[0];
        std::memmove(activePortsBegin, activePortsBegin + 1, sizeof(Object) * (activePortsCount - 1));
        activePortsCount--;
        flushPortForExit(port);
    }
}

void VM::exitWithStatus(int status)
{
    flushActivePorts();
    std::exit(exitStatusAfterFlushing(status));  // output lost at exit is a failure
}

// --- Stack growth ---------------------------------------------------------------

void VM::expandStack(int words)
{
    // Grow by at least a tenth, and by at least the need plus a margin, so a
    // closure whose maxStack exceeds a tenth still fits after one growth.
    int64_t grow = stackSize / 10;
    if (grow < int64_t(words) + 64) grow = int64_t(words) + 64;
    const int64_t newSize = int64_t(stackSize) + grow;
    // Beyond 64M words (512 MiB) a stack is a runaway recursion.
    constexpr int64_t MaxStackWords = int64_t(1) << 26;
    Object* block = newSize <= MaxStackWords
                        ? static_cast<Object*>(GC_malloc(sizeof(Object) * newSize))
                        : nullptr;
    if (!block) {
        throwAssertionViolation(this, "#<closure>", "stack overflow",
                                cons(Object::makeFixnum(sp - stackBase), EmptyList));
    }
    const ptrdiff_t used = sp - stackBase;
    std::memcpy(block, stackBase, sizeof(Object) * used);
    const ptrdiff_t fpOffset = fp ? fp - stackBase : -1;
    // Saved frame pointers are stack offsets, so nothing inside the frames
    // needs rebasing.
    stackBase = block;
    stackSize = static_cast<int32_t>(newSize);
    stackEnd = block + newSize;
    sp = block + used;
    fp = fpOffset < 0 ? nullptr : block + fpOffset;
}

Object makeListFromStack(const Object* position, int n)
{
    Object list = EmptyList;
    for (int i = 1; i <= n; i++) list = cons(position[-i], list);
    return list;
}

Object makeClosureCell(Closure* payload) { return makeHeapCell(HeapKind::Closure, payload); }

Object makeSavedStack(const Object* from, int count)
{
    auto* s = static_cast<SavedStack*>(GC_malloc(sizeof(SavedStack)));
    s->words = static_cast<Object*>(GC_malloc(sizeof(Object) * (count > 0 ? count : 1)));
    std::memcpy(s->words, from, sizeof(Object) * count);
    s->count = count;
    s->runDepth = 0;
    s->runSerial = 0;
    return makeHeapCell(HeapKind::SavedStack, s);
}

// --- Escape sites -------------------------------------------------------------------

EscapeSite::EscapeSite(VM* v) : vm(v), previous(v->escapeTop), ioTopAtArming(currentIoErrorSite())
{
    vm->escapeTop = this;
}

EscapeSite::~EscapeSite()
{
    if (vm->escapeTop == this) vm->escapeTop = previous;
}

void EscapeSite::land()
{
    vm->escapeTop = previous;
    // Port-error sites armed below this frame died with the long jump.
    resetIoErrorSites(static_cast<IoErrorSite*>(ioTopAtArming));
    vm->printException(vm->errorObject);
    vm->exitWithStatus(-1);
    std::abort();  // exitWithStatus never returns
}

}  // namespace scheme
