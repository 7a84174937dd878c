// VM: the one virtual machine of the process.
//
// The VM owns the six registers the run loop works on, the growing stack,
// the top-level namespace, the current ports, the multiple-values buffer,
// the R6RS-mode flag, the list of ports flushed at exit and the stack of
// armed escape sites. Exactly one VM exists; start-up makes it and every
// builtin receives it as its first argument.
//
// Stack and frames (the stack grows upwards; sp is the next free word):
//
//   call frame   [return address, saved dc, saved cl, saved fp] args...
//   let frame    [saved dc, saved fp] locals...
//
// A saved frame pointer is stored as a Fixnum word offset from stackBase
// (see encodeFrame/decodeFrame), never as a raw address. That is what lets
// expandStack move the whole stack to a bigger block with one copy, and
// what keeps a SavedStack (a continuation) valid when it is restored into a
// stack that has moved since it was captured. For the same reason native
// code that saves registers around a nested run saves sp and fp as offsets
// (RegisterSnapshot).
//
// fp is null at the start of a nested run (until its first call), so stack
// traces never walk below the innermost native entry.
//
// Invariants while code runs: stackBase <= sp <= stackEnd; every push site
// has checked its need against stackEnd beforehand (calls check a closure's
// maxStack once per call, never per push); valuesCount <= valuesCapacity.
//
// Registers are written back to the VM before anything that can allocate,
// call out or escape: builtins always see the current sp/fp/pc. The stack
// block is not collected memory: the collector scans stackBase .. sp of
// every live VM as a root, so sp must be written back before every
// allocation (words above it are not scanned and keep nothing alive).
//
// Growth doubles the block. At a safe point (the outermost run, between
// instructions) the mapping is moved without a copy; elsewhere a native
// frame may still point into the block, so the contents are copied to a new
// block and the old one is retired, released at the next safe point.
#ifndef SCHEME_CORE_VM_H
#define SCHEME_CORE_VM_H

#include <csetjmp>
#include <cstdint>

#include "core/Builtin.h"
#include "core/Closure.h"
#include "core/Object.h"

namespace scheme {

// An armed target of the top-level escape. Sites are scoped: the VM keeps a
// stack of them and a throw always lands in the innermost live one, so no
// long jump ever reaches a frame that has returned. Every landing prints the
// exception and ends the process with status -1 (255).
class EscapeSite;
class IoErrorSite;

// One live activation of the run loop (the outermost, or a nested run made
// by native code). Continuations remember the run they were captured in: a
// continuation invoked in a deeper run long-jumps back to its own run
// (abandoning the native frames between), and one whose run has returned
// raises instead of continuing on a dead native frame. Runs at depth 0 are
// interchangeable: top-level forms may re-enter each other's continuations.
struct RunLevel {
    jmp_buf buffer;
    RunLevel* previous;
    int depth;
    uint32_t serial;
    EscapeSite* escapeTopAtEntry;
    IoErrorSite* ioTopAtEntry;
    Object loadPortsAtEntry;
};

class VM {
public:
    VM(int stackSize, Object outputPort, Object errorPort, Object inputPort, bool profilerFlag);
    virtual ~VM();
    virtual void flushActivePorts();
    [[noreturn]] virtual void exitWithStatus(int status);

    // Registers ----------------------------------------------------------
    Object ac;       // accumulator; the first value of a multiple-value result
    Object dc;       // display closure whose free variables the code reads
    Object cl;       // the procedure running
    Object* fp;      // first argument/local of the current frame (null at nested entry)
    Object* sp;      // next free stack word
    Object* pc;      // next threaded code word

    // Stack ----------------------------------------------------------------
    int32_t stackSize;
    Object* stackBase;
    Object* stackEnd;

    Object nameSpace;         // EqHashTable: Symbol -> GlobalCell
    Object lookupMissMarker;  // 0: a value no GlobalCell can have

    Object outPort;
    Object errPort;
    Object inPort;

    Object errorObject;       // text built by throwWithStackTrace
    Object returnStub[2];     // [RETURN handler, Fixnum 0]
    Object outerSourceInfo;   // (#f <top-level>)
    bool profilerFlag;

