// The raisers, the port-error sites and the argument checks.
#include "core/Raise.h"

#include <gc/gc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/VM.h"
#include "core/VMStandIns.h"

namespace scheme {

using namespace standin;

RecordedConditions* conditionRecorder = nullptr;
PendingIoError pendingIoError = {0, EmptyList, EmptyList, EmptyList, EmptyList};

namespace {

// TEMPORARY text printer until the port module's printer lands: enough for
// condition texts made of fixnums, characters, constants and lists.
void writeStandIn(Object o, std::string& out, int depth = 0)
{
    char buf[64];
    if (o.isFixnum()) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(o.toFixnum()));
        out += buf;
    } else if (o.isChar()) {
        out += "#\\";
        out += static_cast<char>(o.toChar());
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
    } else if (o.isPair()) {
        if (depth > 8) { out += "(...)"; return; }
        out += "(";
        Object p = o;
        bool first = true;
        int n = 0;
        while (p.isPair() && n++ < 100) {
            if (!first) out += " ";
            writeStandIn(p.car(), out, depth + 1);
            first = false;
            p = p.cdr();
        }
        if (p != EmptyList) {
            out += " . ";
            writeStandIn(p, out, depth + 1);
        }
        out += ")";
    } else if (o.isInstruction()) {
        std::snprintf(buf, sizeof buf, "#<instruction %u>", static_cast<unsigned>(o.instructionOpcode()));
        out += buf;
    } else {
        out += "#<object>";
    }
}

// A condition on its way: the type and the three standard fields. Text
// fields hold the narrow literal when the caller gave one.
struct Parts {
    const char* rcdName;
    const char* typeName;
    Object typeField;
    Object who;
    const char* whoText;
    Object message;
    std::string messageText;
    bool messageIsText;
    Object irritants;
};

std::string displayed(Object o, const char* text)
{
    if (text) return text;
    std::string s;
    writeStandIn(o, s);
    return s;
}

std::string conditionText(const Parts& c)
{
    std::string text = " Condition components:\n    1. ";
    text += c.typeName;
    text += "\n    2. &who: ";
    text += displayed(c.who, c.whoText);
    text += "\n    3. &message: ";
    text += c.messageIsText ? "\"" + c.messageText + "\"" : displayed(c.message, nullptr);
    text += "\n    4. &irritants: ";
    text += displayed(c.irritants, nullptr);
    text += "\n";
    return text;
}

Object deliver(VM* vm, const Parts& c)
{
    if (conditionRecorder) {
        RecordedCondition r;
        r.type = c.typeName;
        r.who = displayed(c.who, c.whoText);
        r.message = c.messageIsText ? c.messageText : displayed(c.message, nullptr);
        r.irritants = displayed(c.irritants, nullptr);
        r.whoObject = c.who;
        r.messageObject = c.message;
        r.irritantsObject = c.irritants;
        r.typeField = c.typeField;
        conditionRecorder->push_back(r);
        return UnspecifiedValue;
    }
    // TEMPORARY: `raise` cannot be looked up until symbols land, so every
    // raise takes the path of an unbound `raise`.
    std::string text = conditionText(c);
    std::fputs(" WARNING: Error occured before (raise ...) defined\n", stderr);
    std::fputs(text.c_str(), stderr);
    vm->throwWithStackTrace(FalseValue);
}

Parts parts(const char* rcd, const char* type, Object who, Object message, Object irritants)
{
    return Parts{rcd, type, Object(), who, nullptr, message, std::string(), false, irritants};
}

Parts parts(const char* rcd, const char* type, const char* who, const char* message, Object irritants)
{
    return Parts{rcd, type, Object(), FalseValue, who, FalseValue, message, true, irritants};
}

std::string formatCount(const char* fmt, int a, int b, int c = 0)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

IoErrorSite* ioErrorTop = nullptr;

}  // namespace

// --- Raisers ------------------------------------------------------------------------

Object raiseCondition(VM* vm, const char* rcdName, const char* typeName, Object typeField, Object who,
                      Object message, Object irritants)
{
    Parts c = parts(rcdName, typeName, who, message, irritants);
    c.typeField = typeField;
    return deliver(vm, c);
}

