// Compound conditions, the condition-type test and the condition builtins.
#include "builtins/data/Condition.h"

#include "builtins/data/EqHashTable.h"
#include "builtins/data/Record.h"
#include "core/Builtin.h"
#include "core/Callable.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "core/WidenLiteral.h"

namespace scheme {

namespace {

// The type bound to "&condition-rtd" in conditionRootVM, once seen bound.
// (There is one VM per process; tests make several.)
Object conditionRoot = FalseValue;
VM* conditionRootVM = nullptr;

// "&type-rcd" symbol -> the first rcd made for that condition type in
// keptRcdsVM (one VM per process; tests make several).
Object keptRcds;
VM* keptRcdsVM = nullptr;

// Makes the table on first use and again whenever a different VM asks. Only one VM's descriptors
// are held at a time, so switching drops the earlier ones, and returning to a former VM starts
// with an empty table.
HashTable* keptRcdTable(VM* vm)
{
    if (keptRcds == Object() || keptRcdsVM != vm) {
        keptRcds = makeEqHashTable();
        keptRcdsVM = vm;
    }
    return keptRcds.toEqHashTable();
}

// The first member of a record-or-compound argument that is a record of
// type t (the record itself for a record); FalseValue when none is.
Object matchingMember(Object condition, const RecordTypeDescriptor* t)
{
    // Anything that is not a record is taken to be a compound without a test, so callers run
    // checkRecordOrCompound first.
    if (condition.isRecord()) {
        return condition.toRecord()->isInstanceOf(t) ? condition : FalseValue;
    }
    // Members are tried in order and the first match wins, so with two members of the same type
    // the later one is not reached. The isRecord test is needed because makeCompoundCondition
    // accepts objects of any kind.
    for (Object m : condition.toCompoundCondition()->conditions()) {
        if (m.isRecord() && m.toRecord()->isInstanceOf(t)) return m;
    }
    return FalseValue;
}

bool checkRecordOrCompound(VM* vm, const char* who, Object o)
{
    return checkType(vm, who, "record or compound-condition", o, o.isRecord() || o.isCompoundCondition());
}

// The procedure that condition-predicate returns. It holds on to the type and answers true for a
// matching record or for a compound with at least one matching member.
class ConditionPredicate : public Callable {
public:
    explicit ConditionPredicate(Object rtd) : rtd_(rtd) {}
    Object call(VM* vm, int argc, Object* argv) override
    {
        const char* who = "condition-predicate for condition";
        KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
        KELP_CHECK(checkRecordOrCompound(vm, who, argv[0]));
        return makeBoolean(matchingMember(argv[0], rtd_.toRecordTypeDescriptor()) != FalseValue);
    }

private:
    Object rtd_;
};

// The procedure that condition-accessor returns. It picks the record to read and leaves the
// reading to the wrapped procedure, whose result it passes back.
class ConditionAccessor : public Callable {
public:
    ConditionAccessor(Object rtd, Object procedure) : rtd_(rtd), procedure_(procedure) {}
    Object call(VM* vm, int argc, Object* argv) override
    {
        const char* who = "condition-accessor for condition";
        KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
        KELP_CHECK(checkRecordOrCompound(vm, who, argv[0]));
        // A plain record goes to the procedure untested: a record accessor
        // reports a record of the wrong type itself.
        if (argv[0].isRecord()) return vm->callWith1(procedure_, argv[0]);
        // The procedure receives the matching member and not the compound, because a record
        // accessor cannot read fields from a compound.
        const Object member = matchingMember(argv[0], rtd_.toRecordTypeDescriptor());
        if (member == FalseValue) return raiseAssertionViolation(vm, who, "invalid condition", makeList1(argv[0]));
        return vm->callWith1(procedure_, member);
    }

private:
    Object rtd_;
    Object procedure_;
};

}  // namespace

// Splices nested compounds in place, so a, {b, c}, d becomes a, b, c, d. One level is enough,
// because an inner compound was itself flattened when it was constructed.
CompoundCondition::CompoundCondition(int count, const Object* objects)
{
    for (int i = 0; i < count; i++) {
        if (objects[i].isCompoundCondition()) {
            const Members& inner = objects[i].toCompoundCondition()->conditions();
            members_.insert(members_.end(), inner.begin(), inner.end());
        } else {
            members_.push_back(objects[i]);
        }
    }
}

Object CompoundCondition::toList() const
{
    Object list = EmptyList;
    // Walking backwards lets each cons put its member in front, which yields the original order
    // without a final reversal.
    for (auto it = members_.rbegin(); it != members_.rend(); ++it) list = cons(*it, list);
    return list;
}

Object makeCompoundCondition(int count, const Object* objects)
{
    return makeHeapCell(HeapKind::CompoundCondition, gcNew<CompoundCondition>(count, objects));
}

Object makeCompoundConditionFromList(Object list)
{
    // Members uses gc_allocator, so the collector can see the objects held in this temporary
    // buffer. Storage from the ordinary allocator would not be scanned.
    CompoundCondition::Members items;
    for (Object p = list; p.isPair(); p = p.cdr()) items.push_back(p.car());
    return makeCompoundCondition(static_cast<int>(items.size()), items.data());
}

bool isConditionRtd(VM* vm, Object rtd)
{
    // A failed lookup puts FalseValue back, so the next call tries again, which matters while the
    // global is still unbound. After a success the root is kept, and rebinding the global has no
    // effect for that VM.
    if (conditionRoot == FalseValue || conditionRootVM != vm) {
        conditionRootVM = vm;
        conditionRoot = vm->globalValueOrFalse(internLiteral("&condition-rtd"));
        if (!conditionRoot.isRecordTypeDescriptor()) {
            conditionRoot = FalseValue;
            return false;
        }
    }
    return rtd.isRecordTypeDescriptor() && rtd.toRecordTypeDescriptor()->isA(conditionRoot.toRecordTypeDescriptor());
}

Object conditionRcd(VM* vm, const char* rcdGlobalName)
{
    // Tested here and not left to keptRcdTable, which would replace the table of another VM just
    // to answer a lookup. Before the first keepConditionRcd for this VM the answer is FalseValue.
    if (keptRcds == Object() || keptRcdsVM != vm) return FalseValue;
    return keptRcdTable(vm)->ref(internLiteral(rcdGlobalName), FalseValue);
}

// For a type named &message the key is the symbol &message-rcd, the same form of name that
// conditionRcd looks up. A second type of that name finds the key taken and changes nothing.
void keepConditionRcd(VM* vm, Object typeName, Object rcd)
{
    CodePointString name = typeName.toSymbol()->text();
    name.append(CodePointString(widenLiteral("-rcd")));
    const Object key = internSymbol(name);
    HashTable* table = keptRcdTable(vm);
    if (!table->contains(key)) table->set(key, rcd);
}

// --- Builtins -------------------------------------------------------------------

namespace {

// A compound counts as a condition without a look at its members, while a record counts only if
// its type descends from the root. Until the root is bound, no record qualifies.
bool isCondition(VM* vm, Object o)
{
    return o.isCompoundCondition() || (o.isRecord() && isConditionRtd(vm, o.toRecord()->rtd()));
}

}  // namespace

// Only conditions make a compound: anything else is refused, so a compound
// holds records of condition types alone.
Object conditionEx(VM* vm, int argc, Object* argv)
{
    // The arguments are all checked before the compound is built. With no arguments the loop does
    // nothing and the result is an empty compound.
    for (int i = 0; i < argc; i++) KELP_CHECK(checkType(vm, "condition", "condition", argv[i], isCondition(vm, argv[i])));
    return makeCompoundCondition(argc, argv);
}

Object simpleConditionsEx(VM* vm, int argc, Object* argv)
{
    const char* who = "simple-conditions";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkType(vm, who, "condition", argv[0], isCondition(vm, argv[0])));
    // The list is newly consed, so changing its pairs does not alter the compound. A simple
    // condition gives a list of one.
    if (argv[0].isCompoundCondition()) return argv[0].toCompoundCondition()->toList();
    return makeList1(argv[0]);
}

Object conditionPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "condition?", argc, 1));
    return makeBoolean(isCondition(vm, argv[0]));
}

Object conditionPredicateEx(VM* vm, int argc, Object* argv)
{
    const char* who = "condition-prediate";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkType(vm, who, "record-type-descriptor", argv[0], argv[0].isRecordTypeDescriptor()));
    return wrapCallable(gcNew<ConditionPredicate>(argv[0]));
}

Object conditionAccessorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "condition-accessor";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkType(vm, who, "record-type-descriptor", argv[0], argv[0].isRecordTypeDescriptor()));
    // Checked when the accessor is made, so a wrong argument is reported here and not at some
    // later call of the accessor.
    KELP_CHECK(checkProcedure(vm, who, argv[1]));
    return wrapCallable(gcNew<ConditionAccessor>(argv[0], argv[1]));
}

}  // namespace scheme
