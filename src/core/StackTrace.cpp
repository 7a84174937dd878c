// Stack traces, the top-level escape and the debugging dumps.
//
// The trace walks call frames from the current fp: the word at fp - 1 is
// the caller's saved fp (a stack offset), the word at fp - 2 the caller's
// procedure. Every frame it cannot verify ends the walk, so it never reads
// outside the stack; a nested run starts with a null fp, so a trace stops
// at the innermost native entry.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <string>

#include <gc/gc.h>

#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/RunLoopSupport.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "core/VMNeighbours.h"

namespace scheme {

namespace {

constexpr int MaxTraceFrames = 20;

std::string formatted(const char* templateText, Object args)
{
    return vmPrintToText(vmFormat(templateText, args), false);
}

// Appends the line of one procedure; false when it is not described.
bool describe(VM*, Object p, int n, std::string& out)
{
    if (p.isClosure()) {
        Object info = p.toClosure()->sourceInfo;
        if (!info.isPair()) return false;
        out += formatted("    ~d. ", makeList1(Object::makeFixnum(n)));
        Object location = info.car();
        Object nameAndFormals = info.cdr();
        if (location == FalseValue || !location.isPair()) {
            out += formatted("~a: <unknown location>\n", makeList1(vmUngensymList(nameAndFormals)));
            return true;
        }
        Object file = location.car();
        Object line = location.cdr().isPair() ? location.cdr().car() : FalseValue;
        Object shown = vmUngensymList(nameAndFormals);
        if (nameAndFormals.isPair() && nameAndFormals.car() == internLiteral("lambda")) {
            shown = makeList3(internLiteral("lambda"), vmUngensymList(nameAndFormals.cdr()),
                              internLiteral("..."));
        }
        out += formatted("~a:  ~a:~a\n", makeList3(shown, file, line));
        return true;
    }
    if (p.isSubr()) {
        out += formatted("    ~d. ", makeList1(Object::makeFixnum(n)));
        // Named through the registry rather than shown as #f.
        out += formatted("~a: <subr>\n", makeList1(builtinProcedureName(p)));
        return true;
    }
    if (p.isRegMatch() || p.isRegexp()) {
        out += formatted("    ~d. ", makeList1(Object::makeFixnum(n)));
        out += formatted(p.isRegMatch() ? "<reg-match>: ~a\n" : "<regexp>: ~a\n", makeList1(p));
        return true;
    }
    return false;
}

}  // namespace

Object VM::stackTraceText()
{
    std::string out;
    Object cur = cl;
    Object* f = fp;
    int n = 1;
    for (;;) {
        if (describe(this, cur, n, out)) n++;
        if (n > MaxTraceFrames) {
            out += "      ... (more stack dump truncated)\n";
            break;
        }
        // f may lie above sp: a tail call of a builtin leaves fp at the frame
        // it replaced, whose words are still in place.
        if (!f || f <= stackBase + 1 || f > stackEnd) break;
        const Object q = f[-2];
        const Object g = f[-1];
        if (q.isPointer() && isOnStack(reinterpret_cast<const Object*>(q.raw()))) break;
        if (!q.isHeapObject() || !(q.isClosure() || q.isSubr())) break;
        if (!g.isFixnum() || g.toFixnum() < 0 || stackBase + g.toFixnum() > stackEnd) break;
        cur = q;
        f = stackBase + g.toFixnum();
    }
    return makeStringFromCString(out.c_str());
}

void VM::throwWithStackTrace(Object error)
{
    Object trace = stackTraceText();
    errorObject = vmFormat("~a\n Stack trace:\n~a\n", makeList2(error, trace));
    EscapeSite* site = escapeTop;
    if (!site) {
        // No armed site: report here instead of jumping into a dead frame.
        resetIoErrorSites(nullptr);
        printException(errorObject);
        exitWithStatus(-1);
        std::abort();
    }
    std::longjmp(site->buffer, -1);
}

void VM::printException(Object error)
{
    vmDisplayOnPort(errPort, vmFormat("\n Exception:\n~a\n", makeList1(error)));
}

Object closureSourceInfoString(Object closure)
{
    Object s = closure.isClosure() ? closure.toClosure()->sourceInfo : FalseValue;
    if (!s.isPair()) return makeStringFromCString("#<closure>");
    Object location = s.car();
    Object nameAndFormals = vmUngensymList(s.cdr());
    if (location.isPair()) {
        Object line = location.cdr().isPair() ? location.cdr().car() : FalseValue;
        return vmFormat("~a :~a:~d", makeList3(nameAndFormals, location.car(), line));
    }
    return vmFormat("~a : unknown location", makeList1(nameAndFormals));
}

bool isPrintableWord(Object w)
{
    if (w.isFixnum() || w.isChar() || w.isInstruction() || w.isCompilerInstruction()) return true;
    if (w.isImmediate()) return w.raw() <= FillMarker.raw();
    if (!w.isPointer()) return false;
    void* p = reinterpret_cast<void*>(w.raw());
    return GC_base(p) == p;
}

Object rawWordText(Object w)
{
    char raw[32];
    std::snprintf(raw, sizeof raw, "#<word %" PRIxPTR ">", static_cast<uintptr_t>(w.raw()));
    return makeStringFromCString(raw);
}

namespace {

// A frame word is not always an object (return addresses, saved frame
// pointers, a loop's raw words), and a block start in a frame need not hold
// one either: of the pointers, only closures go to the printer.
Object stackWordText(Object w)
{
    if (isPrintableWord(w) && (!w.isPointer() || (w.isHeapObject() && w.isClosure()))) return w;
    return rawWordText(w);
}

}  // namespace

void VM::dumpStackFrame()
{
    Object previous = dc.isClosure() ? dc.toClosure()->previousDisplay() : FalseValue;
    vmWriteToStderr(vmFormat("==========dc=~a prev=~a \n", makeList2(dc, previous)));
    if (fp && fp + 1 < stackEnd) vmWriteToStderr(vmFormat("~d: ~a\n", makeList2(Object::makeFixnum(1), stackWordText(fp[1]))));
    if (fp && fp < stackEnd) vmWriteToStderr(vmFormat("~d: ~a\n", makeList2(Object::makeFixnum(0), stackWordText(fp[0]))));
    std::fflush(stderr);
}

void VM::dumpCode(Object codeVector)
{
    if (!codeVector.isVector()) return;
    Vector* v = codeVector.toVector();
    for (size_t i = 0; i < v->length(); i++) {
        Object w = v->ref(i);
        if (w.isInstruction()) {
            vmWriteToStderr(vmFormat("\n~a ", makeList1(makeStringFromCodePoints(instructionName(w)))));
        } else {
            vmWriteToStderr(vmFormat("~a ", makeList1(w)));
        }
    }
    std::fflush(stderr);
}

void VM::showStack(const char* file, int line)
{
    std::printf("** STACK %s:%d\n", file, line);
    std::fflush(stdout);
    throwAssertionViolation(this, "vm", "don't use showStack", EmptyList);
}

}  // namespace scheme
