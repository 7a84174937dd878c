// Regexp builtins and applied match objects.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <string>

#include "builtins/data/RegexpBuiltins.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

namespace scheme {
namespace {

// Calls the regexp builtins directly with a VM and an argument array, then checks their results as
// fixnums, identities or plain text. Patterns are compiled through re, match objects are read by
// accessors or by applying them, and failures are caught by a ConditionRecording that each error
// case opens for itself.
class RegexpBuiltins : public ::testing::Test {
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
    static Object str(const char* s) { return makeStringFromCString(s); }
    // Each code point is narrowed to one char, so this suits ASCII results only. A value that is
    // not a string gives a marker text, which makes the comparison fail readably.
    static std::string text(Object s)
    {
        if (!s.isString()) return "<not a string>";
        std::string out;
        for (CodePoint c : s.toString()->data()) out += static_cast<char>(c);
        return out;
    }
    // A recorded field as text: Strings by their characters.
    static std::string shown(Object o, const std::string& recorded) { return o.isString() ? text(o) : recorded; }
    Object re(const char* pattern) { return call(stringToRegexpEx, {str(pattern)}); }
};

TEST_F(RegexpBuiltins, MatchAndAccessors)
{
    Object r = re("(\\d+)-(\\d+)");
    Object m = call(rxmatchEx, {r, str("ab 12-345 cd")});
    ASSERT_TRUE(m.isRegMatch());
    // Positions count from 0 and the end is exclusive: in "ab 12-345 cd" the match "12-345" covers
    // 3 up to 9, and group 2 starts at 6. Without an index the accessors use the whole match.
    EXPECT_EQ(call(rxmatchStartEx, {m}), fx(3));
    EXPECT_EQ(call(rxmatchEndEx, {m}), fx(9));
    EXPECT_EQ(call(rxmatchStartEx, {m, fx(2)}), fx(6));
    EXPECT_EQ(text(call(rxmatchSubstringEx, {m, fx(1)})), "12");
    EXPECT_EQ(text(call(rxmatchBeforeEx, {m})), "ab ");
    EXPECT_EQ(text(call(rxmatchAfterEx, {m})), " cd");
    // A failed search answers #f, and the accessors pass #f through, even with a group index, so a
    // caller need not test the match first.
    EXPECT_EQ(call(rxmatchEx, {r, str("none")}), FalseValue);
    EXPECT_EQ(call(rxmatchStartEx, {FalseValue}), FalseValue);
    EXPECT_EQ(call(rxmatchSubstringEx, {FalseValue, fx(3)}), FalseValue);
    EXPECT_EQ(call(regexpPEx, {r}), TrueValue);
    EXPECT_EQ(text(call(regexpToStringEx, {r})), "(\\d+)-(\\d+)");

    // Applied match objects.
    Object args1[1] = {m};
    // The match object itself is the first argument, so a count of 1 means no selector and gives
    // the whole match. A fixnum then picks a group, and the symbol after picks the text behind the
    // match.
    EXPECT_EQ(text(applyRegMatch(vm, 1, args1)), "12-345");
    Object args2[2] = {m, fx(2)};
    EXPECT_EQ(text(applyRegMatch(vm, 2, args2)), "345");
    Object args3[2] = {m, internLiteral("after")};
    EXPECT_EQ(text(applyRegMatch(vm, 2, args3)), " cd");
}

TEST_F(RegexpBuiltins, Replace)
{
    Object subject = str("a1b22c");
    Object r = re("\\d+");
    EXPECT_EQ(text(call(regexpReplaceEx, {r, subject, str("#")})), "a#b22c");
    // Each run of digits is one match, so "22" becomes a single "#".
    EXPECT_EQ(text(call(regexpReplaceAllEx, {r, subject, str("#")})), "a#b#c");
    Object plain = str("abc");
    // With nothing to replace, the single form returns the subject object itself, while the
    // replace-all form returns a new string with equal text.
    EXPECT_EQ(call(regexpReplaceEx, {r, plain, str("#")}), plain);
    Object all = call(regexpReplaceAllEx, {r, plain, str("#")});
    EXPECT_NE(all, plain);
    EXPECT_EQ(text(all), "abc");
    // An empty match moves on instead of looping.
    EXPECT_EQ(text(call(regexpReplaceAllEx, {re("x*"), str("ab"), str("-")})), "-a-b-");
}

TEST_F(RegexpBuiltins, Errors)
{
    Object m = call(rxmatchEx, {re("a"), str("a")});
    // A bad pattern still yields an object here. The error comes when it is used, and on every
    // use, which is why rxmatch is tried twice with it.
    Object broken = re("(unclosed");
    const struct {
        BuiltinFunction f;
        // The list only refers to its backing array. That array lives as long as cases because the
        // rows are brace-initialised in place; a copied row would not extend its life.
        std::initializer_list<Object> args;
        const char* who;
        const char* message;
    } cases[] = {
        {rxmatchStartEx, {m, fx(99)}, "rxmatxh-start", "submatch index out of range"},
        {rxmatchEndEx, {m, fx(-1)}, "rxmatch-end", "submatch index out of range"},
        {rxmatchStartEx, {fx(5)}, "rxmatxh-start", "regexp required, but got 5"},
        {rxmatchStartEx, {m, str("x")}, "rxmatxh-start", "fixnum required, but got "},
        {rxmatchEx, {broken, str("x")}, "rxmatch", ""},
        {rxmatchEx, {broken, str("y")}, "rxmatch", ""},
        {regexpReplaceEx, {broken, str("x"), str("y")}, "regexp-replace", ""},
        {rxmatchEx, {re("a")}, "rxmatch", "wrong number of arguments (required 2, got 1)"},
        {rxmatchSubstringEx, {m, fx(1), fx(2)}, "rxmatch-substring",
         "wrong number of arguments (required between 1 and 2, got 3)"},
    };
    for (const auto& c : cases) {
        ConditionRecording recording;
        EXPECT_EQ(call(c.f, c.args), UnspecifiedValue) << c.who << " " << c.message;
        ASSERT_EQ(recording.conditions.size(), 1u) << c.who;
        EXPECT_EQ(recording.conditions[0].type, "&assertion");
        const RecordedCondition& r = recording.conditions[0];
        EXPECT_EQ(shown(r.whoObject, r.who), c.who);
        const std::string expected(c.message);
        // Only the start of the message is compared. An empty expectation therefore accepts any
        // text, and "fixnum required, but got " leaves the printed value open.
        EXPECT_EQ(shown(r.messageObject, r.message).substr(0, expected.size()), expected);
    }
}

}  // namespace
}  // namespace scheme
