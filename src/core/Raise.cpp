// The raisers, the port-error sites and the argument checks.
#include "core/Raise.h"

#include <gc/gc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/data/Condition.h"
#include "core/HeapObjects.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "core/VMNeighbours.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"

namespace scheme {

// Null in normal running. While it points at a list, deliver appends to that list instead of
// raising; the list belongs to the ConditionRecording that installed it, whose destructor puts the
// former pointer back, so recordings nest.
RecordedConditions* conditionRecorder = nullptr;
// Holds one error at a time: escapeWithIoError overwrites it, so a landing site has to raise what
// it finds here before another port operation can fail.
PendingIoError pendingIoError = {0, EmptyList, EmptyList, EmptyList, EmptyList};

namespace {

// How the type condition of a raise is made.
enum class TypeShape {
    NoField,    // constructor called with no argument
    OneField,   // with the type field
    Encoding,   // with the port and the first irritant (&i/o-encoding)
    Lexical,    // &i/o-read then &lexical, both without argument
};

// What deliver needs to build any of the forms. rcdName selects the record constructor, while
// typeName is the word shown in the text form and in recordings. typeField counts only for the
// shapes OneField and Encoding, and a who of FalseValue means the record form gets no &who part.
struct Parts {
    const char* rcdName;
    const char* typeName;
    TypeShape shape;
    Object typeField;
    Object who;
    Object message;
    Object irritants;
};

Object text(const char* literal) { return makeStringFromCString(literal); }

// Error texts print the offending objects, and the printer follows cycles
// forever; a cyclic (or enormous) object is shown as a bounded copy whose
// cut-off parts read "...". Acyclic objects of ordinary size print as they
// are.
constexpr int64_t PrintableNodeBudget = 100000;

// Answers whether o can be printed whole. The budget is passed by reference, so all branches draw
// on the same count: one unit for each pair and each vector element visited, and a shared part is
// paid for each time it is reached.
bool walkWithin(Object o, int depth, int64_t& budget)
{
    // The depth bound holds for vectors too: one that holds itself must not
    // recurse until the budget runs out (the native stack would first).
    if (depth > 1000) return false;
    // Recursion goes into the car only and the cdr is followed by the loop, so a long flat list
    // costs budget but no native stack. A list of 100000 atoms just passes; a circular one runs
    // the budget below zero and answers false.
    while (o.isPair()) {
        if (--budget < 0) return false;
        if (!walkWithin(o.car(), depth + 1, budget)) return false;
        o = o.cdr();
    }
    // This also looks at what ended the loop, so a vector in the tail of an improper list is
    // walked too. Any other atom costs nothing here.
    if (o.isVector()) {
        Vector* v = o.toVector();
        for (size_t i = 0; i < v->length(); i++) {
            if (--budget < 0 || !walkWithin(v->ref(i), depth + 1, budget)) return false;
        }
    }
    return true;
}

// Copies at most 16 elements of each list or vector and goes down depth levels. Atoms are returned
// as they are even at depth 0, where a pair or vector turns into the "..." symbol. The original is
// never changed.
Object boundedCopy(Object o, int depth)
{
    static const Object ellipsis = internLiteral("...");
    if (!o.isPair() && !o.isVector()) return o;
    if (depth == 0) return ellipsis;
    if (o.isVector()) {
        Vector* v = o.toVector();
        // A vector of 20 elements gives n = 16 and a copy of 17 slots, the last one holding the
        // ellipsis; a vector of 16 or fewer gets a copy of its own length and no ellipsis.
        const size_t n = v->length() < 16 ? v->length() : 16;
        Object copy = makeVector(n < v->length() ? n + 1 : n);
        for (size_t i = 0; i < n; i++) copy.toVector()->set(i, boundedCopy(v->ref(i), depth - 1));
        if (n < v->length()) copy.toVector()->set(n, ellipsis);
        return copy;
    }
    // The copy grows at its tail, which keeps the order in one pass. Each new pair ends in the
    // empty list until the next step overwrites its cdr.
    Object head = cons(boundedCopy(o.car(), depth - 1), EmptyList);
    Object tail = head;
    int count = 1;
    for (Object p = o.cdr();; p = p.cdr()) {
        Object next;
        // The end of the list comes here, whether it is the empty list or the last cdr of an
        // improper list, and this test precedes the count. A proper list of exactly 16 elements is
        // therefore copied whole.
        if (!p.isPair()) {
            tail.toPair()->cdr = boundedCopy(p, depth - 1);
            break;
        }
        // count starts at 1 for the head, so it reaches 17 at the seventeenth element, which is
        // replaced together with all that follows by a single "...". This is also what stops the
        // loop on a circular list.
        if (++count > 16) {
            tail.toPair()->cdr = cons(ellipsis, EmptyList);
            break;
        }
        next = cons(boundedCopy(p.car(), depth - 1), EmptyList);
        tail.toPair()->cdr = next;
        tail = next;
    }
    return head;
}

// Returns the very same object when it fits the budget and a copy only when it does not. With
// depth 6, six nested levels of lists survive and a list inside the sixth shows as "...".
Object printable(Object o)
{
    int64_t budget = PrintableNodeBudget;
    return walkWithin(o, 0, budget) ? o : boundedCopy(o, 6);
}

// Stores both the printed texts and the objects themselves. The caller must have checked that
// conditionRecorder is not null.
void record(const Parts& c)
{
    RecordedCondition r;
    r.type = c.shape == TypeShape::Lexical ? "&lexical &i/o-read" : c.typeName;
    r.who = vmPrintToText(c.who, false);
    r.message = vmPrintToText(c.message, false);
    r.irritants = vmPrintToText(printable(c.irritants), true);
    // The original objects are kept, not the bounded copies, so a test can compare identity. The
    // list uses gc_allocator, so the collector sees these references.
    r.whoObject = c.who;
    r.messageObject = c.message;
    r.irritantsObject = c.irritants;
    // Shapes without a type field record a default Object, which keeps them apart from
    // raiseSimpleCondition with its flag set, where the field is the empty list.
    r.typeField = c.shape == TypeShape::OneField || c.shape == TypeShape::Encoding ? c.typeField : Object();
    conditionRecorder->push_back(r);
}

// The constructor procedure of an "&...-rcd" global, or FalseValue when the
// global is not bound yet (the expander image defines them early in its run;
// before that the raisers use the text form).
Object constructorOf(VM* vm, const char* rcdName)
{
    // The system's own descriptor, kept when the standard types were made,
    // so that a program rebinding "&message-rcd" cannot change what native
    // errors build; the global only while none is kept.
    Object rcd = conditionRcd(vm, rcdName);
    if (rcd == FalseValue) rcd = vm->globalValueOrFalse(internLiteral(rcdName));
    if (rcd == FalseValue) return FalseValue;
    return vmRcdConstructor(vm, rcd);
}

// Formats the condition as one string. Each argument list must match the directives of its
// template in number and order: the lexical form has two type lines, so &who moves from place 2 to
// 3 and five arguments are needed instead of four.
Object textCondition(const Parts& c)
{
    if (c.shape == TypeShape::Lexical) {
        return vmFormat(" Condition components:\n    1. ~a\n    2. ~a\n    3. &who: ~a\n"
                        "    4. &message: ~s\n    5. &irritants: ~a\n",
                        cons(text("&lexical"),
                             cons(text("&i/o-read"), makeList3(c.who, c.message, printable(c.irritants)))));
    }
    return vmFormat(" Condition components:\n    1. ~a\n    2. &who: ~a\n    3. &message: ~s\n"
                    "    4. &irritants: ~a\n",
                    makeList4(text(c.typeName), printable(c.who), printable(c.message), printable(c.irritants)));
}

// FalseValue when a constructor is missing.
Object recordCondition(VM* vm, const Parts& c)
{
    // All constructors are looked up before the first one is called, so a missing one makes the
    // function give up before anything has been built, and deliver then falls back to the text
    // form.
    Object irritantsCtor = constructorOf(vm, "&irritants-rcd");
    Object messageCtor = constructorOf(vm, "&message-rcd");
    // TrueValue marks a constructor that is not needed, so the test below does not take it for a
    // missing one.
    Object whoCtor = c.who == FalseValue ? TrueValue : constructorOf(vm, "&who-rcd");
    Object typeCtor = constructorOf(vm, c.shape == TypeShape::Lexical ? "&i/o-read-rcd" : c.rcdName);
    Object lexicalCtor = c.shape == TypeShape::Lexical ? constructorOf(vm, "&lexical-rcd") : TrueValue;
    if (irritantsCtor == FalseValue || messageCtor == FalseValue || whoCtor == FalseValue ||
        typeCtor == FalseValue || lexicalCtor == FalseValue) {
        return FalseValue;
    }
    // Made in this order: irritants, message, who, type.
    Object irritants = vm->callWith1(irritantsCtor, c.irritants);
    Object message = vm->callWith1(messageCtor, c.message);
    // The list is built from the back, each later part being consed on the front. The finished
    // order is type, who, message, irritants, with who left out when it is FalseValue.
    Object tail = makeList2(message, irritants);
    if (c.who != FalseValue) tail = cons(vm->callWith1(whoCtor, c.who), tail);
    switch (c.shape) {
    case TypeShape::NoField:
        tail = cons(vm->callWith0(typeCtor), tail);
        break;
    case TypeShape::OneField:
        tail = cons(vm->callWith1(typeCtor, c.typeField), tail);
        break;
    case TypeShape::Encoding:
        // The encoding type takes two arguments, the port and the offending character. The
        // character is read from the front of the irritants, and FalseValue is passed when there
        // is no first irritant.
        tail = cons(vm->callWith2Guarded(typeCtor, c.typeField,
                                         c.irritants.isPair() ? c.irritants.car() : FalseValue),
                    tail);
        break;
    case TypeShape::Lexical: {
        Object lexical = vm->callWith0(lexicalCtor);
        Object read = vm->callWith0(typeCtor);
        // Both type parts go in front, giving read, lexical, who, message, irritants; this is the
        // same order of types as in the text form.
        tail = cons(read, cons(lexical, tail));
        break;
    }
    }
    return vmMakeCompoundCondition(tail);
}

void warnRaiseUnbound(VM* vm)
{
    vmDisplayOnPort(vm->errorPort(), text(" WARNING: Error occured before (raise ...) defined\n"));
}

// The common end of the raisers: record, or build the condition, find raise and call it. atOnce
// chooses between a nested call here and a call scheduled for after the builtin has returned.
Object deliver(VM* vm, const Parts& c, bool atOnce = false)
{
    // Tested before anything touches the VM, so recording needs neither the record constructors
    // nor a bound raise. The throw functions do not pass through here and escape even while a
    // recorder is set.
    if (conditionRecorder) {
        record(c);
        return UnspecifiedValue;
    }
    // FalseValue stands for both cases that need the text form: the VM is not in R6RS mode, or a
    // record constructor could not be found.
    Object condition = vm->isR6rsMode() ? recordCondition(vm, c) : FalseValue;
    if (condition == FalseValue) condition = textCondition(c);
    // The system's raise once the boot images have defined it; during the
    // boot (and in tests that make their own) whatever the global holds.
    Object raise = vm->systemRaise != FalseValue ? vm->systemRaise : vm->globalValueOrFalse(RaiseSymbol);
    if (raise == FalseValue) {
        warnRaiseUnbound(vm);
        // Control must not come back from this call, since the code below would go on to call
        // FalseValue as a procedure.
        vm->throwWithStackTrace(condition);
    }
    if (atOnce) {
        vm->callWith1(raise, condition);
        return UnspecifiedValue;
    }
    // The comma drops the result of scheduling, so that the raisers answer UnspecifiedValue on
    // this path as on the others.
    return vm->scheduleCallWith1(raise, condition), UnspecifiedValue;
}

// Starts out as NoField with an empty typeField. A caller whose type has a field must set both
// shape and typeField afterwards, because setting typeField alone has no effect.
Parts parts(const char* rcd, const char* type, Object who, Object message, Object irritants)
{
    return Parts{rcd, type, TypeShape::NoField, Object(), who, message, irritants};
}

// A null who becomes FalseValue, which drops the &who part from the record form, while the text
// form still has its &who line.
Object whoText(const char* who) { return who ? text(who) : FalseValue; }

// Fills the two ~d places in order, required count first: 1 and 3 give "(required 1, got 3)".
Object countMessage(const char* templateText, int a, int b)
{
    return vmFormat(templateText, makeList2(Object::makeFixnum(a), Object::makeFixnum(b)));
}

[[noreturn]] void throwText(VM* vm, const char* typeName, Object who, Object message, Object irritants)
{
    // The record descriptor name is left empty because only the text form is made here, and that
    // uses typeName alone.
    Object condition = textCondition(parts("", typeName, who, message, irritants));
    // The warning is for errors during the boot only: a syntax error in a
    // loaded file or a stack overflow escapes this way too, long after.
    if (vm->systemRaise == FalseValue && vm->globalValueOrFalse(RaiseSymbol) == FalseValue) warnRaiseUnbound(vm);
    vm->throwWithStackTrace(condition);
}

// Top of the stack of armed sites, linked through IoErrorSite::previous. The sites live in the
// frames of their builtins, so the pointer must never outlast the frame it points into.
IoErrorSite* ioErrorTop = nullptr;

}  // namespace

// --- Raisers ------------------------------------------------------------------------

Object raiseCondition(VM* vm, const char* rcdName, const char* typeName, Object typeField, Object who,
                      Object message, Object irritants)
{
    // For types whose constructor takes exactly one argument. The field is used by the record form
    // and by recordings; the text form does not print it.
    Parts c = parts(rcdName, typeName, who, message, irritants);
    c.shape = TypeShape::OneField;
    c.typeField = typeField;
    return deliver(vm, c);
}

// A nonzero emptyListFlag calls the type constructor with the empty list as its one argument; zero
// calls it with no argument at all. The choice has to match the number of fields in the named
// record.
Object raiseSimpleCondition(VM* vm, const char* rcdName, const char* typeName, int emptyListFlag, Object who,
                            Object message, Object irritants)
{
    Parts c = parts(rcdName, typeName, who, message, irritants);
    if (emptyListFlag) {
        c.shape = TypeShape::OneField;
        c.typeField = EmptyList;
    }
    return deliver(vm, c);
}

// Each use defines two overloads. The one taking C strings converts them and lets a null who
// through as FalseValue; both deliver a type without a field.
#define KELP_SIMPLE_RAISER(fn, rcd, type)                                                        \
    Object fn(VM* vm, Object who, Object message, Object irritants)                               \
    {                                                                                             \
        return deliver(vm, parts(rcd, type, who, message, irritants));                            \
    }                                                                                             \
    Object fn(VM* vm, const char* who, const char* message, Object irritants)                     \
    {                                                                                             \
        return deliver(vm, parts(rcd, type, whoText(who), text(message), irritants));             \
    }
// The two names of a use serve different forms and need not agree: raiseIoError builds its record
// with "&i/o-rcd" but shows "&i/o-error" in text.
KELP_SIMPLE_RAISER(raiseAssertionViolation, "&assertion-rcd", "&assertion")
KELP_SIMPLE_RAISER(raiseError, "&error-rcd", "&error")
KELP_SIMPLE_RAISER(raiseImplementationRestriction, "&implementation-restriction-rcd",
                   "&implementation-restriction")
KELP_SIMPLE_RAISER(raiseUndefinedViolation, "&undefined-rcd", "&undefined")
KELP_SIMPLE_RAISER(raiseIoError, "&i/o-rcd", "&i/o-error")
#undef KELP_SIMPLE_RAISER

Object raiseAssertionViolationAtOnce(VM* vm, const char* who, const char* message, Object irritants)
{
    return deliver(vm, parts("&assertion-rcd", "&assertion", whoText(who), text(message), irritants), true);
}

Object raiseLexicalViolation(VM* vm, Object who, Object message, Object irritants)
{
    // The descriptor name given here is not consulted for the Lexical shape: recordCondition looks
    // up "&i/o-read-rcd" and "&lexical-rcd" by itself.
    Parts c = parts("&lexical-rcd", "&lexical", who, message, irritants);
    c.shape = TypeShape::Lexical;
    return deliver(vm, c);
}

// Reported as an ordinary &assertion, so a handler can tell it from other assertion violations
// only by the message.
Object raiseNotImplemented(VM* vm, Object who, Object irritants)
{
    return deliver(vm, parts("&assertion-rcd", "&assertion", who, text("not implemented"), irritants));
}

Object raiseNotImplemented(VM* vm, const char* who, Object irritants)
{
    return raiseNotImplemented(vm, whoText(who), irritants);
}

Object raiseWrongArgumentCount(VM* vm, Object who, int required, int got, Object irritants)
{
    return raiseAssertionViolation(
        vm, who, countMessage("wrong number of arguments (required ~d, got ~d)", required, got), irritants);
}
Object raiseWrongArgumentCount(VM* vm, const char* who, int required, int got, Object irritants)
{
    return raiseWrongArgumentCount(vm, whoText(who), required, got, irritants);
}
Object raiseWrongArgumentCountAtLeast(VM* vm, Object who, int required, int got, Object irritants)
{
    return raiseAssertionViolation(
        vm, who, countMessage("wrong number of arguments (required at least ~d, got ~d)", required, got),
        irritants);
}
Object raiseWrongArgumentCountAtLeast(VM* vm, const char* who, int required, int got, Object irritants)
{
    return raiseWrongArgumentCountAtLeast(vm, whoText(who), required, got, irritants);
}
Object raiseWrongArgumentCountBetween(VM* vm, Object who, int minimum, int maximum, int got,
                                      Object irritants)
{
    // Built directly because countMessage fills only two places. The limits 1 and 2 with 4
    // arguments give "(required between 1 and 2, got 4)".
    Object message = vmFormat("wrong number of arguments (required between ~d and ~d, got ~d)",
                              makeList3(Object::makeFixnum(minimum), Object::makeFixnum(maximum),
                                        Object::makeFixnum(got)));
    return raiseAssertionViolation(vm, who, message, irritants);
}
Object raiseWrongArgumentCountBetween(VM* vm, const char* who, int minimum, int maximum, int got,
                                      Object irritants)
{
    return raiseWrongArgumentCountBetween(vm, whoText(who), minimum, maximum, got, irritants);
}

Object raiseWrongArgumentType(VM* vm, Object who, Object expected, Object object, Object irritants)
{
    // The object becomes part of the message string right here, so it has to be bounded before
    // formatting; a circular list would otherwise keep the printer running.
    Object message = vmFormat("~a required, but got ~a", makeList2(expected, printable(object)));
    return raiseAssertionViolation(vm, who, message, irritants);
}
Object raiseWrongArgumentType(VM* vm, const char* who, const char* expected, Object object,
                              Object irritants)
{
    return raiseWrongArgumentType(vm, whoText(who), text(expected), object, irritants);
}

// Defines raisers that differ only in their names and put the filename into the type's single
// field through raiseCondition. The filename is not added to the irritants, so the text form shows
// it only if the caller put it there or in the message.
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
    // position is the last parameter here but travels as the type field, which comes before who in
    // raiseCondition.
    return raiseCondition(vm, "&i/o-invalid-position-rcd", "&i/o-invalid-position", position, who,
                          message, irritants);
}