Object raiseSimpleCondition(VM* vm, const char* rcdName, const char* typeName, int, Object who,
                            Object message, Object irritants)
{
    return deliver(vm, parts(rcdName, typeName, who, message, irritants));
}

#define KELP_SIMPLE_RAISER(fn, rcd, type)                                                        \
    Object fn(VM* vm, Object who, Object message, Object irritants)                               \
    {                                                                                             \
        return deliver(vm, parts(rcd, type, who, message, irritants));                            \
    }                                                                                             \
    Object fn(VM* vm, const char* who, const char* message, Object irritants)                     \
    {                                                                                             \
        return deliver(vm, parts(rcd, type, who, message, irritants));                            \
    }
KELP_SIMPLE_RAISER(raiseAssertionViolation, "&assertion-rcd", "&assertion")
KELP_SIMPLE_RAISER(raiseError, "&error-rcd", "&error")
KELP_SIMPLE_RAISER(raiseImplementationRestriction, "&implementation-restriction-rcd",
                   "&implementation-restriction")
KELP_SIMPLE_RAISER(raiseUndefinedViolation, "&undefined-rcd", "&undefined")
KELP_SIMPLE_RAISER(raiseIoError, "&i/o-rcd", "&i/o-error")
#undef KELP_SIMPLE_RAISER

Object raiseLexicalViolation(VM* vm, Object who, Object message, Object irritants)
{
    return deliver(vm, parts("&lexical-rcd", "&lexical &i/o-read", who, message, irritants));
}

Object raiseNotImplemented(VM* vm, Object who, Object irritants)
{
    Parts c = parts("&assertion-rcd", "&assertion", who, FalseValue, irritants);
    c.messageText = "not implemented";
    c.messageIsText = true;
    return deliver(vm, c);
}

Object raiseNotImplemented(VM* vm, const char* who, Object irritants)
{
    return deliver(vm, parts("&assertion-rcd", "&assertion", who, "not implemented", irritants));
}

namespace {
Object countError(VM* vm, Parts c, std::string message)
{
    c.messageText = std::move(message);
    c.messageIsText = true;
    return deliver(vm, c);
}
}  // namespace

Object raiseWrongArgumentCount(VM* vm, Object who, int required, int got, Object irritants)
{
    return countError(vm, parts("&assertion-rcd", "&assertion", who, FalseValue, irritants),
                      formatCount("wrong number of arguments (required %d, got %d)", required, got));
}
Object raiseWrongArgumentCount(VM* vm, const char* who, int required, int got, Object irritants)
{
    return countError(vm, parts("&assertion-rcd", "&assertion", who, "", irritants),
                      formatCount("wrong number of arguments (required %d, got %d)", required, got));
}
Object raiseWrongArgumentCountAtLeast(VM* vm, Object who, int required, int got, Object irritants)
{
    return countError(vm, parts("&assertion-rcd", "&assertion", who, FalseValue, irritants),
                      formatCount("wrong number of arguments (required at least %d, got %d)", required, got));
}
Object raiseWrongArgumentCountAtLeast(VM* vm, const char* who, int required, int got, Object irritants)
{
    return countError(vm, parts("&assertion-rcd", "&assertion", who, "", irritants),
                      formatCount("wrong number of arguments (required at least %d, got %d)", required, got));
}
Object raiseWrongArgumentCountBetween(VM* vm, Object who, int minimum, int maximum, int got,
                                      Object irritants)
{
    return countError(vm, parts("&assertion-rcd", "&assertion", who, FalseValue, irritants),
                      formatCount("wrong number of arguments (required between %d and %d, got %d)",
                                  minimum, maximum, got));
}
Object raiseWrongArgumentCountBetween(VM* vm, const char* who, int minimum, int maximum, int got,
                                      Object irritants)
{
    return countError(vm, parts("&assertion-rcd", "&assertion", who, "", irritants),
                      formatCount("wrong number of arguments (required between %d and %d, got %d)",
                                  minimum, maximum, got));
}

Object raiseWrongArgumentType(VM* vm, Object who, Object expected, Object object, Object irritants)
{
    Parts c = parts("&assertion-rcd", "&assertion", who, FalseValue, irritants);
    c.messageText = displayed(expected, nullptr) + " required, but got " + displayed(object, nullptr);
    c.messageIsText = true;
    return deliver(vm, c);
}
Object raiseWrongArgumentType(VM* vm, const char* who, const char* expected, Object object,
                              Object irritants)
{
    Parts c = parts("&assertion-rcd", "&assertion", who, "", irritants);
    c.messageText = std::string(expected) + " required, but got " + displayed(object, nullptr);
    return deliver(vm, c);
}

