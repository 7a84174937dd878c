// VM state: construction, globals, multiple values, active ports, stack
// growth and the scoped escape sites.
#include "core/VM.h"

#include <gc/gc.h>
#include <gc/gc_mark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "builtins/data/EqHashTable.h"
#include "core/Raise.h"
#include "core/RunLoopSupport.h"
#include "core/SymbolTable.h"
#include "io/Port.h"
#include "io/QuietClose.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/StackMemory.h"

namespace scheme {

namespace {

EqHashTable* namespaceTable(Object ns) { return static_cast<EqHashTable*>(ns.heapPayload()); }

// Every constructed VM, newest first. The head is a static (a root), the
// links live in the VMs themselves.
VM* liveVMs = nullptr;
GC_push_other_roots_proc previousRootPusher = nullptr;

// Called by the collector while it marks: the live part of each stack.
void GC_CALLBACK pushVMStacks()
{
    for (VM* vm = liveVMs; vm; vm = vm->nextLive) {
        if (vm->stackBase && vm->sp > vm->stackBase) GC_push_all(vm->stackBase, vm->sp);
    }
    if (previousRootPusher) previousRootPusher();
}

void registerLiveVM(VM* vm)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        previousRootPusher = GC_get_push_other_roots();
        GC_set_push_other_roots(pushVMStacks);
    }
    vm->nextLive = liveVMs;
    liveVMs = vm;
}

void unregisterLiveVM(VM* vm)
{
    for (VM** p = &liveVMs; *p; p = &(*p)->nextLive) {
        if (*p == vm) {
            *p = vm->nextLive;
            return;
        }
    }
}

}  // namespace

VM::VM(int size, Object outputPort, Object errorPort, Object inputPort, bool profiler)
    : ac(EmptyList), dc(EmptyList), cl(EmptyList), fp(nullptr), sp(nullptr), pc(nullptr),
      stackSize(size), stackBase(nullptr), stackEnd(nullptr), nameSpace(), lookupMissMarker(),
      outPort(outputPort), errPort(errorPort), inPort(inputPort), errorObject(EmptyList),
      returnStub{Object(), Object()}, outerSourceInfo(FalseValue), profilerFlag(profiler),
      valuesCapacity(256), valuesCount(0), valuesBuffer(nullptr), r6rsMode(false),
      reservesBuiltinNames(false), systemRaise(FalseValue), systemStringFoldcase(FalseValue),
      activePortsBegin(nullptr), activePortsCount(0), activePortsCapacity(0), escapeTop(nullptr),
      runTop(nullptr), runSerial(0), pendingRestore(FalseValue), loadPorts(EmptyList), retiredStacks{}, retiredStackCount(0),
      nextLive(nullptr)
{
    stackBase = mapStackBlock(stackSize);
    valuesBuffer = static_cast<Object*>(GC_malloc(sizeof(Object) * valuesCapacity));
    if (!stackBase || !valuesBuffer) {
        std::fputs("cannot allocate the VM stack\n", stderr);
        std::exit(-1);
    }
    stackEnd = stackBase + stackSize;
    sp = fp = stackBase;
    registerLiveVM(this);
    nameSpace = makeEqHashTable();
    outerSourceInfo = makeList2(FalseValue, internLiteral("<top-level>"));
}

