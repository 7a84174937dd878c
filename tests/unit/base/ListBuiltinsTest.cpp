// The pair and list builtins.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <string>

#include "builtins/base/ListBuiltins.h"
#include "core/Builtin.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "numeric/Number.h"

namespace scheme {
namespace {

// Pair and list builtins are called directly through call(), with s() and list() building their
// symbols and lists. Values are compared by structure where a builtin may build new pairs, and by
// identity where sharing or mutation is the point. Failing calls are checked through the who and
// message fields of the recorded conditions.
class ListBuiltins : public ::testing::Test {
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
    static Object s(const char* name) { return internLiteral(name); }
    // Conses from the last element to the first onto tail. A tail other than EmptyList makes an
    // improper list: list({fx(1)}, fx(2)) is (1 . 2).
    static Object list(std::initializer_list<Object> xs, Object tail = EmptyList)
    {
        Object l = tail;
        for (auto it = std::rbegin(xs); it != std::rend(xs); ++it) l = cons(*it, l);
        return l;
    }
};

TEST_F(ListBuiltins, Values)
{
    Object circular = list({fx(1), fx(2)});
    // Ties the end back to the head, so a plain walk to the end of the list would not finish.
    circular.cdr().toPair()->cdr = circular;
    // Passed to several append calls, which must copy it: had one of them changed its cdr, the
    // later rows would see a longer list.
    Object one = list({fx(1)});
    // Some rows fix less obvious behaviour: append2 drops the improper tail 5 of its first list,
    // assq steps over an element that is not a pair, and setting source info on a fixnum simply
    // returns the fixnum.
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        Object expected;
    } cases[] = {
        {listPEx, {circular}, FalseValue},
        {listPEx, {list({fx(1)}, fx(2))}, FalseValue},
        {lengthEx, {list({s("a"), s("b"), s("c")})}, fx(3)},
        {listRefEx, {list({s("a"), s("b")}), fx(1)}, s("b")},
        {listTailEx, {list({fx(1), fx(2)}), fx(2)}, EmptyList},
        {listTailEx, {list({fx(1)}, fx(2)), fx(1)}, fx(2)},
        {appendEx, {}, EmptyList},
        {appendEx, {EmptyList, EmptyList}, EmptyList},
        {appendEx, {one, list({fx(2)}), fx(3)}, list({fx(1), fx(2)}, fx(3))},
        {appendEx, {one, fx(2)}, list({fx(1)}, fx(2))},
        {append2Ex, {list({fx(1)}, fx(5)), list({fx(2)})}, list({fx(1), fx(2)})},
        {reverseEx, {list({fx(1), fx(2), fx(3)})}, list({fx(3), fx(2), fx(1)})},
        {memvEx, {makeFlonum(1.5), list({fx(1), makeFlonum(1.5)})}, list({makeFlonum(1.5)})},
        {memqEx, {s("c"), list({s("a"), s("b")})}, FalseValue},
        {memberEx, {list({fx(1)}), list({fx(0), list({fx(1)})})}, list({list({fx(1)})})},
        {assqEx, {s("b"), list({fx(5), list({s("a")}), list({s("b"), fx(2)})})}, list({s("b"), fx(2)})},
        {nullPEx, {EmptyList}, TrueValue},
        {sourceInfoEx, {cons(fx(1), fx(2))}, FalseValue},
        {setSourceInfoBangEx, {fx(5), s("x")}, fx(5)},
    };
    for (const auto& c : cases) {
        Object got = call(c.f, c.args);
        // Structural comparison, since a result may be a new list. The circular list occurs only
        // as an argument, so each expected value is finite.
        EXPECT_TRUE(fastEqual(got, c.expected)) << "case " << (&c - cases);
    }
    // append copies all but the last argument.
    Object tail = list({fx(9)});
    Object joined = call(appendEx, {one, tail});
    EXPECT_NE(joined, one);
    // The last argument is not copied: the result's tail is the very same pair.
    EXPECT_EQ(joined.cdr(), tail);
    Object p = cons(fx(1), fx(2));
    call(setSourceInfoBangEx, {p, s("x")});
    EXPECT_EQ(call(sourceInfoEx, {p}), s("x"));
    EXPECT_EQ(call(listToVectorEx, {EmptyList}).toVector()->length(), 0u);
    // One of each symbol remains, in reverse order of first appearance: (a b a c) gives (c b a).
    EXPECT_TRUE(fastEqual(uniqEq(list({s("a"), s("b"), s("a"), s("c")})), list({s("c"), s("b"), s("a")})));
}

TEST_F(ListBuiltins, Errors)
{
    Object circular = list({fx(1), fx(2)});
    circular.cdr().toPair()->cdr = circular;
    Object ab = list({s("a"), s("b")});
    // The two list-ref errors differ by where the walk ends. Index 2 in (a b) arrives exactly at
    // the empty list and reports a missing proper list; index 5 in (a) runs out earlier and is out
    // of range.
    const struct {
        BuiltinFunction f;
        std::initializer_list<Object> args;
        const char* who;
        const char* message;
    } cases[] = {
        {lengthEx, {circular}, "length", "list required, but got #<circular>"},
        {nullPEx, {fx(1), fx(2)}, "null?!", "wrong number of arguments (required 1, got 2)"},
        {listRefEx, {ab, fx(2)}, "list-ref", "proper list required"},
        {listRefEx, {list({s("a")}), fx(5)}, "list-ref", "index out of range"},
        {listRefEx, {ab, fx(-1)}, "list-ref", "index out of range"},
        {listRefEx, {ab, makeFlonum(1.0)}, "list-ref", "fixnum required, but got 1.0"},
        {listTailEx, {list({fx(1)}), fx(3)}, "list-tail", "proper list required"},
        {appendEx, {fx(1), list({fx(2)}), EmptyList}, "append", "list required, but got 1"},
        {append2Ex, {EmptyList, list({fx(2)})}, "append2", "pair required, but got ()"},
        {carEx, {fx(1)}, "car", "pair required, but got 1"},
    };
    for (const auto& c : cases) {
        ConditionRecording recording;
        // A builtin that raised an error still returns to its C++ caller, with UnspecifiedValue.
        EXPECT_EQ(call(c.f, c.args), UnspecifiedValue) << c.message;
        ASSERT_EQ(recording.conditions.size(), 1u) << c.message;
        EXPECT_EQ(recording.conditions[0].who, c.who);
        // How the offending object prints is the printer's business.
        const std::string expected(c.message);
        const size_t got = expected.find("but got ");
        // Both texts are cut just after "but got ", which is 8 characters long, so "pair required,
        // but got 1" is compared as "pair required, but got ". A message without that phrase must
        // match in full.
        EXPECT_EQ(recording.conditions[0].message.substr(0, got == std::string::npos ? std::string::npos : got + 8),
                  expected.substr(0, got == std::string::npos ? std::string::npos : got + 8));
    }
    // append! checks everything before it joins anything.
    Object a = list({fx(1)});
    Object b = list({fx(2)});
    ConditionRecording recording;
    // The bad argument 7 comes first, while a and b are valid. Their cdrs must still be empty
    // afterwards, which shows that no join took place.
    call(appendBangEx, {fx(7), a, b, EmptyList});
    EXPECT_EQ(a.cdr(), EmptyList);
    EXPECT_EQ(b.cdr(), EmptyList);
    Object joined = call(appendBangEx, {a, b, fx(3)});
    // The join is done in place: the result is a's own pair, now leading to b. The last argument
    // may be a non-list, so the whole reads (1 2 . 3).
    EXPECT_EQ(joined, a);
    EXPECT_EQ(a.cdr(), b);
    EXPECT_EQ(b.cdr(), fx(3));
}

}  // namespace
}  // namespace scheme
