// containsText: a death-test matcher on plain text. Regular expressions are
// no good here: the binary links the regular-expression library, whose own
// POSIX entry points replace the C library's (gtest's patterns then
// misbehave, and under the sanitizers its regexec deadlocks).
#ifndef KELP_TESTS_VM_TEXTMATCHER_H
#define KELP_TESTS_VM_TEXTMATCHER_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace scheme::test {

class ContainsTextMatcher : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit ContainsTextMatcher(std::string text) : text_(std::move(text)) {}
    bool MatchAndExplain(const std::string& s, ::testing::MatchResultListener*) const override
    {
        return s.find(text_) != std::string::npos;
    }
    void DescribeTo(std::ostream* os) const override { *os << "contains \"" << text_ << "\""; }

private:
    std::string text_;
};

inline ::testing::Matcher<const std::string&> containsText(std::string text)
{
    return ::testing::MakeMatcher(new ContainsTextMatcher(std::move(text)));
}

}  // namespace scheme::test

#endif  // KELP_TESTS_VM_TEXTMATCHER_H
