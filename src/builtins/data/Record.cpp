// Record types and records, and the builtins over record-type descriptors.
#include "builtins/data/Record.h"

#include "builtins/data/Condition.h"
#include "builtins/data/EqHashTable.h"
#include "core/Builtin.h"
#include "core/Collector.h"
#include "core/CodePointString.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "core/WidenLiteral.h"

namespace scheme {

namespace {

// Interned a single time and kept in a static, so the field checks can compare against it with ==
// instead of looking the name up again.
Object mutableSymbol()
{
    static Object symbol = internLiteral("mutable");
    return symbol;
}

// uid symbol -> rtd of every non-generative type; keeps them alive for the
// life of the process (a static Object is a collector root).
Object nonGenerativeTypes;

// A default-constructed Object marks the table as not made yet, so it is created by the first call
// that needs it.
HashTable* nonGenerativeTable()
{
    if (nonGenerativeTypes == Object()) nonGenerativeTypes = makeEqHashTable();
    return nonGenerativeTypes.toEqHashTable();
}

// (mutable name) or (immutable name), name a symbol.
bool isFieldSpecifier(Object spec)
{
    // The order of these tests guards the reads: the tail is taken apart after it is known to be a
    // pair. (mutable) fails the second test, and (mutable x y) fails the third because something
    // follows the name.
    if (!spec.isPair() || !spec.cdr().isPair() || spec.cdr().cdr() != EmptyList) return false;
    const Object kind = spec.car();
    return (kind == mutableSymbol() || kind == internLiteral("immutable")) && spec.cdr().car().isSymbol();
}

// Compares by position, so the same fields in another order count as a different layout: (mutable
// x) (immutable y) and (immutable y) (mutable x) differ at index 0.
bool sameFieldSpecifiers(Object a, Object b)
{
    Vector* x = a.toVector();
    Vector* y = b.toVector();
    // Equal lengths must be settled first, because the loop runs to the length of x and reads y at
    // the same index.
    if (x->length() != y->length()) return false;
    for (size_t i = 0; i < x->length(); i++) {
        if (!fastEqual(x->ref(i), y->ref(i))) return false;
    }
    return true;
}

}  // namespace

// --- RecordTypeDescriptor -------------------------------------------------------

RecordTypeDescriptor::RecordTypeDescriptor(Object name, Object parent, Object uid, bool sealed, bool opaque,
                                           Object fields)
    : name_(name), parent_(parent), uid_(uid), sealed_(sealed), opaque_(opaque), fields_(fields),
      fieldCount_(fields.isVector() ? static_cast<int>(fields.toVector()->length()) : 0)
{
}

// Starts at the parent, so the own fields are left out, and stops at the first parent that is no
// descriptor, which is #f for a root. With a grandparent of 2 fields and a parent of 1 the answer
// is 3, so own field 0 sits at absolute index 3.
int RecordTypeDescriptor::parentFieldCount() const
{
    int count = 0;
    for (Object p = parent_; p.isRecordTypeDescriptor(); p = p.toRecordTypeDescriptor()->parent()) {
        count += p.toRecordTypeDescriptor()->fieldCount();
    }
    return count;
}

// Walks up the parent links comparing descriptor addresses, so two types with the same name and
// fields remain unrelated. The type itself is tested before its parent, which makes a type an
// instance of itself.
bool RecordTypeDescriptor::isA(const RecordTypeDescriptor* other) const
{
    const RecordTypeDescriptor* t = this;
    for (;;) {
        if (t == other) return true;
        if (!t->parent_.isRecordTypeDescriptor()) return false;
        t = t->parent_.toRecordTypeDescriptor();
    }
}

Object RecordTypeDescriptor::fieldNames() const
{
    Object result = makeVector(fieldCount_);
    for (int i = 0; i < fieldCount_; i++) {
        // A specifier is (kind name), so the name is the second element; this relies on the shape
        // isFieldSpecifier has accepted.
        result.toVector()->set(i, fields_.toVector()->ref(i).cdr().car());
    }
    return result;
}

// Expects k to be an own-field position below fieldCount(); nothing is tested here, and the
// builtins that call it check the range first.
bool RecordTypeDescriptor::isFieldMutable(int k) const
{
    return fields_.toVector()->ref(k).car() == mutableSymbol();
}

// --- Record -------------------------------------------------------------------

Record::Record(Object rtd, const Object* values, int count)
    : rtd_(rtd), fields_(allocateObjectArray(count > 0 ? count : 1)), count_(count)
{
    // The values are copied because the caller's array may be an argument array that does not
    // outlive the call. With count 0 nothing is copied, though the array still has one slot.
    for (int i = 0; i < count; i++) fields_[i] = values[i];
}

// --- Makers -------------------------------------------------------------------

Object makeRecordTypeDescriptor(Object name, Object parent, Object uid, Object sealed, Object opaque,
                                Object fields)
{
    // Here anything except #f counts as true; the builtin has already narrowed both arguments to
    // real booleans.
    return makeHeapCell(HeapKind::RecordTypeDescriptor,
                        gcNew<RecordTypeDescriptor>(name, parent, uid, sealed != FalseValue,
                                                    opaque != FalseValue, fields));
}

// The caller supplies the values in the layout order, root ancestor first, and count has to equal
// the type's total field count, since accessors index the array by absolute position.
Object makeRecord(Object rtd, const Object* values, int count)
{
    return makeHeapCell(HeapKind::Record, gcNew<Record>(rtd, values, count));
}

// The descriptor holds on to vm, because makeConstructor later needs it to call the protocols.
Object makeRecordConstructorDescriptor(VM* vm, Object rtd, Object parentRcd, Object protocol)
{
    return makeHeapCell(HeapKind::RecordConstructorDescriptor,
                        gcNew<RecordConstructorDescriptor>(vm, rtd, parentRcd, protocol));
}

void defineRecordGlobal(VM* vm, Object nameSymbol, const char* suffix, Object value)
{
    // A local copy of the symbol's text, so appending the suffix leaves the symbol itself
    // unchanged. The name point with suffix -rtd$ gives point-rtd$.
    CodePointString name = nameSymbol.toSymbol()->text();
    name.append(CodePointString(widenLiteral(suffix)));
    vm->defineGlobal(internSymbol(name), value);
}

// --- Builtins -------------------------------------------------------------------

Object makeRecordTypeDescriptorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-record-type-descriptor";
    // Must come first, since the next lines read argv[0] to argv[5].
    KELP_CHECK(checkArgumentCount(vm, who, argc, 6));
    const Object name = argv[0], parent = argv[1], uid = argv[2];
    const Object sealed = argv[3], opaque = argv[4], fields = argv[5];
    KELP_CHECK(checkSymbol(vm, who, name));
    KELP_CHECK(checkType(vm, who, "record-type-descriptor or #f", parent,
                         parent == FalseValue || parent.isRecordTypeDescriptor()));
    KELP_CHECK(checkType(vm, who, "symbol or #f", uid, uid == FalseValue || uid.isSymbol()));
    KELP_CHECK(checkType(vm, who, "boolean", sealed, sealed == TrueValue || sealed == FalseValue));
    KELP_CHECK(checkType(vm, who, "boolean", opaque, opaque == TrueValue || opaque == FalseValue));
    KELP_CHECK(checkVector(vm, who, fields));
    Vector* specs = fields.toVector();
    // Checked before a type exists, because fieldNames and isFieldMutable later take the
    // specifiers apart without testing them. The first bad one is reported.
    for (size_t i = 0; i < specs->length(); i++) {
        if (!isFieldSpecifier(specs->ref(i))) {
            return raiseAssertionViolation(vm, who, "invalid field specifier", makeList1(specs->ref(i)));
        }
    }
    // Still ahead of the table and the globals, so a refused call leaves neither changed.
    if (parent != FalseValue && parent.toRecordTypeDescriptor()->isSealed()) {
        return raiseAssertionViolation(vm, who, "cannot extend sealed parent", makeList2(name, parent));
    }

