// What the VM uses of its neighbours (numbers, equality, symbols, ports,
// records, regexps), behind one set of names, so the run loop and the
// raisers include one header and the neighbours' headers stay out of them.
#ifndef SCHEME_CORE_VMNEIGHBOURS_H
#define SCHEME_CORE_VMNEIGHBOURS_H

#include <string>

#include "core/Object.h"

namespace scheme {

class VM;

// Generic arithmetic: FalseValue when an operand is not a number.
Object vmNumberAdd(Object a, Object b);
Object vmNumberSub(Object a, Object b);
Object vmNumberMul(Object a, Object b);
Object vmNumberDiv(Object a, Object b, bool* divisionByZero);
bool vmNumberEqual(Object a, Object b);
bool vmNumberLt(Object a, Object b);
bool vmNumberLe(Object a, Object b);
bool vmNumberGt(Object a, Object b);
bool vmNumberGe(Object a, Object b);
bool vmIsReal(Object a);
bool vmIsNumber(Object a);
// A flonum's double follows its header (numeric/Number.h checks the layout).
inline bool vmIsFlonum(Object a) { return a.isFlonum(); }
inline double vmFlonumValue(Object a) { return *static_cast<const double*>(a.inlinePayload()); }
Object vmMakeFlonum(double d);
double vmNumberToDouble(Object a);

bool vmEqv(Object a, Object b);
bool vmEqual(Object a, Object b);

Object vmUngensymSymbol(Object symbol);
Object vmUngensymList(Object list);
Object vmIntern(const char* name);

// Strings for who and message texts.
Object vmMakeString(const char* text);

// Formats like formatToString ("~a", "~s", "~d", "~%", "~~") into a new
// String.
Object vmFormat(const char* templateText, Object args);
// The text of an object (UTF-8), as display (write false) or write shows it.
std::string vmPrintToText(Object o, bool write);
// The narrow (low byte per character) text of a String, for diagnostics.
void vmWriteToStderr(Object stringObject);
// Displays a String on a textual output port (the error port).
void vmDisplayOnPort(Object port, Object stringObject);

// Reading through a textual input port (the READ and READ_CHAR
// instructions). isTextualInputPort: kinds 43 and 143.
bool vmIsTextualInputPort(Object port);
bool vmIsClosedPort(Object port);  // port: a textual input port
Object vmReadDatum(Object port, bool* syntaxError, Object* errorText);
Object vmReadChar(Object port);
// The next character when the port has it at hand (TextualInputPort::
// quickChar), else Object(): then nothing was read.
Object vmQuickReadChar(Object port);

// Conditions in R6RS mode: the constructor procedure of a record
// constructor descriptor (FalseValue when unavailable), and a compound
// condition over a proper list of simple conditions.
Object vmRcdConstructor(VM* vm, Object rcd);
Object vmMakeCompoundCondition(Object conditions);

// Procedure applications of regexp and match objects.
Object vmApplyRegexp(VM* vm, int argc, Object* argv);
Object vmApplyRegMatch(VM* vm, int argc, Object* argv);
// Callable: call through the object's virtual call; its return stub lives
// right after the virtual-table pointer.
Object vmCallCallable(VM* vm, Object callable, int argc, Object* argv);
Object* vmCallableStub(Object callable);

// The Subr of builtin table entry i (the registry's objects).
Object vmBuiltinProcedure(int i);

}  // namespace scheme

#endif  // SCHEME_CORE_VMNEIGHBOURS_H
