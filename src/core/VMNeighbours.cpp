// TEMPORARY stand-ins for the neighbours' functions (see VMNeighbours.h):
// fixnum-only arithmetic, identity equality, no strings, no ports.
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
#include "core/SymbolTable.h"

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

bool vmEqv(Object a, Object b) { return a.eqv(b); }
bool vmEqual(Object a, Object b) { return equalObjects(a, b); }

// Splits the name at its at-signs: exactly one gives the part after it.
Object vmUngensymSymbol(Object symbol)
{
    if (!symbol.isSymbol()) return symbol;
    const CodePoint* name = symbol.toSymbol()->name();
    const CodePoint* at = nullptr;
    int count = 0;
    for (const CodePoint* p = name; *p; p++) {
        if (*p == '@') {
            count++;
            at = p;
        }
    }
    if (count != 1) return symbol;
    return internSymbol(CodePointString(at + 1));
}

Object vmUngensymList(Object list)
{
    if (!list.isPair()) return list;
    Object head = cons(vmUngensymSymbol(list.car()), EmptyList);
    Object tail = head;
    for (Object p = list.cdr(); ; p = p.cdr()) {
        if (!p.isPair()) {
            tail.toPair()->cdr = vmUngensymSymbol(p);
            break;
        }
        Object next = cons(vmUngensymSymbol(p.car()), EmptyList);
        tail.toPair()->cdr = next;
        tail = next;
    }
    return head;
}

// TEMPORARY printer until the port module's printer and formatToString
// land: enough for condition texts and stack traces.
namespace {
void appendCodePoint(std::string& out, CodePoint c)
{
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

void printStandIn(Object o, bool write, std::string& out, int depth)
{
    char buf[64];
    if (o.isFixnum()) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(o.toFixnum()));
        out += buf;
    } else if (o.isChar()) {
        if (write) out += "#\\";
        appendCodePoint(out, o.toChar());
    } else if (o == EmptyList) {
        out += "()";
    } else if (o == TrueValue) {
        out += "#t";
    } else if (o == FalseValue) {
        out += "#f";
    } else if (o == UnspecifiedValue) {
        out += "#<unspecified>";
    } else if (o == EofObject) {
        out += "#<eof>";
    } else if (o.isString()) {
        if (write) out += '"';
        for (CodePoint c : o.toString()->data()) {
            if (write && (c == '"' || c == '\\')) out += '\\';
            appendCodePoint(out, c);
        }
        if (write) out += '"';
    } else if (o.isSymbol()) {
        for (const CodePoint* p = o.toSymbol()->name(); *p; p++) appendCodePoint(out, *p);
    } else if (o.isPair()) {
        if (depth > 20) {
            out += "(...)";
            return;
        }
        out += "(";
        Object p = o;
        int n = 0;
        while (p.isPair() && n < 1000) {
            if (n++) out += " ";
            printStandIn(p.car(), write, out, depth + 1);
            p = p.cdr();
        }
        if (p != EmptyList) {
            out += " . ";
            printStandIn(p, write, out, depth + 1);
        }
        out += ")";
    } else if (o.isVector()) {
        out += "#(";
        Vector* v = o.toVector();
        for (size_t i = 0; i < v->length(); i++) {
            if (i) out += " ";
            printStandIn(v->ref(i), write, out, depth + 1);
        }
        out += ")";
    } else if (o.isClosure()) {
        out += "#<closure>";
    } else if (o.isSubr()) {
        out += "#<subr>";
    } else if (o.isInstruction()) {
        out += "#<instruction>";
    } else {
        out += "#<object>";
    }
}
}  // namespace

std::string vmPrintToText(Object o, bool write)
{
    std::string out;
    printStandIn(o, write, out, 0);
    return out;
}

Object vmFormat(const char* templateText, Object args)
{
    std::string out;
    for (const char* p = templateText; *p; p++) {
        if (*p != '~') {
            out += *p;
            continue;
        }
        const char d = p[1];
        if (!d) break;
        p++;
        if (d == 'a' || d == 'A' || d == 'd' || d == 'D' || d == 's' || d == 'S') {
            if (!args.isPair()) break;
            printStandIn(args.car(), d == 's' || d == 'S', out, 0);
            args = args.cdr();
        } else if (d == '%') {
            out += '\n';
        } else if (d == '~') {
            out += '~';
        }
    }
    return makeStringFromCString(out.c_str());
}

void vmWriteToStderr(Object stringObject)
{
    std::string text = vmPrintToText(stringObject, false);
    std::fputs(text.c_str(), stderr);
}

void vmDisplayOnPort(Object, Object stringObject)
{
    vmWriteToStderr(stringObject);
    std::fflush(stderr);
}

Object vmIntern(const char* name) { return internLiteral(name); }
Object vmMakeString(const char* text) { return makeStringFromCString(text); }
bool vmIsTextualInputPort(Object port) { return port.isTextualInputPort() || port.isTextualInputOutputPort(); }
Object vmReadDatum(Object, bool*, Object*) { return EofObject; }
Object vmReadChar(Object) { return EofObject; }

Object vmRcdConstructor(VM*, Object) { return FalseValue; }
Object vmMakeCompoundCondition(Object conditions) { return conditions; }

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
    if (!builtinProcedures) makeBuiltinProcedures();
    return builtinProcedures[i];
}

}  // namespace scheme
