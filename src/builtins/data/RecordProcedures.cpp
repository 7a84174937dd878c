// Record constructors (with protocol chains), predicates, accessors and
// mutators, and the builtins that make them.
#include <vector>

#include <gc/gc_allocator.h>

#include "builtins/data/Condition.h"
#include "builtins/data/Record.h"
#include "core/Builtin.h"
#include "core/Collector.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/VM.h"

namespace scheme {

namespace {

using ObjectVector = std::vector<Object, gc_allocator<Object>>;

// One level of a constructor: takes that level's own fields. The last level
// (next == null) makes the record from everything collected; every other
// level answers a copy of the next level carrying the values so far, so two
// constructions in progress never share collected values.
class RecordInitializer : public Callable {
public:
    RecordInitializer(Object rtd, RecordInitializer* next, int expected)
        : rtd_(rtd), next_(next), expected_(expected) {}

    Object call(VM* vm, int argc, Object* argv) override
    {
        if (argc != expected_) {
            return raiseWrongArgumentCount(vm, "record-constructor-internal", expected_, argc, EmptyList);
        }
        // A type without a parent's level before it: its fields are the arguments.
        if (!next_ && collected_.empty()) return makeRecord(rtd_, argv, argc);
        ObjectVector values(collected_);
        values.insert(values.end(), argv, argv + argc);
        if (!next_) return makeRecord(rtd_, values.data(), static_cast<int>(values.size()));
        RecordInitializer* level = gcNew<RecordInitializer>(*next_);
        level->collected_ = std::move(values);
        return wrapCallable(level);
    }

private:
    Object rtd_;                // the most derived type
    RecordInitializer* next_;   // the child level's initializer
    int expected_;
    ObjectVector collected_;
};

class RecordPrediate : public Callable {
public:
    explicit RecordPrediate(Object rtd) : rtd_(rtd) {}
    Object call(VM* vm, int argc, Object* argv) override
    {
        KELP_CHECK(checkArgumentCount(vm, "record-predicate for record", argc, 1));
        return makeBoolean(argv[0].isRecord() &&
                           argv[0].toRecord()->isInstanceOf(rtd_.toRecordTypeDescriptor()));
    }

private:
    Object rtd_;
};

// Shared checks of accessors and mutators: the argument is a record of the
// held type (or a descendant).
bool checkRecordOfType(VM* vm, const char* who, const char* mismatch, Object rtd, Object record)
{
    if (!checkType(vm, who, "record", record, record.isRecord())) return false;
    Record* r = record.toRecord();
    if (!r->isInstanceOf(rtd.toRecordTypeDescriptor())) {
        raiseAssertionViolation(vm, who, mismatch,
                                makeList2(rtd.toRecordTypeDescriptor()->name(), r->recordTypeDescriptor()->name()));
        return false;
    }
    return true;
}

class RecordAccessor : public Callable {
public:
    RecordAccessor(Object rtd, int index) : rtd_(rtd), index_(index) {}
    Object call(VM* vm, int argc, Object* argv) override
    {
        const char* who = "record-accessor for record";
        KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
        KELP_CHECK(checkRecordOfType(vm, who, "invalid accessor for record", rtd_, argv[0]));
        return argv[0].toRecord()->fieldAt(index_);
    }

private:
    Object rtd_;
    int index_;
};

class RecordMutator : public Callable {
public:
    RecordMutator(Object rtd, int index) : rtd_(rtd), index_(index) {}
    Object call(VM* vm, int argc, Object* argv) override
    {
        const char* who = "record-mutator for record";
        KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
        KELP_CHECK(checkRecordOfType(vm, who, "invalid mutator for record", rtd_, argv[0]));
        argv[0].toRecord()->setFieldAt(index_, argv[1]);
        return UnspecifiedValue;
    }

private:
    Object rtd_;
    int index_;
};

bool checkRtd(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "record-type-descriptor", o, o.isRecordTypeDescriptor());
}

// The own-field index argument of record-accessor and record-mutator.
bool checkFieldIndex(VM* vm, const char* who, RecordTypeDescriptor* t, Object k)
{
    if (!checkFixnum(vm, who, k)) return false;
    if (k.toFixnum() < 0 || k.toFixnum() >= t->fieldCount()) {
        raiseAssertionViolation(vm, who, "index out of range", makeList1(k));
        return false;
    }
    return true;
}

}  // namespace

