// TEMPORARY stand-ins for the neighbours' functions (see VMNeighbours.h):
// fixnum-only arithmetic, identity equality, no strings, no ports.
#include "core/VMNeighbours.h"

#include <cstdio>

#include "core/Raise.h"
#include "core/VMStandIns.h"
#include "core/Builtin.h"

namespace scheme {

namespace {
bool bothFixnums(Object a, Object b) { return a.isFixnum() && b.isFixnum(); }
Object fixnumOrFalse(int64_t v) { return Object::fitsFixnum(v) ? Object::makeFixnum(v) : FalseValue; }
}  // namespace

Object vmNumberAdd(Object a, Object b)
{
    return bothFixnums(a, b) ? fixnumOrFalse(a.toFixnum() + b.toFixnum()) : FalseValue;
}
Object vmNumberSub(Object a, Object b)
{
    return bothFixnums(a, b) ? fixnumOrFalse(a.toFixnum() - b.toFixnum()) : FalseValue;
}
Object vmNumberMul(Object a, Object b)
{
    return bothFixnums(a, b) ? fixnumOrFalse(a.toFixnum() * b.toFixnum()) : FalseValue;
}
Object vmNumberDiv(Object a, Object b, bool* divisionByZero)
{
    if (!bothFixnums(a, b)) return FalseValue;
    if (b.toFixnum() == 0) {
        *divisionByZero = true;
        return Object::makeFixnum(0);
    }
    if (a.toFixnum() % b.toFixnum() != 0) return FalseValue;
    return fixnumOrFalse(a.toFixnum() / b.toFixnum());
}
bool vmNumberEqual(Object a, Object b) { return bothFixnums(a, b) && a == b; }
bool vmNumberLt(Object a, Object b) { return bothFixnums(a, b) && a.toFixnum() < b.toFixnum(); }
bool vmNumberLe(Object a, Object b) { return bothFixnums(a, b) && a.toFixnum() <= b.toFixnum(); }
bool vmNumberGt(Object a, Object b) { return bothFixnums(a, b) && a.toFixnum() > b.toFixnum(); }
bool vmNumberGe(Object a, Object b) { return bothFixnums(a, b) && a.toFixnum() >= b.toFixnum(); }
bool vmIsReal(Object a) { return a.isFixnum(); }
bool vmIsNumber(Object a) { return a.isFixnum(); }
bool vmIsFlonum(Object) { return false; }
double vmFlonumValue(Object) { return 0.0; }
Object vmMakeFlonum(double) { return FalseValue; }
double vmNumberToDouble(Object a) { return a.isFixnum() ? double(a.toFixnum()) : 0.0; }

bool vmEqv(Object a, Object b) { return a == b; }
bool vmEqual(Object a, Object b) { return a == b; }

Object vmUngensymSymbol(Object symbol) { return symbol; }
Object vmUngensymList(Object list) { return list; }
Object vmIntern(const char*) { return FalseValue; }
Object vmMakeString(const char*) { return FalseValue; }
Object vmFormat(const char*, Object) { return FalseValue; }
void vmWriteToStderr(Object) {}
void vmDisplayOnPort(Object, Object) {}

bool vmIsTextualInputPort(Object port) { return port.isTextualInputPort() || port.isTextualInputOutputPort(); }
Object vmReadDatum(Object, bool*, Object*) { return EofObject; }
Object vmReadChar(Object) { return EofObject; }

Object vmApplyRegexp(VM* vm, int, Object*) { return raiseNotImplemented(vm, "rxmatch", EmptyList); }
Object vmApplyRegMatch(VM* vm, int, Object*) { return raiseNotImplemented(vm, "rxmatch", EmptyList); }
Object vmCallCallable(VM* vm, Object, int, Object*) { return raiseNotImplemented(vm, "apply", EmptyList); }
Object* vmCallableStub(Object)
{
    static Object stub[2];
    return stub;
}

Object vmBuiltinProcedure(int i)
{
    static Object subrs[BuiltinCount];
    if (subrs[i] == Object()) {
        auto* p = static_cast<standin::SubrLayout*>(GC_malloc(sizeof(standin::SubrLayout)));
        p->function = builtinFunctionTable[i];
        p->stub[0] = p->stub[1] = Object();
        subrs[i] = standin::makeCell(HeapKind::Subr, p);
    }
    return subrs[i];
}

}  // namespace scheme
