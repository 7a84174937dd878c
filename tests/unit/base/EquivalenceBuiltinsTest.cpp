// The equivalence builtins and the type predicates.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>

#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "numeric/Number.h"

namespace scheme {
namespace {

// The predicates are called directly through call(), which copies the arguments into an argv array
// and passes their count and the fixture's VM. One test compares answers, the other reads the
// conditions gathered by a ConditionRecording.
class EquivalenceBuiltins : public ::testing::Test {
protected:
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    static Object fx(int64_t n) { return Object::makeFixnum(n); }
};

TEST_F(EquivalenceBuiltins, Table)
{
    // Shared by several rows: compared with itself it is the same object, while a new "ab" only
    // has the same contents.
    Object s = makeStringFromCString("ab");
    Object circular1 = makeList2(fx(1), fx(2));
    // Closing the last cdr onto the head gives 1 2 1 2 and so on without end. Two separate cycles
    // are built so that equal? cannot answer by identity and still has to finish.
    circular1.cdr().toPair()->cdr = circular1;
    Object circular2 = makeList2(fx(1), fx(2));
    circular2.cdr().toPair()->cdr = circular2;
    const struct {
        BuiltinFunction f;
        Object a, b;
        Object expected;
    } cases[] = {
        {eqvPEx, fx(2), makeFlonum(2.0), FalseValue},  // exactness counts
        {eqvPEx, makeFlonum(0.0), makeFlonum(-0.0), FalseValue},
        {eqvPEx, makeFlonum(1.5), makeFlonum(1.5), TrueValue},
        {eqvPEx, s, makeStringFromCString("ab"), FalseValue},
        {eqvPEx, s, s, TrueValue},
        {eqvPEx, internLiteral("a"), internLiteral("a"), TrueValue},
        {eqvPEx, cons(fx(1), fx(2)), cons(fx(1), fx(2)), FalseValue},
        {eqvPEx, fx(5), internLiteral("five"), FalseValue},
        {eqPEx, fx(5), fx(5), TrueValue},
        {equalPEx, makeList2(s, fx(1)), makeList2(makeStringFromCString("ab"), fx(1)), TrueValue},
        {equalPEx, circular1, circular2, TrueValue},
        {fastEqualPEx, makeList1(fx(1)), makeList1(fx(1)), TrueValue},
    };
    // Each expected value is TrueValue or FalseValue, so plain equality is enough here.
    for (const auto& c : cases) EXPECT_EQ(call(c.f, {c.a, c.b}), c.expected);

    EXPECT_EQ(call(pairPEx, {EmptyList}), FalseValue);
    EXPECT_EQ(call(booleanPEx, {EmptyList}), FalseValue);
    EXPECT_EQ(call(vectorPEx, {s}), FalseValue);
    EXPECT_EQ(call(charPEx, {fx(65)}), FalseValue);
    EXPECT_EQ(call(charPEx, {Object::makeChar('A')}), TrueValue);
    // The first two symbols already differ, so the answer is false and the fixnum 5 raises
    // nothing. With two equal symbols before it, as in the Errors test, the 5 is reached and
    // rejected.
    EXPECT_EQ(call(symbolEqPEx, {internLiteral("a"), internLiteral("b"), fx(5)}), FalseValue);
    EXPECT_EQ(call(booleanEqPEx, {TrueValue, TrueValue, TrueValue}), TrueValue);
}

TEST_F(EquivalenceBuiltins, Errors)
{
    // One recording spans all four calls, so the indexes below follow the order of the calls.
    ConditionRecording recording;
    call(symbolEqPEx, {internLiteral("a"), internLiteral("a"), fx(5)});
    call(symbolEqPEx, {internLiteral("a")});
    call(booleanEqPEx, {TrueValue, fx(1)});
    call(booleanPEx, {});
    // An ASSERT, because the lines after it index into the conditions.
    ASSERT_EQ(recording.conditions.size(), 4u);
    EXPECT_EQ(recording.conditions[0].message, "symbol required, but got 5");
    EXPECT_EQ(recording.conditions[1].message, "wrong number of arguments (required at least 2, got 1)");
    EXPECT_EQ(recording.conditions[2].message, "boolean required, but got 1");
    EXPECT_EQ(recording.conditions[3].who, "bool?");
}

}  // namespace
}  // namespace scheme