    // Multiple values: value 1 in ac, values 2.. in valuesBuffer[0..].
    int32_t valuesCapacity;
    int32_t valuesCount;
    Object* valuesBuffer;

    bool r6rsMode;
    // Set for programs loaded without the library system: defining a
    // builtin's name is refused as defining a global twice (the builtins'
    // references are compiled by position and would never see it).
    bool reservesBuiltinNames;
    // The system's own raise and string-foldcase, taken when the boot images
    // have run (FalseValue before): native code calls these, whatever a
    // program later assigns to the globals.
    Object systemRaise;
    Object systemStringFoldcase;

    // Ports flushed by flushActivePorts, in registration order.
    Object* activePortsBegin;
    int32_t activePortsCount;
    int32_t activePortsCapacity;

    EscapeSite* escapeTop;    // innermost armed escape site, or null
    RunLevel* runTop;         // innermost live run of the loop, or null
    uint32_t runSerial;       // serial of the last run started
    Object pendingRestore;    // SavedStack carried by a cross-run jump
    // The ports of the files being loaded, innermost first. A load ends by
    // closing its port: normally, or, when a continuation leaves it for an
    // outer run, when that run resumes (closeLoadPortsAbove).
    Object loadPorts;

    // Stack blocks replaced while native frames could point into them.
    static constexpr int MaxRetiredStacks = 32;
    struct RetiredStack {
        Object* block;
        size_t words;
    };
    RetiredStack retiredStacks[MaxRetiredStacks];
    int retiredStackCount;

    VM* nextLive;             // the registry of VMs whose stacks are roots

    // Small services --------------------------------------------------------
    bool isOnStack(const Object* p) const { return stackBase <= p && p <= stackEnd; }
    bool isR6rsMode() const { return r6rsMode; }
    Object currentOutputPort() const { return outPort; }
    Object errorPort() const { return errPort; }
    Object currentInputPort() const { return inPort; }
    void setCurrentOutputPort(Object port) { outPort = port; }
    void setCurrentInputPort(Object port) { inPort = port; }

    // Globals. globalValue raises "unbound variable" (who "symbol-value2")
    // and returns UnspecifiedValue for an unbound symbol.
    Object globalValue(Object symbol);
    Object globalValueOrFalse(Object symbol);
    // The GlobalCell of a symbol, or Object() (0) when unbound.
    Object lookupGlobalCell(Object symbol);
    // Binds name to value. An existing cell is updated in place, so code
    // that has already resolved the cell sees the new value.
    void defineGlobal(const CodePoint* name, Object value);
    void defineGlobal(Object symbol, Object value);

    Object setValues(int count, const Object* values);
    Object setTwoValues(Object first, Object second);

    void registerActivePort(Object port);
    void unregisterActivePort(Object port);

    // Grows the stack so that `words` more fit above sp (at least doubling
    // it) and moves sp/fp along; escapes with "stack overflow" beyond the
    // limit. atSafePoint: no native frame points into the stack (the run
    // loop of the outermost run between instructions), so the block may
    // move without a copy and retired blocks are released.
    void expandStack(int words, bool atSafePoint = false);
    // Makes sure `need` more words fit above sp, growing when they do not.
    void ensureStack(int need) {
        if (sp + need >= stackEnd) expandStack(need);
    }
    void releaseRetiredStacks();
    // Closes the ports of the loads begun since `kept` was the list.
    void closeLoadPortsAbove(Object kept);
    // The escape of a nested run that the native stack has no room for;
    // the irritant is the nesting depth.
    [[noreturn]] void throwNativeStackOverflow();
    // The most words a stack may have; beyond it a recursion is a runaway.
    static constexpr int64_t MaxStackWords = int64_t(1) << 26;

    // Frame-pointer words as stored on the stack.
    Object encodeFrame(const Object* f) const {
        return f ? Object::makeFixnum(f - stackBase) : Object::makeFixnum(-1);
    }
    Object* decodeFrame(Object w) const {
        const int64_t off = w.toFixnum();
        return off < 0 ? nullptr : stackBase + off;
    }