VM::~VM()
{
    unregisterLiveVM(this);
    releaseRetiredStacks();
    unmapStackBlock(stackBase, stackSize);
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

void VM::expandStack(int words, bool atSafePoint)
{
    const int64_t used = sp - stackBase;
    const int64_t atLeast = used + int64_t(words) + 64;
    int64_t newSize = int64_t(stackSize) * 2;
    if (newSize < atLeast) newSize = atLeast;
    if (newSize > MaxStackWords) newSize = MaxStackWords;
    Object* block = nullptr;
    if (newSize >= atLeast) {
        if (atSafePoint) {
            releaseRetiredStacks();
            block = remapStackBlock(stackBase, stackSize, newSize);
        } else if (retiredStackCount < MaxRetiredStacks) {
            block = mapStackBlock(newSize);
            if (block) {
                std::memcpy(block, stackBase, sizeof(Object) * used);
                retiredStacks[retiredStackCount++] = RetiredStack{stackBase, size_t(stackSize)};
            }
        }
    }
    if (!block) {
        throwAssertionViolation(this, "#<closure>", "stack overflow", cons(Object::makeFixnum(used), EmptyList));
    }
    // Saved frame pointers are stack offsets, so nothing inside the frames
    // needs rebasing.
    const ptrdiff_t fpOffset = fp ? fp - stackBase : -1;
    stackBase = block;
    stackSize = static_cast<int32_t>(newSize);
    stackEnd = block + newSize;
    sp = block + used;
    fp = fpOffset < 0 ? nullptr : block + fpOffset;
}

void VM::throwNativeStackOverflow()
{
    const int depth = runTop ? runTop->depth + 1 : 0;
    throwAssertionViolation(this, "#<closure>", "stack overflow", cons(Object::makeFixnum(depth), EmptyList));
}

void VM::closeLoadPortsAbove(Object kept)
{
    while (loadPorts != kept && loadPorts.isPair()) {
        const Object port = loadPorts.car();
        loadPorts = loadPorts.cdr();
        closeWithoutEscape(port.toTextualInputPort());
    }
}

void VM::releaseRetiredStacks()
{
    for (int i = 0; i < retiredStackCount; i++) unmapStackBlock(retiredStacks[i].block, retiredStacks[i].words);
    retiredStackCount = 0;
}

Object makeListFromStack(const Object* position, int n)
{
    Object list = EmptyList;
    for (int i = 1; i <= n; i++) list = cons(position[-i], list);
    return list;
}

Object makeClosureObject(int freeCount, int extraWords)
{
    const size_t words = 1 + sizeof(Closure) / sizeof(word) + static_cast<size_t>(freeCount) + static_cast<size_t>(extraWords);
    auto* block = static_cast<word*>(allocateScanned(words * sizeof(word)));
    block[0] = headerOf(HeapKind::Closure);
    Object closure = Object::fromPointer(block);
    closure.toClosure()->freeCount = freeCount;
    return closure;
}

Object makeSavedStack(const Object* from, int count)
{
    // One block: the header, the fields, then the words.
    auto* block = static_cast<word*>(allocateScanned(sizeof(word) + sizeof(SavedStack) + sizeof(Object) * count));
    block[0] = headerOf(HeapKind::SavedStack);
    Object cell = Object::fromPointer(block);
    SavedStack* s = cell.toSavedStack();
    s->words = reinterpret_cast<Object*>(reinterpret_cast<char*>(s) + sizeof(SavedStack));
    std::memcpy(s->words, from, sizeof(Object) * count);
    s->count = count;
    s->runDepth = 0;
    s->runSerial = 0;
    s->frameAt = -1;
    s->frameWords = 0;
    return cell;
}

// A call frame is four words (return address, dc, cl, fp); at the bottom
// of the stack fewer may stand below the dropped words.
Object makeEscapeStack(const Object* base, int height, int dropped)
{
    const int frameEnd = height - dropped > 0 ? height - dropped : 0;
    const int frameAt = frameEnd >= 4 ? frameEnd - 4 : 0;
    Object cell = makeSavedStack(base + frameAt, frameEnd - frameAt);
    SavedStack* s = cell.toSavedStack();
    s->frameWords = s->count;
    s->count = height;
    s->frameAt = frameAt;
    return cell;
}

// The same call made again at the same depth pushes the same frame words,
// so those alone cannot tell an escape's own frame from a later one. The
// frame's return address is therefore moved to code in the escape's
// closure that jumps on to it: while the frame stands its words are that
// escape's (and a full continuation's copy of the stack keeps them), and
// once it has returned no frame pushed later has them. An escape made on a
// frame that already returns through such code shares it.
void claimEscapeFrame(Object* base, int height, int dropped, Object* trampoline)
{
    const int frameAt = height - dropped - 4;
    if (frameAt < 0) return;
    Object* frame = base + frameAt;
    // Only a frame as FRAME pushes it: a code address, a procedure, the
    // caller's frame pointer below it (-1 for none).
    const Object savedFp = frame[3];
    if (!savedFp.isFixnum() || savedFp.toFixnum() < -1 || savedFp.toFixnum() > frameAt) return;
    if (!frame[2].isProcedure() || !frame[0].isPointer()) return;
    const Object nop = handlerOf(Op::NOP), jump = handlerOf(Op::LOCAL_JMP);
    auto* code = reinterpret_cast<Object*>(frame[0].raw());
    if (code[0] == nop && code[1] == jump) return;
    const std::ptrdiff_t offset = code - (trampoline + 2);
    if (offset > Object::FixnumMax || offset < -Object::FixnumMax) return;
    trampoline[0] = nop;
    trampoline[1] = jump;
    trampoline[2] = Object::makeFixnum(offset);
    trampoline[3] = frame[0];  // keeps the code it jumps to alive
    frame[0] = Object(reinterpret_cast<word>(trampoline));
}

bool isEscapeLive(const SavedStack* s, const Object* base, const Object* sp)
{
    return sp - base >= s->frameAt + s->frameWords &&
           std::memcmp(base + s->frameAt, s->words, sizeof(Object) * s->frameWords) == 0;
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