Object raiseIoPortClosed(VM* vm, Object port, Object who)
{
    return raiseCondition(vm, "&i/o-port-rcd", "&i/o-port", port, who, text("port is closed"), EmptyList);
}

void throwAssertionViolation(VM* vm, Object who, Object message, Object irritants)
{
    throwText(vm, "&assertion", who, message, irritants);
}

void throwAssertionViolation(VM* vm, const char* who, const char* message, Object irritants)
{
    throwText(vm, "&assertion", whoText(who), text(message), irritants);
}

// The text names "&lexical" alone, whereas raiseLexicalViolation lists "&i/o-read" as well.
void throwLexicalViolation(VM* vm, Object who, Object message, Object irritants)
{
    throwText(vm, "&lexical", who, message, irritants);
}

// Builds a condition without raising it. The result is FalseValue when no constructor can be had
// from the descriptor, so callers have to test for that before using it.
Object makeConditionByRcdName(VM* vm, const char* rcdName, Object argument)
{
    Object rcd = vm->globalValue(internLiteral(rcdName));
    Object ctor = vmRcdConstructor(vm, rcd);
    return ctor == FalseValue ? FalseValue : vm->callWith1(ctor, argument);
}

// --- Port errors ----------------------------------------------------------------------

IoErrorSite::IoErrorSite() : previous(ioErrorTop), armed(true) { ioErrorTop = this; }