#define KELP_FILE_RAISER(fn, rcd, type)                                                         \
    Object fn(VM* vm, Object filename, Object who, Object message, Object irritants)             \
    {                                                                                            \
        return raiseCondition(vm, rcd, type, filename, who, message, irritants);                 \
    }
KELP_FILE_RAISER(raiseIoFileIsReadOnly, "&i/o-file-is-read-only-rcd", "&i/o-file-is-read-only")
KELP_FILE_RAISER(raiseIoFileProtection, "&i/o-file-protection-rcd", "&i/o-file-protection")
KELP_FILE_RAISER(raiseIoFileAlreadyExists, "&i/o-file-already-exists-rcd", "&i/o-file-already-exists")
KELP_FILE_RAISER(raiseIoFileDoesNotExist, "&i/o-file-does-not-exist-rcd", "&i/o-file-does-not-exist")
KELP_FILE_RAISER(raiseIoFilename, "&i/o-filename-rcd", "&i/o-filename")
#undef KELP_FILE_RAISER

Object raiseIoInvalidPosition(VM* vm, Object who, Object message, Object irritants, Object position)
{
    return raiseCondition(vm, "&i/o-invalid-position-rcd", "&i/o-invalid-position", position, who,
                          message, irritants);
}

Object raiseIoPortClosed(VM* vm, Object port, Object who)
{
    Parts c = parts("&i/o-port-rcd", "&i/o-port", who, FalseValue, EmptyList);
    c.typeField = port;
    c.messageText = "port is closed";
    c.messageIsText = true;
    return deliver(vm, c);
}

void throwAssertionViolation(VM* vm, Object who, Object message, Object irritants)
{
    std::string text = conditionText(parts("", "&assertion", who, message, irritants));
    std::fputs(" WARNING: Error occured before (raise ...) defined\n", stderr);
    std::fputs(text.c_str(), stderr);
    vm->throwWithStackTrace(FalseValue);
}

void throwAssertionViolation(VM* vm, const char* who, const char* message, Object irritants)
{
    std::string text = conditionText(parts("", "&assertion", who, message, irritants));
    std::fputs(" WARNING: Error occured before (raise ...) defined\n", stderr);
    std::fputs(text.c_str(), stderr);
    vm->throwWithStackTrace(FalseValue);
}

void throwLexicalViolation(VM* vm, Object who, Object message, Object irritants)
{
    std::string text = conditionText(parts("", "&lexical", who, message, irritants));
    std::fputs(" WARNING: Error occured before (raise ...) defined\n", stderr);
    std::fputs(text.c_str(), stderr);
    vm->throwWithStackTrace(FalseValue);
}

Object makeConditionByRcdName(VM*, const char*, Object) { return FalseValue; }

// --- Port errors ----------------------------------------------------------------------

IoErrorSite::IoErrorSite() : previous(ioErrorTop), armed(true) { ioErrorTop = this; }

IoErrorSite::~IoErrorSite() { disarm(); }

void IoErrorSite::disarm()
{
    if (armed && ioErrorTop == this) ioErrorTop = previous;
    armed = false;
}

IoErrorSite* currentIoErrorSite() { return ioErrorTop; }

void resetIoErrorSites(IoErrorSite* keep) { ioErrorTop = keep; }

void escapeWithIoError(int kind, Object message, Object irritants)
{
    pendingIoError = PendingIoError{kind, EmptyList, EmptyList, message, irritants};
    IoErrorSite* site = ioErrorTop;
    if (!site) {
        // No builtin armed a site (for example a flush at exit): report the
        // error directly instead of jumping into a finished frame.
        std::string text;
        writeStandIn(message, text);
        std::fprintf(stderr, "\n Exception:\n i/o error: %s\n", text.c_str());
        std::exit(-1);
    }
    site->disarm();
    std::longjmp(site->buffer, -1);
}

