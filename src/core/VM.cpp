// VM state: construction, globals, multiple values, active ports, stack
// growth and the scoped escape sites.
#include "core/VM.h"

#include <gc/gc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Raise.h"
#include "core/VMStandIns.h"

namespace scheme {

using namespace standin;

namespace {

// TEMPORARY namespace table until EqHashTable lands: open addressing over a
// Vector of [symbol, cell] slot pairs, keyed by the symbol's word.
constexpr int InitialNamespaceSlots = 1024;
int namespaceCount = 0;

Object makeNamespaceTable(int slots) { return makeVectorCell(slots * 2, Object()); }

size_t hashWord(word w) { return (w >> 3) * 0x9E3779B97F4A7C15ull; }

Object* findSlot(Object table, Object key)
{
    VectorLayout* v = vectorOf(table);
    const size_t slots = v->length / 2;
    size_t i = hashWord(key.raw()) & (slots - 1);
    for (;;) {
        Object* slot = &v->elements[i * 2];
        if (slot[0] == key || slot[0] == Object()) return slot;
        i = (i + 1) & (slots - 1);
    }
}

void namespaceSet(VM* vm, Object key, Object cell)
{
    Object* slot = findSlot(vm->nameSpace, key);
    if (slot[0] == Object()) {
        const int slots = vectorOf(vm->nameSpace)->length / 2;
        if ((namespaceCount + 1) * 2 > slots) {
            Object old = vm->nameSpace;
            vm->nameSpace = makeNamespaceTable(slots * 2);
            VectorLayout* ov = vectorOf(old);
            for (int i = 0; i < ov->length; i += 2) {
                if (ov->elements[i] != Object()) {
                    Object* s = findSlot(vm->nameSpace, ov->elements[i]);
                    s[0] = ov->elements[i];
                    s[1] = ov->elements[i + 1];
                }
            }
            slot = findSlot(vm->nameSpace, key);
        }
        namespaceCount++;
        slot[0] = key;
    }
    slot[1] = cell;
}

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
    namespaceCount = 0;
    nameSpace = makeNamespaceTable(InitialNamespaceSlots);
}

VM::~VM()
{
    if (activePortsBegin) GC_free(activePortsBegin);
}

// --- Globals ----------------------------------------------------------------

Object VM::lookupGlobalCell(Object symbol)
{
    Object* slot = findSlot(nameSpace, symbol);
    return slot[0] == Object() ? lookupMissMarker : slot[1];
}

Object VM::globalValue(Object symbol)
{
    Object cell = lookupGlobalCell(symbol);
    if (cell == lookupMissMarker) {
        return raiseAssertionViolation(this, "symbol-value2", "unbound variable",
                                       cons(symbol, EmptyList));
    }
    return valueCellOf(cell)->value;
}

Object VM::globalValueOrFalse(Object symbol)
{
    Object cell = lookupGlobalCell(symbol);
    return cell == lookupMissMarker ? FalseValue : valueCellOf(cell)->value;
}

void VM::defineGlobal(Object symbol, Object value)
{
    Object cell = lookupGlobalCell(symbol);
    if (cell != lookupMissMarker) {
        valueCellOf(cell)->value = value;  // resolved references keep seeing it
        return;
    }
    namespaceSet(this, symbol, makeValueCell(HeapKind::GlobalCell, value));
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

// Defined by the port module; until it lands the weak default flushes nothing.
__attribute__((weak)) void flushPortForExit(Object) {}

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
    std::exit(status);
}

// --- Stack growth ---------------------------------------------------------------

void VM::expandStack(int words)
{
    // Grow by at least a tenth, and by at least the need plus a margin, so a
    // closure whose maxStack exceeds a tenth still fits after one growth.
    int64_t grow = stackSize / 10;
    if (grow < int64_t(words) + 64) grow = int64_t(words) + 64;
    const int64_t newSize = int64_t(stackSize) + grow;
    Object* block = newSize < (int64_t(1) << 31) / int64_t(sizeof(Object))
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

Object makeClosureCell(Closure* payload) { return makeCell(HeapKind::Closure, payload); }

Object makeSavedStack(const Object* from, int count)
{
    auto* s = static_cast<SavedStack*>(GC_malloc(sizeof(SavedStack)));
    s->words = static_cast<Object*>(GC_malloc(sizeof(Object) * (count > 0 ? count : 1)));
    std::memcpy(s->words, from, sizeof(Object) * count);
    s->count = count;
    s->runDepth = 0;
    s->runSerial = 0;
    return makeCell(HeapKind::SavedStack, s);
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