IoErrorSite::~IoErrorSite() { disarm(); }

// May be called repeatedly. After a landing the site is already disarmed, so its destructor
// changes nothing. The comparison with ioErrorTop keeps a site that is no longer on top, for
// instance one dropped by resetIoErrorSites, from putting back an outdated pointer.
void IoErrorSite::disarm()
{
    if (armed && ioErrorTop == this) ioErrorTop = previous;
    armed = false;
}

IoErrorSite* currentIoErrorSite() { return ioErrorTop; }

// A long jump past a frame does not run the destructors of its sites, which would leave ioErrorTop
// pointing into a dead frame. An escape therefore restores the value that currentIoErrorSite gave
// when its target was set up; keep must be null or a site whose frame is still active.
void resetIoErrorSites(IoErrorSite* keep) { ioErrorTop = keep; }

void escapeWithIoError(int kind, Object message, Object irritants)
{
    // longjmp carries only an int, so the details travel in this global. The port and who stay
    // empty until the builtin that lands supplies them.
    pendingIoError = PendingIoError{kind, EmptyList, EmptyList, message, irritants};
    IoErrorSite* site = ioErrorTop;
    if (!site) {
        // No builtin armed a site (for example a flush at exit): report the
        // error directly instead of jumping into a finished frame.
        std::fprintf(stderr, "\n Exception:\n i/o error: %s\n", vmPrintToText(message, false).c_str());
#ifndef NDEBUG
        // Every caller of a port operation that can fail arms a site: one
        // that did not is a bug the debug build must not let pass.
        std::abort();
#endif
        std::exit(-1);
    }
    // Disarming comes first, so another port error during the landing goes to the next outer site
    // and does not jump back to this one. The value -1 makes setjmp return nonzero, which enters
    // the landing block of KELP_IO_ERROR_SITE.
    site->disarm();
    std::longjmp(site->buffer, -1);
}

