// The neighbours' functions behind the VM's names (see VMNeighbours.h).
#include "core/VMNeighbours.h"

#include <cstdio>
#include <string>

#include "core/Raise.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Builtin.h"
#include "core/CodePointString.h"
#include "core/Equality.h"
#include "builtins/data/Condition.h"
#include "builtins/data/Record.h"
#include "builtins/base/SymbolBuiltins.h"
#include "builtins/data/RegexpBuiltins.h"
#include "core/Callable.h"
#include "core/SymbolTable.h"
#include "numeric/Arithmetic.h"
#include "numeric/Number.h"
#include "io/Port.h"
#include "io/Printer.h"
#include "io/QuietClose.h"

namespace scheme {

Object vmNumberAdd(Object a, Object b) { return numberAdd(a, b); }
Object vmNumberSub(Object a, Object b) { return numberSub(a, b); }
Object vmNumberMul(Object a, Object b) { return numberMul(a, b); }
Object vmNumberDiv(Object a, Object b, bool* divisionByZero) { return numberDiv(a, b, divisionByZero); }
bool vmNumberEqual(Object a, Object b) { return numberEqual(a, b); }
bool vmNumberLt(Object a, Object b) { return numberLt(a, b); }
bool vmNumberLe(Object a, Object b) { return numberLe(a, b); }
bool vmNumberGt(Object a, Object b) { return numberGt(a, b); }
bool vmNumberGe(Object a, Object b) { return numberGe(a, b); }
bool vmIsReal(Object a) { return a.isReal(); }
bool vmIsNumber(Object a) { return a.isNumber(); }
Object vmMakeFlonum(double d) { return makeFlonum(d); }
double vmNumberToDouble(Object a) { return numberToDouble(a); }

bool vmEqv(Object a, Object b) { return a.eqv(b); }
bool vmEqual(Object a, Object b) { return equalObjects(a, b); }

// A value that is not a symbol passes through unchanged, so callers can hand over list elements
// and list tails without testing them first.
Object vmUngensymSymbol(Object symbol) { return symbol.isSymbol() ? ungensymSymbol(symbol) : symbol; }

// Builds a fresh list and leaves the argument's pairs untouched; a non-pair argument comes back as
// it is. Only the elements of this one list are converted: a nested list is kept as an element,
// not walked.
Object vmUngensymList(Object list)
{
    if (!list.isPair()) return list;
    Object head = cons(vmUngensymSymbol(list.car()), EmptyList);
    Object tail = head;
    for (Object p = list.cdr(); ; p = p.cdr()) {
        if (!p.isPair()) {
            // The value that ends the list goes through the same conversion. The empty list is no
            // symbol and stays the terminator, while the c of (a b . c) is converted like a and b.
            tail.toPair()->cdr = vmUngensymSymbol(p);
            break;
        }
        Object next = cons(vmUngensymSymbol(p.car()), EmptyList);
        // The new pair is linked before tail moves on to it, so the copy is a proper list after
        // each step.
        tail.toPair()->cdr = next;
        tail = next;
    }
    return head;
}

namespace {
// Appends one code point as one to four UTF-8 bytes. The lead byte holds the top bits and each
// later byte six more: U+20AC gives E2 82 AC.
void appendCodePoint(std::string& out, CodePoint c)
{
    // A negative value would otherwise pass the test below and go out as one meaningless byte; it
    // becomes U+FFFD instead.
    if (c < 0) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8Of(const CodePointString& text)
{
    std::string out;
    for (CodePoint c : text) appendCodePoint(out, c);
    return out;
}

// Null means that the port cannot take text. An input/output port is a separate kind of object, so
// it needs its own test and conversion.
TextualOutputPort* textualOutputPortOf(Object port)
{
    if (port.isTextualOutputPort()) return port.toTextualOutputPort();
    if (port.isTextualInputOutputPort()) return port.toTextualInputOutputPort();
    return nullptr;
}

// The input counterpart of textualOutputPortOf. Some callers below use the result without a null
// test, so they rely on a port that was checked earlier.
TextualInputPort* textualInputPortOf(Object port)
{
    if (port.isTextualInputPort()) return port.toTextualInputPort();
    if (port.isTextualInputOutputPort()) return port.toTextualInputOutputPort();
    return nullptr;
}
}  // namespace

// write selects the external representation, with strings quoted; otherwise the text is as display
// shows it. Either way the code points are encoded as UTF-8.
std::string vmPrintToText(Object o, bool write) { return utf8Of(write ? writeToText(o) : displayToText(o)); }

Object vmFormat(const char* templateText, Object args) { return formatToString(templateText, args); }

void vmWriteToStderr(Object stringObject)
{
    std::string text = vmPrintToText(stringObject, false);
    std::fputs(text.c_str(), stderr);
}

void vmDisplayOnPort(Object port, Object stringObject)
{
    TextualOutputPort* out = textualOutputPortOf(port);
    if (!out) {
        // No error port (unit tests): the process's standard error.
        vmWriteToStderr(stringObject);
        std::fflush(stderr);
        return;
    }
    displayWithoutEscape(port, stringObject);  // a failing error port cannot be reported to
}

Object vmIntern(const char* name) { return internLiteral(name); }
Object vmMakeString(const char* text) { return makeStringFromCString(text); }
bool vmIsTextualInputPort(Object port) { return textualInputPortOf(port) != nullptr; }
// The port must have passed vmIsTextualInputPort, since the conversion's result is used without a
// null test.
bool vmIsClosedPort(Object port) { return textualInputPortOf(port)->isClosed(); }

// syntaxError is set by each call, but errorText is written only on failure, so the caller must
// look at the flag before using either the text or the datum.
Object vmReadDatum(Object port, bool* syntaxError, Object* errorText)
{
    TextualInputPort* in = textualInputPortOf(port);
    bool failed = false;
    Object datum = in->getDatum(failed);
    *syntaxError = failed;
    if (failed) *errorText = in->error();
    return datum;
}

Object vmQuickReadChar(Object port)
{
    TextualInputPort* in = textualInputPortOf(port);
    // A port that is not a textual input port gives -2, which falls in with the other negative
    // results: the caller gets Object() and must read the slow way.
    const CodePoint c = in ? in->quickChar(false) : -2;
    return c >= 0 ? Object::makeChar(c) : Object();
}

Object vmReadChar(Object port)
{
    const CodePoint c = textualInputPortOf(port)->getChar();
    // Only -1 means the end of input; makeChar must not see it, so it is turned into the
    // end-of-file object here.
    return c == -1 ? EofObject : Object::makeChar(c);
}

// Anything but a record constructor descriptor gives FalseValue rather than an error, which leaves
// the decision to the caller.
Object vmRcdConstructor(VM*, Object rcd)
{
    if (!rcd.isRecordConstructorDescriptor()) return FalseValue;
    return rcd.toRecordConstructorDescriptor()->makeConstructor();
}

Object vmMakeCompoundCondition(Object conditions) { return makeCompoundConditionFromList(conditions); }

Object vmApplyRegexp(VM* vm, int argc, Object* argv) { return rxmatchEx(vm, argc, argv); }
Object vmApplyRegMatch(VM* vm, int argc, Object* argv) { return applyRegMatch(vm, argc, argv); }

Object vmCallCallable(VM* vm, Object callable, int argc, Object* argv)
{
    return callable.toCallable()->call(vm, argc, argv);
}

// The result points into the callable itself and is not a copy, so it is good only as long as that
// object is kept alive.
Object* vmCallableStub(Object callable) { return callable.toCallable()->returnStub; }

// The table is made on the first request, so callers need no set-up step. The index is not
// checked: i must be a valid position in the builtin table.
Object vmBuiltinProcedure(int i)
{
    if (!builtinProcedures) makeBuiltinProcedures();
    return builtinProcedures[i];
}

}  // namespace scheme