Object RecordConstructorDescriptor::makeConstructor()
{
    RecordTypeDescriptor* type = rtd_.toRecordTypeDescriptor();
    if (protocol_ == FalseValue) {
        return wrapCallable(gcNew<RecordInitializer>(rtd_, nullptr, type->totalFieldCount()));
    }
    // Levels from the type itself up to the root; each level's next is the
    // level below it (its child).
    RecordInitializer* level = nullptr;
    for (Object t = rtd_; t.isRecordTypeDescriptor(); t = t.toRecordTypeDescriptor()->parent()) {
        level = gcNew<RecordInitializer>(rtd_, level, t.toRecordTypeDescriptor()->fieldCount());
    }
    Object result = wrapCallable(level);

    ObjectVector protocols;
    for (const RecordConstructorDescriptor* d = this;;) {
        protocols.push_back(d->protocol_);
        if (!d->parentRcd_.isRecordConstructorDescriptor()) break;
        d = d->parentRcd_.toRecordConstructorDescriptor();
    }
    // Root-most protocol first, the own one last.
    for (auto it = protocols.rbegin(); it != protocols.rend(); ++it) {
        if (*it != FalseValue) result = vm_->callWith1(*it, result);
    }
    return result;
}

Object makeRecordConstructorDescriptorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-record-constructor-descriptor";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 3));
    const Object rtd = argv[0], parentRcd = argv[1], protocol = argv[2];
    KELP_CHECK(checkRtd(vm, who, rtd));
    KELP_CHECK(checkType(vm, who, "record-constructor-descriptor or #f", parentRcd,
                         parentRcd == FalseValue || parentRcd.isRecordConstructorDescriptor()));
    KELP_CHECK(checkType(vm, who, "closure or #f", protocol, protocol == FalseValue || protocol.isClosure()));
    if (parentRcd != FalseValue &&
        parentRcd.toRecordConstructorDescriptor()->rtd() != rtd.toRecordTypeDescriptor()->parent()) {
        // A parent descriptor of another type would build records whose
        // field layout does not match the type.
        return raiseAssertionViolation(vm, who, "parent constructor descriptor does not match the record type's parent",
                                       makeList2(rtd, parentRcd));
    }
    if (protocol == FalseValue && parentRcd != FalseValue &&
        parentRcd.toRecordConstructorDescriptor()->protocol() != FalseValue) {
        // The default constructor fills the parent's fields directly and
        // would bypass the parent's protocol.
        return raiseAssertionViolation(vm, who, "no protocol given, but the parent constructor descriptor has one",
                                       makeList2(rtd, parentRcd));
    }
    const Object rcd = makeRecordConstructorDescriptor(vm, rtd, parentRcd, protocol);
    if (isConditionRtd(vm, rtd)) {
        const Object name = rtd.toRecordTypeDescriptor()->name();
        defineRecordGlobal(vm, name, "-rcd", rcd);
        keepConditionRcd(vm, name, rcd);
    }
    return rcd;
}

Object recordConstructorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "record-constructor";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkType(vm, who, "record-constructor-descriptor", argv[0],
                         argv[0].isRecordConstructorDescriptor()));
    return argv[0].toRecordConstructorDescriptor()->makeConstructor();
}

Object recordPredicateEx(VM* vm, int argc, Object* argv)
{
    const char* who = "record-prediate";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkRtd(vm, who, argv[0]));
    return wrapCallable(gcNew<RecordPrediate>(argv[0]));
}

Object recordAccessorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "record-accessor";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkRtd(vm, who, argv[0]));
    RecordTypeDescriptor* t = argv[0].toRecordTypeDescriptor();
    KELP_CHECK(checkFieldIndex(vm, who, t, argv[1]));
    return wrapCallable(gcNew<RecordAccessor>(argv[0], t->parentFieldCount() + static_cast<int>(argv[1].toFixnum())));
}

Object recordMutatorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "record-mutator";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkRtd(vm, who, argv[0]));
    RecordTypeDescriptor* t = argv[0].toRecordTypeDescriptor();
    KELP_CHECK(checkFieldIndex(vm, who, t, argv[1]));
    const int k = static_cast<int>(argv[1].toFixnum());
    if (!t->isFieldMutable(k)) {
        return raiseAssertionViolation(vm, who, "required mutable field, but got immutable field index",
                                       makeList1(argv[1]));
    }
    return wrapCallable(gcNew<RecordMutator>(argv[0], t->parentFieldCount() + k));
}

}  // namespace scheme
