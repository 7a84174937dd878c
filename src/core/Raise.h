// Raising conditions, and the one set of argument checks every builtin uses.
//
// A raiser builds the condition, schedules a call of the global `raise` with
// it and returns UnspecifiedValue; it unwinds nothing. Its caller (a builtin
// or an instruction) must return promptly: the scheduled call runs at the
// next dispatch. In R6RS mode the condition is a CompoundCondition built with
// the "&...-rcd" record constructors the expander image defines (type
// condition, &who unless who is #f, &message, &irritants); otherwise, and
// whenever those globals are not bound yet, it is the text
//   " Condition components:\n    1. &type\n    2. &who: ...\n ...".
// While `raise` itself is unbound (boot), the raiser prints the WARNING line
// and escapes at once.
//
// The throw* functions never return: they format the text form, print the
// WARNING line and take the top-level escape (VM::throwWithStackTrace).
//
// Argument checks: each check answers true when the argument is fine, and
// otherwise raises the standard error (same texts everywhere) and answers
// false; the builtin then returns UnspecifiedValue, usually through
// KELP_CHECK:
//
//   Object carEx(VM* vm, int argc, Object* argv) {
//       KELP_CHECK(checkArgumentCount(vm, "car", argc, 1));
//       KELP_CHECK(checkPair(vm, "car", argv[0]));
//       return argv[0].car();
//   }
//
// Port errors: codecs and ports deep below a builtin call escapeWithIoError;
// it long-jumps to the innermost armed IoErrorSite (KELP_IO_ERROR_SITE), and
// the builtin that armed it raises the recorded condition under its own who
// with raisePendingIoError. Sites are scoped, so a jump never reaches a
// finished frame; an error with no armed site is printed and ends the
// process with status -1.
//
// Test hook: while conditionRecorder is set, raisers do not build or
// schedule anything; they append a RecordedCondition and return
// UnspecifiedValue, so unit tests can observe who/message/irritants without
// a boot image.
#ifndef SCHEME_CORE_RAISE_H
#define SCHEME_CORE_RAISE_H

#include <csetjmp>
#include <string>
#include <vector>

#include <gc/gc_allocator.h>

#include "core/Object.h"

namespace scheme {

class VM;

// --- Raisers (all return UnspecifiedValue) -------------------------------
// `who` is an Object (a String as a rule, a Symbol, or FalseValue); the
// `const char*` overloads make a String of the narrow literal.
Object raiseCondition(VM* vm, const char* rcdName, const char* typeName, Object typeField,
                      Object who, Object message, Object irritants);
Object raiseSimpleCondition(VM* vm, const char* rcdName, const char* typeName, int emptyListFlag,
                            Object who, Object message, Object irritants);

Object raiseAssertionViolation(VM* vm, Object who, Object message, Object irritants);
Object raiseAssertionViolation(VM* vm, const char* who, const char* message, Object irritants);
Object raiseError(VM* vm, Object who, Object message, Object irritants);
Object raiseError(VM* vm, const char* who, const char* message, Object irritants);
Object raiseImplementationRestriction(VM* vm, Object who, Object message, Object irritants);
Object raiseImplementationRestriction(VM* vm, const char* who, const char* message, Object irritants);
Object raiseUndefinedViolation(VM* vm, Object who, Object message, Object irritants);
Object raiseUndefinedViolation(VM* vm, const char* who, const char* message, Object irritants);
Object raiseIoError(VM* vm, Object who, Object message, Object irritants);
Object raiseIoError(VM* vm, const char* who, const char* message, Object irritants);
Object raiseLexicalViolation(VM* vm, Object who, Object message, Object irritants);
Object raiseNotImplemented(VM* vm, Object who, Object irritants);
Object raiseNotImplemented(VM* vm, const char* who, Object irritants);

// For native code in the middle of an operation it cannot finish (a hash
// table's hash of a key): raise runs at once, in a nested run, instead of
// after the builtin returns. The system's raise does not return (a handler
// escapes or the program ends), so neither does this, except under the
// ConditionRecording test hook.
Object raiseAssertionViolationAtOnce(VM* vm, const char* who, const char* message, Object irritants);

Object raiseWrongArgumentCount(VM* vm, Object who, int required, int got, Object irritants);
Object raiseWrongArgumentCount(VM* vm, const char* who, int required, int got, Object irritants);
Object raiseWrongArgumentCountAtLeast(VM* vm, Object who, int required, int got, Object irritants);
Object raiseWrongArgumentCountAtLeast(VM* vm, const char* who, int required, int got, Object irritants);
Object raiseWrongArgumentCountBetween(VM* vm, Object who, int minimum, int maximum, int got,
                                      Object irritants);
Object raiseWrongArgumentCountBetween(VM* vm, const char* who, int minimum, int maximum, int got,
                                      Object irritants);
// expected is a type text such as "number"; message "~a required, but got ~a".
Object raiseWrongArgumentType(VM* vm, Object who, Object expected, Object object, Object irritants);
Object raiseWrongArgumentType(VM* vm, const char* who, const char* expected, Object object,
                              Object irritants);

// File conditions: the filename is the type's field.
Object raiseIoFileIsReadOnly(VM* vm, Object filename, Object who, Object message, Object irritants);
Object raiseIoFileProtection(VM* vm, Object filename, Object who, Object message, Object irritants);
Object raiseIoFileAlreadyExists(VM* vm, Object filename, Object who, Object message, Object irritants);
Object raiseIoFileDoesNotExist(VM* vm, Object filename, Object who, Object message, Object irritants);
Object raiseIoFilename(VM* vm, Object filename, Object who, Object message, Object irritants);
Object raiseIoInvalidPosition(VM* vm, Object who, Object message, Object irritants, Object position);
// Message "port is closed", irritants ().
Object raiseIoPortClosed(VM* vm, Object port, Object who);

// The escaping raisers: text form only, never call `raise`.
[[noreturn]] void throwAssertionViolation(VM* vm, Object who, Object message, Object irritants);
[[noreturn]] void throwAssertionViolation(VM* vm, const char* who, const char* message, Object irritants);
[[noreturn]] void throwLexicalViolation(VM* vm, Object who, Object message, Object irritants);

// The simple condition made by the record constructor of the named
// "&...-rcd" global applied to one argument (R6RS mode only).
Object makeConditionByRcdName(VM* vm, const char* rcdName, Object argument);

// --- Port errors ----------------------------------------------------------
// Kinds of pendingIoError.
enum IoErrorKind : int {
    IoErrorDecoding = 0,
    IoErrorEncoding = 1,  // the offending character is the first irritant
    IoErrorRead = 2,
    IoErrorWrite = 3,
    IoErrorAssertion = 4,  // a procedure's result broke its contract (custom ports)
};

struct PendingIoError {
    int kind;
    Object port;
    Object who;
    Object message;
    Object irritants;
};
extern PendingIoError pendingIoError;

// A scoped target of escapeWithIoError. Arm it immediately before the port
// operation (KELP_IO_ERROR_SITE tests setjmp at once); the destructor (or a
// landing) disarms it. Between arming and the port operation's error no
// object with a non-trivial destructor may live.
class IoErrorSite {
public:
    IoErrorSite();
    ~IoErrorSite();
    IoErrorSite(const IoErrorSite&) = delete;
    IoErrorSite& operator=(const IoErrorSite&) = delete;
    void disarm();