Object raisePendingIoError(VM* vm, int kind, Object port, Object who, Object message, Object irritants)
{
    switch (kind) {
    case IoErrorDecoding:
        return raiseCondition(vm, "&i/o-decoding-rcd", "&i/o-decoding", port, who, message, irritants);
    case IoErrorEncoding:
        return raiseCondition(vm, "&i/o-encoding-rcd", "&i/o-encoding", port, who, message, irritants);
    case IoErrorRead:
        return raiseSimpleCondition(vm, "&i/o-read-rcd", "&i/o-read", 0, who, message, irritants);
    case IoErrorWrite:
        return raiseSimpleCondition(vm, "&i/o-write-rcd", "&i/o-write", 0, who, message, irritants);
    default:
        return raiseSimpleCondition(vm, "&assertion-rcd", "&assertion", 0, who, message, irritants);
    }
}

Object raisePendingIoError(VM* vm, Object port, const char* who)
{
    pendingIoError.port = port;
    Parts c = parts("", "", who, "", pendingIoError.irritants);
    (void)c;
    // TEMPORARY: who as text until strings land.
    return raisePendingIoError(vm, pendingIoError.kind, port, FalseValue, pendingIoError.message,
                               pendingIoError.irritants);
}

// --- Argument checks ---------------------------------------------------------------------

bool checkArgumentCount(VM* vm, const char* who, int argc, int required)
{
    if (argc == required) return true;
    raiseWrongArgumentCount(vm, who, required, argc, EmptyList);
    return false;
}

bool checkArgumentCountAtLeast(VM* vm, const char* who, int argc, int required)
{
    if (argc >= required) return true;
    raiseWrongArgumentCountAtLeast(vm, who, required, argc, EmptyList);
    return false;
}

bool checkArgumentCountBetween(VM* vm, const char* who, int argc, int minimum, int maximum)
{
    if (argc >= minimum && argc <= maximum) return true;
    raiseWrongArgumentCountBetween(vm, who, minimum, maximum, argc, EmptyList);
    return false;
}

bool checkType(VM* vm, const char* who, const char* expected, Object object, bool ok)
{
    if (ok) return true;
    raiseWrongArgumentType(vm, who, expected, object, EmptyList);
    return false;
}

namespace {
bool isProperList(Object o)
{
    Object slow = o, fast = o;
    for (;;) {
        if (fast == EmptyList) return true;
        if (!fast.isPair()) return false;
        fast = fast.cdr();
        if (fast == EmptyList) return true;
        if (!fast.isPair()) return false;
        fast = fast.cdr();
        slow = slow.cdr();
        if (fast == slow) return false;
    }
}
bool isProcedureObject(Object o)
{
    return o.isClosure() || o.isSubr() || o.isRegexp() || o.isRegMatch() || o.isCallable();
}
}  // namespace

bool checkFixnum(VM* vm, const char* who, Object o) { return checkType(vm, who, "fixnum", o, o.isFixnum()); }
bool checkNonNegativeFixnum(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "non-negative fixnum", o, o.isFixnum() && o.toFixnum() >= 0);
}
bool checkNumber(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "number", o,
                     o.isFixnum() || o.isFlonum() || o.isBignum() || o.isRationalNumber() || o.isComplexNumber());
}
bool checkString(VM* vm, const char* who, Object o) { return checkType(vm, who, "string", o, o.isString()); }
bool checkSymbol(VM* vm, const char* who, Object o) { return checkType(vm, who, "symbol", o, o.isSymbol()); }
bool checkChar(VM* vm, const char* who, Object o) { return checkType(vm, who, "charcter", o, o.isChar()); }
bool checkPair(VM* vm, const char* who, Object o) { return checkType(vm, who, "pair", o, o.isPair()); }
bool checkList(VM* vm, const char* who, Object o) { return checkType(vm, who, "list", o, isProperList(o)); }
bool checkVector(VM* vm, const char* who, Object o) { return checkType(vm, who, "vector", o, o.isVector()); }
bool checkByteVector(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "bytevector", o, o.isByteVector());
}
bool checkProcedure(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "procedure", o, isProcedureObject(o));
}
bool checkBoolean(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "boolean", o, o == TrueValue || o == FalseValue);
}
bool checkBox(VM* vm, const char* who, Object o) { return checkType(vm, who, "box", o, o.isBox()); }

}  // namespace scheme
