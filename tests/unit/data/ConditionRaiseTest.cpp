// In R6RS mode a native error reaches `raise` as a compound condition built
// from the standard condition types, as the expander image makes them.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <string>

#include "../vm/Assembler.h"
#include "builtins/data/Condition.h"
#include "builtins/data/Record.h"
#include "core/Builtin.h"
#include "core/Callable.h"
#include "core/CodePointString.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

namespace scheme {
namespace {

// File-level because a Subr is a plain function and cannot capture a fixture. It is reset before
// each run so that an old condition cannot satisfy a later check.
Object raised = FalseValue;

// A `raise` that keeps what it is given and returns.
Object recordingRaise(VM*, int, Object* argv)
{
    raised = argv[0];
    return UnspecifiedValue;
}

// One record type to create. A null parent marks the root, and fields are listed in declaration
// order, which is also the index order that field() uses.
struct TypeRow {
    const char* name;
    const char* parent;
    std::initializer_list<const char*> fields;
};

// The standard condition types, in the order the expander makes them.
const TypeRow standardTypes[] = {
    {"&condition", nullptr, {}},
    {"&message", "&condition", {"message"}},
    {"&warning", "&condition", {}},
    {"&serious", "&condition", {}},
    {"&error", "&serious", {}},
    {"&violation", "&serious", {}},
    {"&assertion", "&violation", {}},
    {"&irritants", "&condition", {"irritants"}},
    {"&who", "&condition", {"who"}},
    {"&non-continuable", "&violation", {}},
    {"&implementation-restriction", "&violation", {}},
    {"&lexical", "&violation", {}},
    {"&syntax", "&violation", {"form", "subform"}},
    {"&undefined", "&violation", {}},
    {"&i/o", "&error", {}},
    {"&i/o-read", "&i/o", {}},
    {"&i/o-write", "&i/o", {}},
    {"&i/o-invalid-position", "&i/o", {"position"}},
    {"&i/o-filename", "&i/o", {"filename"}},
    {"&i/o-file-protection", "&i/o-filename", {}},
    {"&i/o-file-is-read-only", "&i/o-file-protection", {}},
    {"&i/o-file-already-exists", "&i/o-filename", {}},
    {"&i/o-file-does-not-exist", "&i/o-filename", {}},
    {"&i/o-port", "&i/o", {"port"}},
    {"&i/o-decoding", "&i/o-port", {}},
    {"&i/o-encoding", "&i/o-port", {"char"}},
    {"&no-infinities", "&implementation-restriction", {}},
    {"&no-nans", "&implementation-restriction", {}},
};

class ConditionRaise : public ::testing::Test {
protected:
    // Allocated in collector memory so that the objects the VM refers to are scanned. Each test
    // gets its own fixture and so its own globals.
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);

    // Calls a builtin directly, with no bytecode involved. The buffer holds eight arguments and
    // its size is not checked; the longest call in this fixture passes six.
    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    // Names built at run time: interned from their text (internLiteral is
    // for literals only, it keeps one widened copy per address).
    static Object sym(const std::string& s) { return internSymbol(CodePointString::fromCString(s.c_str())); }

    // Rows must be processed parents first, because each one finds its parent's descriptors
    // through the globals left by an earlier row. For &message, that means &condition-rtd and
    // &condition-rcd.
    void makeStandardTypes()
    {
        for (const TypeRow& row : standardTypes) {
            Object specs = EmptyList;
            // Goes backwards because cons adds at the front: for &syntax, subform goes in first
            // and form second, leaving (form subform).
            for (auto it = std::rbegin(row.fields); it != std::rend(row.fields); ++it) {
                specs = cons(makeList2(sym("immutable"), sym(*it)), specs);
            }
            const Object parent = row.parent ? rtd(row.parent) : FalseValue;
            // Each type gets its own uid, such as kelp-test-&message. The program's own &message
            // further down passes FalseValue here and so becomes a separate type.
            const std::string uid = std::string("kelp-test-") + row.name;
            Object type = call(makeRecordTypeDescriptorEx, {sym(row.name), parent, sym(uid), FalseValue,
                                                             FalseValue, makeVectorFromList(specs)});
            const Object parentRcd = row.parent ? rcd(row.parent) : FalseValue;
            // The result is not needed, since rcd() finds the constructor descriptor through its
            // global.
            call(makeRecordConstructorDescriptorEx, {type, parentRcd, FalseValue});
        }
    }
    // Gives FalseValue for an undefined name, so a misspelt type does not fail here but in
    // whatever uses the result.
    Object rtd(const char* name) { return vm->globalValueOrFalse(sym(std::string(name) + "-rtd")); }
    Object rcd(const char* name) { return vm->globalValueOrFalse(sym(std::string(name) + "-rcd")); }