    Object rtd;
    // Without a uid the type is generative: two calls with identical arguments give two distinct
    // types.
    if (uid == FalseValue) {
        rtd = makeRecordTypeDescriptor(name, parent, uid, sealed, opaque, fields);
    } else {
        // The table holds descriptors as values, so #f as the default can only mean that the uid
        // is new.
        const Object found = nonGenerativeTable()->ref(uid, FalseValue);
        if (found != FalseValue) {
            // A uid names one type: asking again with other properties is an
            // error, not a silent return of the first type.
            RecordTypeDescriptor* t = found.toRecordTypeDescriptor();
            // The parent is compared by identity and the fields by content. The name takes no part
            // in the comparison.
            if (t->parent() != parent || t->isSealed() != (sealed == TrueValue) ||
                t->isOpaque() != (opaque == TrueValue) || !sameFieldSpecifiers(t->fields(), fields)) {
                return raiseAssertionViolation(vm, who, "mismatched subsequent call for nongenerative record-type",
                                               makeList2(name, uid));
            }
            // Leaves before the global is defined, so a repeated call does not rebind the name.
            return found;
        }
        rtd = makeRecordTypeDescriptor(name, parent, uid, sealed, opaque, fields);
        // Recorded after the mismatch test, so the first type made for a uid stays the one on
        // record.
        nonGenerativeTable()->set(uid, rtd);
    }

