// Record types, records, constructors and record procedures; conditions.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <new>
#include <string>

#include "builtins/data/Condition.h"
#include "builtins/data/Record.h"
#include "core/Builtin.h"
#include "core/Callable.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

namespace scheme {
namespace {

// Runs the record builtins directly: each gets a VM, an argument count and a plain array, and the
// procedures they return are applied in the same way. The helpers feed one another: fields builds
// the specifier vector, type hands it to the descriptor builtin, and constructor turns a
// descriptor into a procedure. gtest makes a new fixture, and so a new VM, for each test, so the
// type globals bound by one test are not found in the VM of the next. Tests of failures open a
// ConditionRecording first, then expect the unspecified value and one recorded condition per
// failing call.
class RecordTest : public ::testing::Test {
protected:
    // The storage comes from the collector, which scans it for pointers, so objects the VM refers
    // to stay reachable through it. Nothing runs the VM's destructor.
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);

    static Object sym(const char* s) { return internLiteral(s); }

    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        // Eight slots is the limit for one call and nothing checks it; the longest list passed
        // here is the six arguments of the type descriptor builtin.
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    // Unlike call, this starts from a Scheme procedure object. The procedure itself is not part of
    // argv, so n counts its real arguments only.
    Object apply(Object procedure, std::initializer_list<Object> args)
    {
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return procedure.toCallable()->call(vm, n, argv);
    }
    static Object fields(std::initializer_list<const char*> specs)
    {
        // "x" is immutable, "!x" mutable.
        Object list = EmptyList;
        // cons adds at the front, so the specs are walked from last to first to keep their order:
        // {"x", "!y"} becomes #((immutable x) (mutable y)). An empty list gives an empty vector.
        for (auto it = std::rbegin(specs); it != std::rend(specs); ++it) {
            const char* s = *it;
            const bool mut = s[0] == '!';
            // s + 1 drops the mark, so the symbol for "!y" is y and lookups by field name need no
            // prefix.
            list = cons(makeList2(sym(mut ? "mutable" : "immutable"), sym(mut ? s + 1 : s)), list);
        }
        return makeVectorFromList(list);
    }
    // The defaults describe a type with no uid that is neither sealed nor opaque. The builtin's
    // result is returned unchecked, so a test can also use this helper for calls that must fail.
    Object type(const char* name, Object parent, std::initializer_list<const char*> specs, Object uid = FalseValue,
                Object sealed = FalseValue, Object opaque = FalseValue)
    {
        return call(makeRecordTypeDescriptorEx, {sym(name), parent, uid, sealed, opaque, fields(specs)});
    }
    // No closure is given for the protocol, so the resulting constructor takes the field values
    // directly, inherited fields first. parentRcd may stay #f even when rtd has a parent, as with
    // point3 below.
    Object constructor(Object rtd, Object parentRcd = FalseValue)
    {
        Object rcd = call(makeRecordConstructorDescriptorEx, {rtd, parentRcd, FalseValue});
        return call(recordConstructorEx, {rcd});
    }
    static Object fx(int64_t n) { return Object::makeFixnum(n); }
};

TEST_F(RecordTest, FlatAndInheritedFields)
{
    Object point = type("point", FalseValue, {"x", "!y"});
    Object point3 = type("point3", point, {"z"});
    Object make = constructor(point3);
    // point3 has the inherited x and y before its own z, so the three arguments land as x = 1, y =
    // 2, z = 3.
    Object p = apply(make, {fx(1), fx(2), fx(3)});
    ASSERT_TRUE(p.isRecord());
    EXPECT_EQ(p.toRecord()->fieldCount(), 3);

    // An index counts only the fields the named type declares itself. Index 0 of point3 is
    // therefore the third field of the record, while index 1 of point is the second, even when the
    // record is a point3.
    EXPECT_EQ(apply(call(recordAccessorEx, {point3, fx(0)}), {p}), fx(3));  // own index 0 = z
    EXPECT_EQ(apply(call(recordAccessorEx, {point, fx(1)}), {p}), fx(2));   // parent field y
    // The mutator works on p in place, so a second accessor made afterwards reads 20 instead of 2.
    apply(call(recordMutatorEx, {point, fx(1)}), {p, fx(20)});
    EXPECT_EQ(apply(call(recordAccessorEx, {point, fx(1)}), {p}), fx(20));

    // A predicate accepts records of its own type and of descendants but not of ancestors: a
    // point3 is a point, a point is not a point3. A value that is no record, such as 5, answers #f
    // and raises nothing.
    EXPECT_EQ(apply(call(recordPredicateEx, {point}), {p}), TrueValue);
    EXPECT_EQ(apply(call(recordPredicateEx, {point3}), {apply(constructor(point), {fx(1), fx(2)})}), FalseValue);
    EXPECT_EQ(apply(call(recordPredicateEx, {point}), {fx(5)}), FalseValue);

    Object names = call(recordTypeFieldNamesEx, {point3});
    // Only the type's own names are listed, so the length is 1 although its records hold three
    // fields.
    ASSERT_EQ(names.toVector()->length(), 1u);
    EXPECT_EQ(names.toVector()->ref(0), sym("z"));
    EXPECT_EQ(call(recordFieldMutablePEx, {point, fx(1)}), TrueValue);
    EXPECT_EQ(call(recordFieldMutablePEx, {point, fx(0)}), FalseValue);
    EXPECT_EQ(call(recordTypeParentEx, {point3}), point);
    EXPECT_EQ(call(recordRtdEx, {p}), point3);
    EXPECT_EQ(call(recordPEx, {p}), TrueValue);

    // Every new type rebinds its "-rtd$" global.
    EXPECT_EQ(vm->globalValueOrFalse(sym("point-rtd$")), point);
    // Without a uid, a shared name does not make two types the same, so this returns a second,
    // distinct descriptor.
    Object again = type("point", FalseValue, {"x"});
    EXPECT_NE(again, point);
    EXPECT_EQ(vm->globalValueOrFalse(sym("point-rtd$")), again);
}

TEST_F(RecordTest, NonGenerativeUids)
{
    Object a = type("thing", FalseValue, {"a"}, sym("thing-uid-1"));
    // The uid alone finds the existing descriptor: the new name is ignored and the first object
    // comes back, as long as the rest of the definition agrees.
    Object b = type("other-name", FalseValue, {"a"}, sym("thing-uid-1"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(call(recordTypeGenerativePEx, {a}), FalseValue);
    EXPECT_EQ(call(recordTypeUidEx, {a}), sym("thing-uid-1"));

    ConditionRecording recording;
    // Reusing a uid with a different definition is refused. This call adds a field; the next keeps
    // the fields but asks for a sealed type.
    EXPECT_EQ(type("thing", FalseValue, {"a", "b"}, sym("thing-uid-1")), UnspecifiedValue);
    EXPECT_EQ(type("thing", FalseValue, {"a"}, sym("thing-uid-1"), TrueValue), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 2u);
    EXPECT_EQ(recording.conditions[0].type, "&assertion");
    EXPECT_EQ(recording.conditions[0].message, "mismatched subsequent call for nongenerative record-type");
}

TEST_F(RecordTest, SealedAndOpaque)
{
    Object sealed = type("sealed", FalseValue, {"a"}, FalseValue, TrueValue);
    Object opaque = type("opaque", FalseValue, {"a"}, FalseValue, FalseValue, TrueValue);
    Object r = apply(constructor(opaque), {fx(7)});
    // Opaqueness hides the record from the general inquiry only. The predicate and accessor made
    // from its descriptor still recognise it and read its field.
    EXPECT_EQ(call(recordPEx, {r}), FalseValue);
    EXPECT_EQ(apply(call(recordPredicateEx, {opaque}), {r}), TrueValue);
    EXPECT_EQ(apply(call(recordAccessorEx, {opaque, fx(0)}), {r}), fx(7));
    // Opaqueness belongs to the descriptor, not inherited.
    Object child = type("child", opaque, {});
    EXPECT_EQ(call(recordTypeOpaquePEx, {child}), FalseValue);

    // Opened after the calls that must succeed, so the count of two below covers just the sealed
    // parent and the request for an opaque record's descriptor.
    ConditionRecording recording;
    EXPECT_EQ(type("sub", sealed, {}), UnspecifiedValue);
    EXPECT_EQ(call(recordRtdEx, {r}), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 2u);
    EXPECT_EQ(recording.conditions[0].message, "cannot extend sealed parent");
    EXPECT_EQ(recording.conditions[1].message, "record is opaque");
}

TEST_F(RecordTest, ArgumentErrors)
{
    Object point = type("point", FalseValue, {"x", "!y"});
    Object other = type("other", FalseValue, {"q"});
    Object p = apply(constructor(point), {fx(1), fx(2)});
    // This descriptor serves the last table row: other has no parent, so a constructor descriptor
    // for point cannot be its parent's.
    Object pointRcd = call(makeRecordConstructorDescriptorEx, {point, FalseValue, FalseValue});
    Object child = type("child", point, {"c"});
    // One failing call and the condition it must raise. run is a lambda so that the call happens
    // inside the loop, while a recording is open, and not while the table is being built.
    struct Case {
        std::function<Object()> run;
        const char* who;
        const char* message;
        // EmptyList is a real expectation, namely no irritants, whereas a default Object turns the
        // comparison off.
        Object irritants;  // Object() when not compared
    };
    // who and message are compared with the exact text the builtins report, so a change on one
    // side needs the same change on the other. Point has two fields, so indexes 2 and -1 are out
    // of range, and index 0 is the immutable x, which is refused when the mutator is made, before
    // any record is seen. When a record has the wrong type, the irritants name the type the
    // procedure was made for first and the record's own type second.
    const Case cases[] = {
        {[&] { return call(makeRecordTypeDescriptorEx, {fx(1), FalseValue, FalseValue, FalseValue, FalseValue, fields({})}); },
         "make-record-type-descriptor", "symbol required, but got 1", EmptyList},
        {[&] { return call(makeRecordTypeDescriptorEx, {sym("a"), FalseValue, FalseValue, fx(0), FalseValue, fields({})}); },
         "make-record-type-descriptor", "boolean required, but got 0", EmptyList},
        {[&] { return call(makeRecordTypeDescriptorEx, {sym("a"), FalseValue, FalseValue, FalseValue, FalseValue,
                                                         makeVectorFromList(makeList1(sym("x")))}); },
         "make-record-type-descriptor", "invalid field specifier", makeList1(sym("x"))},
        {[&] { return call(recordTypeUidEx, {fx(1)}); }, "record-type-ui",
         "record-type-descriptor required, but got 1", EmptyList},
        {[&] { return call(recordFieldMutablePEx, {point, fx(2)}); }, "record-field-mutable?", "index out of range", makeList1(fx(2))},
        {[&] { return call(recordAccessorEx, {point, fx(-1)}); }, "record-accessor", "index out of range", makeList1(fx(-1))},
        {[&] { return call(recordMutatorEx, {point, fx(0)}); }, "record-mutator",
         "required mutable field, but got immutable field index", makeList1(fx(0))},
        {[&] { return call(recordPredicateEx, {fx(1)}); }, "record-prediate",
         "record-type-descriptor required, but got 1", EmptyList},
        {[&] { return apply(call(recordAccessorEx, {other, fx(0)}), {p}); }, "record-accessor for record",
         "invalid accessor for record", makeList2(sym("other"), sym("point"))},
        {[&] { return apply(call(recordAccessorEx, {point, fx(0)}), {fx(3)}); }, "record-accessor for record",
         "record required, but got 3", EmptyList},
        {[&] { return apply(call(recordMutatorEx, {point, fx(1)}), {apply(constructor(other), {fx(1)}), fx(2)}); },
         "record-mutator for record", "invalid mutator for record", makeList2(sym("point"), sym("other"))},
        {[&] { return apply(constructor(point), {fx(1)}); }, "record-constructor-internal",
         "wrong number of arguments (required 2, got 1)", EmptyList},
        {[&] { return call(makeRecordConstructorDescriptorEx, {point, FalseValue, makeSubr(carEx)}); },
         "make-record-constructor-descriptor", "closure or #f required, but got #<subr car>", EmptyList},
        {[&] { return call(makeRecordConstructorDescriptorEx, {other, pointRcd, FalseValue}); },
         "make-record-constructor-descriptor",
         "parent constructor descriptor does not match the record type's parent", Object()},
    };
    (void)child;
    for (const Case& c : cases) {
        // A new recording for each row keeps the count at exactly one. It also shows that the
        // preparatory calls inside a lambda, such as building a constructor, raise nothing
        // themselves.
        ConditionRecording recording;
        EXPECT_EQ(c.run(), UnspecifiedValue) << c.who;
        ASSERT_EQ(recording.conditions.size(), 1u) << c.who;
        const RecordedCondition& r = recording.conditions[0];
        EXPECT_EQ(r.type, "&assertion") << c.who;
        EXPECT_EQ(r.who, c.who);
        // Only the row that passes a subr meets both conditions. Its check stops at the start of
        // the message, so the printed form of the subr is left open; rfind with position 0 means
        // "starts with".
        if (std::string(c.message).find("required, but got") != std::string::npos &&
            std::string(c.message).find("#<subr") != std::string::npos) {
            EXPECT_EQ(r.message.rfind("closure or #f required, but got", 0), 0u) << r.message;
        } else {
            EXPECT_EQ(r.message, c.message) << c.who;
        }
        // The irritants are freshly built lists, so they are compared by structure and not by
        // identity.
        if (c.irritants != Object()) {
            EXPECT_TRUE(fastEqual(r.irritantsObject, c.irritants)) << c.who << " " << r.irritants;
        }
    }
}

TEST_F(RecordTest, ParentRcdChainTakesFieldsFlat)
{
    Object a = type("a", FalseValue, {"a1"});
    Object b = type("b", a, {"b1", "b2"});
    Object c = type("c", b, {"c1"});
    Object aRcd = call(makeRecordConstructorDescriptorEx, {a, FalseValue, FalseValue});
    Object bRcd = call(makeRecordConstructorDescriptorEx, {b, aRcd, FalseValue});
    // bRcd already carries aRcd, so passing it links all three levels. None has a protocol, which
    // is why the constructor takes 1 + 2 + 1 = 4 values in one flat list.
    Object make = constructor(c, bRcd);
    Object r = apply(make, {fx(1), fx(2), fx(3), fx(4)});
    ASSERT_TRUE(r.isRecord());
    // Storage runs from the root type down: a1 = 1, b1 = 2, b2 = 3, c1 = 4.
    for (int i = 0; i < 4; i++) EXPECT_EQ(r.toRecord()->fieldAt(i), fx(i + 1));
}

// Adds a small hierarchy of condition types to each test's VM, with &message and &irritants both
// below &condition, for the condition builtins to work on.
class ConditionTest : public RecordTest {
protected:
    void SetUp() override
    {
        // This type must be made first, since the next two pass its descriptor as their parent.
        condition = type("&condition", FalseValue, {});
        message = type("&message", condition, {"message"});
        irritants = type("&irritants", condition, {"irritants"});
    }
    Object condition, message, irritants;
};

TEST_F(ConditionTest, TypesBindTheirGlobals)
{
    // These condition types are bound with the suffix "-rtd", while the plain types in these tests
    // get "-rtd$".
    EXPECT_EQ(vm->globalValueOrFalse(sym("&condition-rtd")), condition);
    EXPECT_EQ(vm->globalValueOrFalse(sym("&message-rtd")), message);
    // Making a constructor descriptor for a condition type has a side effect too: it binds the
    // type's "-rcd" global, which conditionRcd can then find by name.
    Object rcd = call(makeRecordConstructorDescriptorEx, {message, FalseValue, FalseValue});
    EXPECT_EQ(vm->globalValueOrFalse(sym("&message-rcd")), rcd);
    EXPECT_EQ(conditionRcd(vm, "&message-rcd"), rcd);
    // A later type of the same name rebinds the global but not the kept one.
    Object mine = type("&message", condition, {"text"});
    Object mineRcd = call(makeRecordConstructorDescriptorEx, {mine, FalseValue, FalseValue});
    EXPECT_EQ(vm->globalValueOrFalse(sym("&message-rcd")), mineRcd);
    EXPECT_EQ(conditionRcd(vm, "&message-rcd"), rcd);
    // Plain records are not conditions.
    Object plain = type("plain", FalseValue, {});
    EXPECT_EQ(vm->globalValueOrFalse(sym("plain-rtd$")), plain);
    EXPECT_EQ(call(conditionPEx, {apply(constructor(plain), {})}), FalseValue);
}

TEST_F(ConditionTest, CompoundsFlattenAndAnswer)
{
    Object m = apply(constructor(message), {sym("hello")});
    Object i = apply(constructor(irritants), {makeList1(fx(1))});
    // No arguments are allowed: the result is a compound with no members, which still counts as a
    // condition.
    Object empty = call(conditionEx, {});
    EXPECT_EQ(call(conditionPEx, {empty}), TrueValue);
    EXPECT_EQ(call(simpleConditionsEx, {empty}), EmptyList);
    // A simple condition is treated as a list of one whose member is the very same object.
    EXPECT_EQ(call(simpleConditionsEx, {m}).car(), m);

    Object i2 = apply(constructor(irritants), {makeList1(fx(2))});
    Object inner = call(conditionEx, {i, i2});
    // inner is a compound itself, and its members are spliced in place instead of being nested: m
    // and (i i2) become (m i i2). Order is kept, and two members of the same type both survive.
    Object all = call(conditionEx, {m, inner});
    Object members = call(simpleConditionsEx, {all});
    ASSERT_EQ(listLength(members), 3);
    EXPECT_EQ(members.car(), m);
    EXPECT_EQ(members.cdr().car(), i);
    EXPECT_EQ(members.cdr().cdr().car(), i2);
    EXPECT_EQ(call(conditionPEx, {m}), TrueValue);
    {
        // Only conditions: a plain record or a number is refused.
        ConditionRecording refused;
        Object plain = apply(constructor(type("plain", FalseValue, {})), {});
        // A valid first argument does not rescue the call; the message names the value that was
        // refused, here 9.
        EXPECT_EQ(call(conditionEx, {m, fx(9)}), UnspecifiedValue);
        EXPECT_EQ(call(conditionEx, {plain}), UnspecifiedValue);
        EXPECT_EQ(call(simpleConditionsEx, {fx(5)}), UnspecifiedValue);
        ASSERT_EQ(refused.conditions.size(), 3u);
        EXPECT_EQ(refused.conditions[0].type, "&assertion");
        EXPECT_EQ(refused.conditions[0].who, "condition");
        EXPECT_EQ(refused.conditions[0].message, "condition required, but got 9");
        EXPECT_EQ(refused.conditions[1].who, "condition");
        EXPECT_EQ(refused.conditions[2].who, "simple-conditions");
        EXPECT_EQ(refused.conditions[2].message, "condition required, but got 5");
    }

    // The predicate looks through the members of a compound: all contains m and answers #t, while
    // inner holds only irritants and answers #f. A simple condition is tested by itself.
    Object isMessage = call(conditionPredicateEx, {message});
    EXPECT_EQ(apply(isMessage, {all}), TrueValue);
    EXPECT_EQ(apply(isMessage, {inner}), FalseValue);
    EXPECT_EQ(apply(isMessage, {i}), FalseValue);

    ConditionRecording recording;
    // Unlike a record predicate, which answers #f for 5, a condition predicate raises for a value
    // that is not a condition.
    EXPECT_EQ(apply(isMessage, {fx(5)}), UnspecifiedValue);
    // The accessor joins a condition type with a record accessor for it. inner has no &message
    // member to read from, so applying it raises "invalid condition".
    Object messageOf = call(conditionAccessorEx, {message, call(recordAccessorEx, {message, fx(0)})});
    EXPECT_EQ(apply(messageOf, {inner}), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 2u);
    EXPECT_EQ(recording.conditions[0].message, "record or compound-condition required, but got 5");
    EXPECT_EQ(recording.conditions[0].who, "condition-predicate for condition");
    EXPECT_EQ(recording.conditions[1].message, "invalid condition");
}

}  // namespace
}  // namespace scheme
