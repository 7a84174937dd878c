// disasm and print-stack: debugging aids over compiled code and the stack.
//
// disasm prints the words of a closure's code, from the two words before
// its CLOSURE instruction to the end of its body, each threaded handler
// address mapped back to its instruction name. A closure holds only a
// pointer into its code, so the window is clamped to the collector block
// that holds the code: disasm never reads outside it, and a word it cannot
// trust as an object (an unused word at the block's end) is shown as a raw
// word instead of being handed to the printer.
#include <gc/gc.h>

#include <cinttypes>
#include <cstdio>

#include "core/Instructions.h"
#include "core/Builtin.h"
#include "core/Closure.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/RunLoopSupport.h"
#include "core/VM.h"
#include "io/Printer.h"
#include "platform/OsText.h"

namespace scheme {

namespace {

// The CLOSURE instruction and its six operands stand before the body.
constexpr ptrdiff_t WordsBeforeBody = 9;

void writeOut(Object text)
{
    if (!text.isString()) return;
    std::fputs(osTextFrom(text.toString()->data()), stdout);
    std::fflush(stdout);
}

}  // namespace

// The instruction whose handler address is w (a fused form's stands for
// its first instruction), or -1.
int opcodeOfHandler(const Object* labels, Object w)
{
    if (!labels) return -1;
    return instructionOfHandler(w);
}

Object disasmEx(VM* vm, int argc, Object* argv)
{
    const char* who = "disasm";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkType(vm, who, "closure", argv[0], argv[0].isClosure()));
    const Closure* c = argv[0].toClosure();
    Object* body = c->body;
    void* base = body ? GC_base(body) : nullptr;
    if (!base) {
        writeOut(formatToString("\n#<code outside the collected heap>", EmptyList));
        return UnspecifiedValue;
    }
    const Object* blockStart = static_cast<const Object*>(base);
    const Object* blockEnd = blockStart + GC_size(base) / sizeof(Object);
    // A continuation's code shares the closure's own block: only its code.
    const bool ownBlock = base == reinterpret_cast<void*>(argv[0].raw());
    const Object* from = ownBlock ? body : body - WordsBeforeBody < blockStart ? blockStart : body - WordsBeforeBody;
    const Object* to = body + (c->size > 0 ? c->size : 0);
    if (to > blockEnd) to = blockEnd;
    const Object* labels = VM::labelTable();
    for (const Object* p = from; p < to; p++) {
        const Object w = *p;
        const int op = opcodeOfHandler(labels, w);
        if (op >= 0) {
            writeOut(formatToString("\n~a ", makeList1(makeStringFromCString(instructionNameAscii(instructionWord(static_cast<Op>(op)))))));
        } else if (isPrintableWord(w)) {
            writeOut(formatToString("~a ", makeList1(w)));
        } else {
            writeOut(formatToString("~a ", makeList1(rawWordText(w))));
        }
    }
    return UnspecifiedValue;
}

Object printStackEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "print-stack", argc, 0));
    vm->dumpStackFrame();
    return UnspecifiedValue;
}

}  // namespace scheme