    // The root condition type is recognised by its name, before isConditionRtd is asked about the
    // others.
    if (name == internLiteral("&condition")) {
        vm->defineGlobal(internLiteral("&condition-rtd"), rtd);
    } else if (isConditionRtd(vm, rtd)) {
        // A condition type named &error is bound as &error-rtd, while an ordinary type named point
        // gets point-rtd$ in the branch below.
        defineRecordGlobal(vm, name, "-rtd", rtd);
    } else {
        defineRecordGlobal(vm, name, "-rtd$", rtd);
    }
    return rtd;
}

Object recordTypeDescriptorPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "record-type-descriptor?", argc, 1));
    return makeBoolean(argv[0].isRecordTypeDescriptor());
}

Object recordPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "record?", argc, 1));
    // An opaque record answers #f, just like a value that is no record. The kind is tested first
    // because toRecord needs a record.
    return makeBoolean(argv[0].isRecord() && !argv[0].toRecord()->recordTypeDescriptor()->isOpaque());
}

Object recordRtdEx(VM* vm, int argc, Object* argv)
{
    const char* who = "record-rtd";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkType(vm, who, "record", argv[0], argv[0].isRecord()));
    Record* record = argv[0].toRecord();
    // The type of an opaque record stays hidden, in line with record? answering #f for it.
    if (record->recordTypeDescriptor()->isOpaque()) {
        return raiseAssertionViolation(vm, who, "record is opaque", makeList1(argv[0]));
    }
    return record->rtd();
}

namespace {

// The common shape of the one-argument rtd inspectors.
template <class F>
Object inspectRtd(VM* vm, const char* who, int argc, Object* argv, F answer)
{
    // Both checks run before answer is called, so the lambdas passed in can use the descriptor
    // without testing it.
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkType(vm, who, "record-type-descriptor", argv[0], argv[0].isRecordTypeDescriptor()));
    return answer(argv[0].toRecordTypeDescriptor());
}

}  // namespace

Object recordTypeNameEx(VM* vm, int argc, Object* argv)
{
    return inspectRtd(vm, "record-type-name", argc, argv, [](RecordTypeDescriptor* t) { return t->name(); });
}

// Answers #f for a root type, as the parent is stored just as it was given.
Object recordTypeParentEx(VM* vm, int argc, Object* argv)
{
    return inspectRtd(vm, "record-type-parent", argc, argv, [](RecordTypeDescriptor* t) { return t->parent(); });
}

Object recordTypeUidEx(VM* vm, int argc, Object* argv)
{
    return inspectRtd(vm, "record-type-ui", argc, argv, [](RecordTypeDescriptor* t) { return t->uid(); });
}

Object recordTypeGenerativePEx(VM* vm, int argc, Object* argv)
{
    return inspectRtd(vm, "record-type-generative?", argc, argv,
                      [](RecordTypeDescriptor* t) { return makeBoolean(t->isGenerative()); });
}

Object recordTypeSealedPEx(VM* vm, int argc, Object* argv)
{
    return inspectRtd(vm, "record-type-sealed?", argc, argv,
                      [](RecordTypeDescriptor* t) { return makeBoolean(t->isSealed()); });
}

Object recordTypeOpaquePEx(VM* vm, int argc, Object* argv)
{
    return inspectRtd(vm, "record-type-opaque?", argc, argv,
                      [](RecordTypeDescriptor* t) { return makeBoolean(t->isOpaque()); });
}

// Lists own fields without the inherited ones. The vector is new for each call, so changing it
// does not alter the type.
Object recordTypeFieldNamesEx(VM* vm, int argc, Object* argv)
{
    return inspectRtd(vm, "record-type-field-names", argc, argv,
                      [](RecordTypeDescriptor* t) { return t->fieldNames(); });
}

Object recordFieldMutablePEx(VM* vm, int argc, Object* argv)
{
    const char* who = "record-field-mutable?";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkType(vm, who, "record-type-descriptor", argv[0], argv[0].isRecordTypeDescriptor()));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    RecordTypeDescriptor* t = argv[0].toRecordTypeDescriptor();
    const int64_t k = argv[1].toFixnum();
    // Compared as a 64-bit value before the cast to int, so a huge index cannot wrap into the
    // valid range. The index counts own fields: a type with 1 field under a parent with 2 accepts
    // just 0.
    if (k < 0 || k >= t->fieldCount()) {
        return raiseAssertionViolation(vm, who, "index out of range", makeList1(argv[1]));
    }
    return makeBoolean(t->isFieldMutable(static_cast<int>(k)));
}

}  // namespace scheme
