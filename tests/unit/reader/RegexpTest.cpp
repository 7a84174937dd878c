// Regexp and match objects: offsets in code points, groups that did not take
// part, replace and replace-all, compile and index errors.
#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "builtins/data/Regexp.h"

namespace scheme {
namespace {

using namespace readertest;

Regexp* re(Object r) { return r.toRegexp(); }

TEST(Regexp, MatchOffsetsAreCodePoints)
{
    Object r = makeRegexp(text("ab"));
    ASSERT_FALSE(re(r)->hasError());
    // λ is one code point but two bytes in UTF-8, so a match reported in byte offsets would start
    // at 3 instead of 2.
    Object subject = str("λxaby");
    Object m = re(r)->match(subject);
    // A failed search returns FalseValue, so the type is checked before the conversion.
    ASSERT_TRUE(m.isRegMatch());
    RegMatch* match = m.toRegMatch();
    EXPECT_EQ(match->start(0), 2);
    // The end offset is exclusive: 4 - 2 is the length of "ab".
    EXPECT_EQ(match->end(0), 4);
    EXPECT_EQ(show(match->before(0)), "\"λx\"");
    EXPECT_EQ(show(match->after(0)), "\"y\"");
    EXPECT_EQ(show(match->substring(0)), "\"ab\"");
    EXPECT_EQ(re(r)->match(str("xyz")), FalseValue);
}

TEST(Regexp, GroupsAndIndexErrors)
{
    Object r = makeRegexp(text("(a)|(b)"));
    RegMatch* m = re(r)->match(str("b")).toRegMatch();
    // The count includes region 0, the whole match, so two groups give 3 and the valid indices are
    // 0 to 2.
    EXPECT_EQ(m->regionCount(), 3);
    // The second alternative matched, so group 1 took no part. That is an ordinary result, not an
    // error: its offsets are -1 and hasError stays false.
    EXPECT_EQ(m->start(1), -1);
    EXPECT_EQ(m->end(1), -1);
    EXPECT_EQ(m->substring(1), FalseValue);
    // For such a group, before and after differ: before yields the text "b", here the entire
    // subject, while after yields FalseValue.
    EXPECT_EQ(show(m->before(1)), "\"b\"");
    EXPECT_EQ(m->after(1), FalseValue);
    EXPECT_FALSE(m->hasError());
    // Called only for its effect on the error state; 3 is one past the last region.
    m->start(3);
    EXPECT_TRUE(m->hasError());
    EXPECT_EQ(show(m->errorMessage()), "\"submatch index out of range\"");
    EXPECT_EQ(show(m->errorIrritants()), "(3)");
    m->substring(-1);
    EXPECT_TRUE(m->hasError());
    // A call with a valid index clears the earlier error, so hasError speaks only for the latest
    // call and must be read before the next one.
    EXPECT_EQ(show(m->substring(2)), "\"b\"");
    EXPECT_FALSE(m->hasError());
}

TEST(Regexp, EmptyMatchSubstringIsFalse)
{
    Object r = makeRegexp(text("x*"));
    RegMatch* m = re(r)->match(str("abc")).toRegMatch();
    EXPECT_EQ(m->start(0), 0);
    // An empty region gives FalseValue, the same as a group that took no part. Only the offsets
    // distinguish them: 0 here, -1 there.
    EXPECT_EQ(m->substring(0), FalseValue);
}

TEST(Regexp, CompileFailureIsPermanent)
{
    Object r = makeRegexp(text("("));
    EXPECT_TRUE(re(r)->hasError());
    // The irritants are a list holding the pattern text itself.
    EXPECT_EQ(show(re(r)->errorIrritants()), "(\"(\")");
    // Checks only that the message is not the empty list; its wording is left open.
    EXPECT_NE(show(re(r)->errorMessage()), "()");
    // Searching a failed pattern reports the compile failure again.
    EXPECT_EQ(re(r)->match(str("(")), FalseValue);
    EXPECT_TRUE(re(r)->hasError());
    Object s = str("abc");
    // With a failed pattern, replace hands back the subject object itself.
    EXPECT_EQ(re(r)->replace(s, str("x")), s);
}

// The two expected results are in written form, so they include the surrounding quotes and the
// escapes.
struct ReplaceCase {
    const char* pattern;
    const char* subject;
    const char* replacement;
    const char* once;
    const char* all;
};

TEST(Regexp, ReplaceTable)
{
    // Replacement text is literal: \1 is inserted as it stands, and the written form doubles its
    // backslash. Empty matches count as well. For x* on "axxb" they are found at 0, at 3 after the
    // match "xx", and at the end, which gives "-a--b-".
    const ReplaceCase cases[] = {
        // ^ anchors at the start of the subject only: every search goes on in
        // the original subject, not in the rest after a match.
        {"^a", "aaa", "b", "\"baa\"", "\"baa\""},
        {"\\ba", "a aa", "X", "\"X aa\"", "\"X Xa\""},
        {"a", "banana", "o", "\"bonana\"", "\"bonono\""},
        {"b", "aaa", "x", "\"aaa\"", "\"aaa\""},
        {"a", "xay", "\\1", "\"x\\\\1y\"", "\"x\\\\1y\""},
        {"", "abc", "-", "\"-abc\"", "\"-a-b-c-\""},
        {"x*", "axxb", "-", "\"-axxb\"", "\"-a--b-\""},
        {"λ+", "aλλb", "L", "\"aLb\"", "\"aLb\""},
    };
    for (const ReplaceCase& c : cases) {
        // The same compiled object serves both calls below, so a replace must not leave state
        // behind that changes the following replaceAll.
        Object r = makeRegexp(text(c.pattern));
        ASSERT_FALSE(re(r)->hasError()) << c.pattern;
        EXPECT_EQ(show(re(r)->replace(str(c.subject), str(c.replacement))), c.once) << c.pattern;
        EXPECT_EQ(show(re(r)->replaceAll(str(c.subject), str(c.replacement))), c.all) << c.pattern;
    }
}

TEST(Regexp, ReplaceWithoutMatch)
{
    Object r = makeRegexp(text("q"));
    Object s = str("abc");
    EXPECT_EQ(re(r)->replace(s, str("x")), s);
    Object all = re(r)->replaceAll(s, str("x"));
    // On a miss replace returns the subject itself, but replaceAll builds a new string with equal
    // contents. Callers cannot use identity to detect that replaceAll changed nothing.
    EXPECT_NE(all, s);
    EXPECT_EQ(show(all), "\"abc\"");
}

TEST(Regexp, MatchSeesLaterStringChanges)
{
    Object r = makeRegexp(text("b"));
    Object s = str("abc");
    RegMatch* m = re(r)->match(s).toRegMatch();
    // The match refers to the subject instead of copying it. Its offsets stay 1 to 2 after this
    // write, so substring now reads the new character.
    s.toString()->data()[1] = 'z';
    EXPECT_EQ(show(m->substring(0)), "\"z\"");
}

}  // namespace
}  // namespace scheme