    // The field of the first member of the raised condition of the type.
    Object field(const char* type, int k)
    {
        // Two steps: a record accessor for field k of the type, then a condition accessor that
        // first picks the matching member out of the compound condition. The result is a
        // procedure, applied to the raised condition.
        Object accessor = call(conditionAccessorEx, {rtd(type), call(recordAccessorEx, {rtd(type), Object::makeFixnum(k)})});
        Object argv[1] = {raised};
        return accessor.toCallable()->call(vm, 1, argv);
    }
    bool has(const char* type)
    {
        Object predicate = call(conditionPredicateEx, {rtd(type)});
        Object argv[1] = {raised};
        // The predicate is made afresh from the current global, so after a type is redefined the
        // same name tests for the new type.
        return predicate.toCallable()->call(vm, 1, argv) == TrueValue;
    }
};

TEST_F(ConditionRaise, NativeErrorsRaiseStandardConditions)
{
    // The types must exist before any error is raised, as native errors are built from them.
    makeStandardTypes();
    EXPECT_TRUE(rtd("&condition").isRecordTypeDescriptor());
    EXPECT_TRUE(rcd("&i/o-encoding").isRecordConstructorDescriptor());
    vm->defineGlobal(sym("raise"), makeSubr(recordingRaise));
    // This mode is what makes a native error arrive at the global raise as a compound condition.
    vm->r6rsMode = true;

    raised = FalseValue;
    // Taking the car of 5 is the error, so 5 is the irritant expected below. Because
    // recordingRaise returns, control comes back to the VM after the error.
    test::Code code = test::assemble("CONSTANT 5\nCAR\nHALT\n");
    vm->runCode(code.data(), static_cast<int>(code.size()));
    ASSERT_TRUE(raised.isCompoundCondition());
    EXPECT_TRUE(has("&assertion"));
    EXPECT_TRUE(has("&violation"));
    // &assertion descends from &violation, which is a sibling of &error under &serious.
    EXPECT_FALSE(has("&error"));
    Object who = field("&who", 0);
    ASSERT_TRUE(who.isString() || who.isSymbol());
    Object irritants = field("&irritants", 0);
    // Compared by structure, since the irritants list is a different object from the one built
    // here.
    EXPECT_TRUE(fastEqual(irritants, makeList1(Object::makeFixnum(5))));
    EXPECT_TRUE(field("&message", 0).isString());

    // A program's own type named &message changes the global, not what
    // native errors build.
    Object ownMessage = call(makeRecordTypeDescriptorEx, {sym("&message"), rtd("&condition"), FalseValue, FalseValue,
                                                          FalseValue, makeVectorFromList(makeList1(makeList2(sym("immutable"), sym("text"))))});
    call(makeRecordConstructorDescriptorEx, {ownMessage, rcd("&condition"), FalseValue});
    // Confirms that the global really was replaced; otherwise the second run would prove nothing.
    EXPECT_EQ(rtd("&message"), ownMessage);
    raised = FalseValue;
    vm->runCode(code.data(), static_cast<int>(code.size()));
    ASSERT_TRUE(raised.isCompoundCondition());
    Object ownPredicate = call(conditionPredicateEx, {ownMessage});
    Object argv[1] = {raised};
    // False shows that the second error still used the first &message type, although the global
    // names the new one.
    EXPECT_EQ(ownPredicate.toCallable()->call(vm, 1, argv), FalseValue);
}

}  // namespace
}  // namespace scheme