    jmp_buf buffer;
    IoErrorSite* previous;
    bool armed;
};

// The innermost armed port-error site (null when none).
IoErrorSite* currentIoErrorSite();
// Drops every port-error site armed after `keep` (escape sites use it).
void resetIoErrorSites(IoErrorSite* keep);

// Usage:
//   KELP_IO_ERROR_SITE(site) {
//       return raisePendingIoError(vm, port, "read-char");  // landed here
//   }
//   ... port operation ...
#define KELP_IO_ERROR_SITE(name)  \
    ::scheme::IoErrorSite name;   \
    if (setjmp(name.buffer) != 0)

// Records the error and jumps to the innermost site; never returns.
[[noreturn]] void escapeWithIoError(int kind, Object message, Object irritants);
// Raises the condition recorded in pendingIoError (kind 0 decoding, 1
// encoding, 2 read, 3 write, other assertion), with the given port and who.
Object raisePendingIoError(VM* vm, int kind, Object port, Object who, Object message, Object irritants);
Object raisePendingIoError(VM* vm, Object port, const char* who);

// --- Argument checks ---------------------------------------------------------
#define KELP_CHECK(condition)                                          \
    do {                                                               \
        if (!(condition)) return ::scheme::UnspecifiedValue;           \
    } while (0)

bool checkArgumentCount(VM* vm, const char* who, int argc, int required);
bool checkArgumentCountAtLeast(VM* vm, const char* who, int argc, int required);
bool checkArgumentCountBetween(VM* vm, const char* who, int argc, int minimum, int maximum);

// The general form: ok, or raiseWrongArgumentType(who, expected, object, ()).
bool checkType(VM* vm, const char* who, const char* expected, Object object, bool ok);

// The standard type texts (the expected-type words of the messages).
bool checkFixnum(VM* vm, const char* who, Object object);          // "fixnum"
bool checkNonNegativeFixnum(VM* vm, const char* who, Object object);  // "non-negative fixnum"
bool checkNumber(VM* vm, const char* who, Object object);          // "number"
bool checkString(VM* vm, const char* who, Object object);          // "string"
bool checkSymbol(VM* vm, const char* who, Object object);          // "symbol"
bool checkChar(VM* vm, const char* who, Object object);            // "charcter"
bool checkPair(VM* vm, const char* who, Object object);            // "pair"
bool checkList(VM* vm, const char* who, Object object);            // "list"
bool checkVector(VM* vm, const char* who, Object object);          // "vector"
bool checkByteVector(VM* vm, const char* who, Object object);      // "bytevector"
bool checkProcedure(VM* vm, const char* who, Object object);       // "procedure"
bool checkBoolean(VM* vm, const char* who, Object object);         // "boolean"
bool checkBox(VM* vm, const char* who, Object object);             // "box"

// --- Test hook ----------------------------------------------------------------
struct RecordedCondition {
    std::string type;       // "&assertion", "&error", ...; lexical: "&lexical &i/o-read"
    std::string who;        // displayed form; "#f" for FalseValue
    std::string message;    // displayed form
    std::string irritants;  // written form, e.g. "(5)"
    Object whoObject;
    Object messageObject;
    Object irritantsObject;
    Object typeField;       // filename, port, position; Object() when none
};
using RecordedConditions = std::vector<RecordedCondition, gc_allocator<RecordedCondition>>;
extern RecordedConditions* conditionRecorder;

// Installs a recorder for the scope of a test.
class ConditionRecording {
public:
    ConditionRecording() : previous_(conditionRecorder) { conditionRecorder = &conditions; }
    ~ConditionRecording() { conditionRecorder = previous_; }
    RecordedConditions conditions;

private:
    RecordedConditions* previous_;
};

}  // namespace scheme

#endif  // SCHEME_CORE_RAISE_H