    // Running code -------------------------------------------------------
    // The threaded-code entry. With labelTableFlag it only returns the
    // label table (an array of 3296 handler references indexed by the
    // Instruction word).
    static Object dispatchLoop(VM* vm, Object* code, word unused, bool labelTableFlag);
    static const Object* labelTable();

    // Permanent code (the boot images', which never goes away) is threaded
    // into pointer-free memory beside a pool of the objects it refers to.
    Object runCode(const Object* code, int n, bool permanent = false);
    Object runCodeVector(Object vector, bool permanent = false);

    Object callWith0(Object proc);
    Object callWith1(Object proc, Object arg);
    Object callWith2Guarded(Object proc, Object x, Object y);
    Object callWith3(Object proc, Object x, Object y, Object z);
    Object callGlobalWith1(Object symbol, Object arg);
    Object compileExpression(Object expr);
    Object compileWithoutHalt(Object expr);
    Object vmApply(Object codeList, Object argList);

    // Scheduled calls: only from inside a builtin. The call runs when the
    // builtin has returned to the run loop; its value becomes the builtin's.
    // scheduleApply turns apply's own call (its builtinArgc argument words,
    // procedure first, list last) into the call of the procedure.
    void scheduleApply(int builtinArgc);
    Object scheduleCallWith0(Object proc);
    Object scheduleCallWith1(Object proc, Object arg);
    Object scheduleEvalCompiled(Object codeVector);
    Object scheduleEval(Object expr);

    // Booting and loading ------------------------------------------------
    void bootFromImages();
    void enterR6rsMode(bool debugExpand);
    // False when the file cannot be opened; a read error escapes.
    bool loadFile(Object fileNameString);
    void loadWithLoadPath(Object fileNameString);

    // Stack traces and the escape ---------------------------------------
    Object stackTraceText();
    [[noreturn]] void throwWithStackTrace(Object error);
    void printException(Object error);
    void dumpStackFrame();
    void dumpCode(Object codeVector);
    [[noreturn]] void showStack(const char* file, int line);
};

// A fresh proper list of the n words just below position, deepest first.
Object makeListFromStack(const Object* position, int n);

// Saved registers of a native call into Scheme. sp and fp are kept as
// offsets so a stack growth during the nested run does not invalidate them.
struct RegisterSnapshot {
    Object ac, dc, cl;
    Object* pc;
    intptr_t fpOffset;  // -1 for a null fp
    intptr_t spOffset;

    explicit RegisterSnapshot(const VM* vm)
        : ac(vm->ac), dc(vm->dc), cl(vm->cl), pc(vm->pc),
          fpOffset(vm->fp ? vm->fp - vm->stackBase : -1), spOffset(vm->sp - vm->stackBase) {}
    void restore(VM* vm) const {
        vm->ac = ac;
        vm->dc = dc;
        vm->cl = cl;
        vm->pc = pc;
        vm->fp = fpOffset < 0 ? nullptr : vm->stackBase + fpOffset;
        vm->sp = vm->stackBase + spOffset;
    }
};

// A scoped top-level escape site. Construct it, then test setjmp on its
// buffer at once (KELP_ESCAPE_SITE does both); a throw lands there, the site
// prints "\n Exception:\n~a\n" with the VM's errorObject and the process
// exits with status -1. The destructor disarms it on the normal path. No
// object with a non-trivial destructor may live in the frames between the
// site and a throw: the long jump runs none of them.
class EscapeSite {
public:
    explicit EscapeSite(VM* vm);
    ~EscapeSite();
    EscapeSite(const EscapeSite&) = delete;
    EscapeSite& operator=(const EscapeSite&) = delete;
    [[noreturn]] void land();

    jmp_buf buffer;
    VM* vm;
    EscapeSite* previous;
    void* ioTopAtArming;  // port-error sites live when this one was armed
};

#define KELP_ESCAPE_SITE(vmPointer, name) \
    ::scheme::EscapeSite name(vmPointer); \
    if (setjmp(name.buffer) != 0) name.land()

}  // namespace scheme

#endif  // SCHEME_CORE_VM_H