Object raisePendingIoError(VM* vm, int kind, Object port, Object who, Object message, Object irritants)
{
    // Only the decoding and encoding conditions carry the port; for the other kinds it is dropped.
    // Any value without a case of its own, IoErrorAssertion included, becomes an &assertion.
    switch (kind) {
    case IoErrorDecoding:
        return raiseCondition(vm, "&i/o-decoding-rcd", "&i/o-decoding", port, who, message, irritants);
    case IoErrorEncoding: {
        // Assembled by hand because raiseCondition always sets the shape OneField, and this type
        // needs the character as a second argument.
        Parts c = parts("&i/o-encoding-rcd", "&i/o-encoding", who, message, irritants);
        c.shape = TypeShape::Encoding;
        c.typeField = port;
        return deliver(vm, c);
    }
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
    // Completes the global record with what only the landing builtin knows; kind, message and
    // irritants are still those stored before the jump.
    pendingIoError.port = port;
    pendingIoError.who = whoText(who);
    return raisePendingIoError(vm, pendingIoError.kind, port, pendingIoError.who, pendingIoError.message,
                               pendingIoError.irritants);
}

// --- Argument checks ---------------------------------------------------------------------

bool checkArgumentCount(VM* vm, const char* who, int argc, int required)
{
    if (argc == required) return true;
    // The check takes argc before required, but the raiser takes required before got, so the two
    // counts change places here.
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
    // Both limits are allowed: with 1 and 3, the counts 1, 2 and 3 pass.
    if (argc >= minimum && argc <= maximum) return true;
    raiseWrongArgumentCountBetween(vm, who, minimum, maximum, argc, EmptyList);
    return false;
}

// The caller has already evaluated the type test when it passes ok, so that test must be valid for
// any object. expected is used only for the message.
bool checkType(VM* vm, const char* who, const char* expected, Object object, bool ok)
{
    if (ok) return true;
    raiseWrongArgumentType(vm, who, expected, object, EmptyList);
    return false;
}

bool checkFixnum(VM* vm, const char* who, Object o) { return checkType(vm, who, "fixnum", o, o.isFixnum()); }
bool checkNonNegativeFixnum(VM* vm, const char* who, Object o)
{
    // The fixnum test has to come first, since && then keeps toFixnum from being applied to an
    // object of another type. Zero passes.
    return checkType(vm, who, "non-negative fixnum", o, o.isFixnum() && o.toFixnum() >= 0);
}
bool checkNumber(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "number", o, o.isNumber());
}
bool checkString(VM* vm, const char* who, Object o) { return checkType(vm, who, "string", o, o.isString()); }
bool checkSymbol(VM* vm, const char* who, Object o) { return checkType(vm, who, "symbol", o, o.isSymbol()); }
bool checkChar(VM* vm, const char* who, Object o) { return checkType(vm, who, "charcter", o, o.isChar()); }
bool checkPair(VM* vm, const char* who, Object o) { return checkType(vm, who, "pair", o, o.isPair()); }
bool checkList(VM* vm, const char* who, Object o) { return checkType(vm, who, "list", o, o.isList()); }
bool checkVector(VM* vm, const char* who, Object o) { return checkType(vm, who, "vector", o, o.isVector()); }
bool checkByteVector(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "bytevector", o, o.isByteVector());
}
bool checkProcedure(VM* vm, const char* who, Object o)
{
    // Uses the broad test of Object::isProcedure, so a regexp or a regexp match passes as well.
    return checkType(vm, who, "procedure", o, o.isProcedure());
}
bool checkBoolean(VM* vm, const char* who, Object o)
{
    // Only the two boolean objects pass; other values that Scheme treats as true in a condition
    // are refused.
    return checkType(vm, who, "boolean", o, o == TrueValue || o == FalseValue);
}
bool checkBox(VM* vm, const char* who, Object o) { return checkType(vm, who, "box", o, o.isBox()); }

}  // namespace scheme
