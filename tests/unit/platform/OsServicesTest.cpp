// OsServices and OsConstants over narrow text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/OsConstants.h"
#include "platform/OsServices.h"
#include "platform/TempDir.h"

// The process environment itself, read directly in the Environment test as an independent
// reference for what the enumeration should deliver.
extern "C" char** environ;

namespace scheme {
namespace {

using testing::TempDir;
using testing::writeFileBytes;

TEST(OsServices, CurrentDirectory)
{
    TempDir dir;
    // Still used after later calls to osCurrentDirectory, so the test relies on each result
    // staying valid when another one is requested.
    char* before = osCurrentDirectory();
    ASSERT_NE(before, nullptr);
    // A deep directory, longer than any fixed path buffer: built one
    // relative step at a time, since whole paths that long are refused.
    ASSERT_TRUE(osSetCurrentDirectory(dir.path().c_str()));
    const std::string component(200, 'd');
    // Thirty steps of 200 characters plus a slash add 6030 characters to the temporary path, which
    // is why the length check below can ask for more than 6000.
    for (int i = 0; i < 30; i++) {
        ASSERT_EQ(mkdir(component.c_str(), 0700), 0);
        ASSERT_TRUE(osSetCurrentDirectory(component.c_str()));
    }
    char* now = osCurrentDirectory();
    ASSERT_NE(now, nullptr);
    EXPECT_GT(strlen(now), 6000u);
    // rfind with position 0 can match only at the start, so a result of 0 means the path begins
    // with the temporary directory.
    EXPECT_EQ(std::string(now).rfind(dir.path(), 0), 0u);
    // The last 201 characters are one slash and a whole 200-character component, so a path cut
    // short at the end would fail here.
    EXPECT_EQ(std::string(now).substr(strlen(now) - 201), "/" + component);
    EXPECT_FALSE(osSetCurrentDirectory("/nonexistent-kelp-dir"));
    // Goes back to the starting directory, so that later tests do not run inside the temporary
    // one.
    ASSERT_TRUE(osSetCurrentDirectory(before));
    EXPECT_STREQ(osCurrentDirectory(), before);
}

TEST(OsServices, Access)
{
    TempDir dir;
    writeFileBytes(dir.file("rw"), "x");
    writeFileBytes(dir.file("ro"), "x");
    // Mode 0400 leaves the owner read permission only, which separates the read answer from the
    // write answer.
    chmod(dir.file("ro").c_str(), 0400);
    struct Case {
        std::string path;
        bool exists, readable, writable;
    };
    const bool root = geteuid() == 0;  // root may write anything
    const Case cases[] = {
        {dir.file("rw"), true, true, true},
        {dir.file("ro"), true, true, root},
        {dir.file("missing"), false, false, false},
        {dir.path(), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(osAccess(c.path.c_str(), OsAccessExists), c.exists);
        EXPECT_EQ(osAccess(c.path.c_str(), OsAccessRead), c.readable);
        EXPECT_EQ(osAccess(c.path.c_str(), OsAccessWrite), c.writable);
    }
}

TEST(OsServices, Environment)
{
    // Long enough to show truncation if a value were copied through a smaller fixed buffer.
    const std::string big(5000, 'v');
    setenv("KELP_TEST_BIG", big.c_str(), 1);
    setenv("KELP_TEST_EMPTY", "", 1);
    setenv("KELP_TEST_EQ", "a=b", 1);
    unsetenv("KELP_TEST_UNSET");
    ASSERT_NE(osGetEnvironment("KELP_TEST_BIG"), nullptr);
    EXPECT_EQ(std::string(osGetEnvironment("KELP_TEST_BIG")), big);
    // A variable set to nothing must be told apart from one that is not set: the first gives an
    // empty string, the second nullptr.
    ASSERT_NE(osGetEnvironment("KELP_TEST_EMPTY"), nullptr);
    EXPECT_STREQ(osGetEnvironment("KELP_TEST_EMPTY"), "");
    EXPECT_STREQ(osGetEnvironment("KELP_TEST_EQ"), "a=b");
    EXPECT_EQ(osGetEnvironment("KELP_TEST_UNSET"), nullptr);

    using Entries = std::set<std::pair<std::string, std::string>>;
    // Sets make the comparison independent of the order in which entries are visited.
    Entries seen;
    osForEachEnvironmentEntry(
        [](const char* name, size_t n, const char* value, void* context) {
            // The name comes with a length, so it is built from exactly n characters, while the
            // value is read up to its terminator. The lambda captures nothing; the target set
            // travels through the context pointer.
            static_cast<Entries*>(context)->insert({std::string(name, n), value});
        },
        &seen);
    Entries expected;
    for (char** e = environ; *e; e++) {
        // Starting one character in keeps a leading equals sign as part of the name: =X=1 splits
        // into =X and 1. Later equals signs stay in the value, as in a=b.
        const char* eq = strchr(*e + 1, '=');
        expected.insert({std::string(*e, eq - *e), eq + 1});
    }
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(seen.count({"KELP_TEST_EQ", "a=b"}));
    EXPECT_TRUE(seen.count({"KELP_TEST_EMPTY", ""}));
    unsetenv("KELP_TEST_BIG");
    unsetenv("KELP_TEST_EMPTY");
    unsetenv("KELP_TEST_EQ");
}

TEST(OsServices, DirectoryListing)
{
    TempDir dir;
    using Names = std::set<std::string>;
    // Collects the names into a set, since directory order is not defined, and returns whether the
    // directory could be read.
    auto list = [](const std::string& path, Names& names) {
        return osReadDirectory(
            path.c_str(), [](const char* name, void* c) { static_cast<Names*>(c)->insert(name); }, &names);
    };
    Names empty;
    ASSERT_TRUE(list(dir.path(), empty));
    // The entries for the directory itself and its parent are reported too, so even an empty
    // directory yields two names.
    EXPECT_EQ(empty, (Names{".", ".."}));
    writeFileBytes(dir.file("a.txt"), "");
    writeFileBytes(dir.file("b*"), "");  // no pattern expansion anywhere
    mkdir(dir.file("sub").c_str(), 0700);
    Names some;
    ASSERT_TRUE(list(dir.path(), some));
    EXPECT_EQ(some, (Names{".", "..", "a.txt", "b*", "sub"}));
    Names none;
    // A missing path, a regular file and a path ending in a literal star must all fail instead of
    // producing an empty listing.
    EXPECT_FALSE(list(dir.file("missing"), none));
    EXPECT_FALSE(list(dir.file("a.txt"), none));
    EXPECT_FALSE(list(dir.path() + "/*", none));
}

TEST(OsServices, ExecutableDirectory)
{
    char* d = osExecutableDirectory();
    ASSERT_NE(d, nullptr);
    const size_t n = strlen(d);
    ASSERT_GT(n, 1u);
    EXPECT_EQ(d[0], '/');
    EXPECT_EQ(d[n - 1], '/');
    char exe[4096];
    // readlink does not terminate its result, so one byte is held back here and the terminator is
    // added at the returned length.
    const ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(k, 0);
    exe[k] = '\0';
    EXPECT_EQ(std::string(exe).rfind(d, 0), 0u);
    // Together with the prefix check, this pins down the exact directory. For /a/b/test the answer
    // must be /a/b/, because the shorter /a/ would leave b/test, which still contains a slash.
    EXPECT_EQ(strchr(exe + n, '/'), nullptr);
}

TEST(OsConstants, LinuxValues)
{
    struct Case {
        const char* name;
        long value;
    };
    const Case cases[] = {
        {"AF_INET", 2},        {"AF_INET6", 10},      {"AF_UNSPEC", 0},       {"SOCK_STREAM", 1},
        {"SOCK_DGRAM", 2},     {"SOCK_RAW", 3},       {"AI_CANONNAME", 2},    {"AI_NUMERICHOST", 4},
        {"AI_PASSIVE", 1},     {"IPPROTO_TCP", 6},    {"IPPROTO_UDP", 17},    {"IPPROTO_RAW", 255},
        {"SHUT_RD", 0},        {"SHUT_WR", 1},        {"SHUT_RDWR", 2},       {"size-of-char", 1},
        {"size-of-bool", 1},   {"size-of-short", 2},  {"size-of-int", 4},     {"size-of-long", 8},
        {"size-of-void*", 8},  {"size-of-size_t", 8}, {"align-of-char", 1},   {"align-of-bool", 1},
        {"align-of-short", 2}, {"align-of-int", 4},   {"align-of-long", 8},   {"align-of-void*", 8},
        {"align-of-size_t", 8}, {"align-of-float", 4}, {"align-of-double", 8}, {"align-of-int8_t", 1},
        {"align-of-int16_t", 2}, {"align-of-int32_t", 4}, {"align-of-int64_t", 8},
    };
    // Must stop the test on a mismatch: the loop indexes both tables with the same counter, and
    // equal sizes also mean that no entry goes unchecked.
    ASSERT_EQ(std::size(cases), OsConstantCount);
    for (size_t i = 0; i < OsConstantCount; i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_STREQ(osConstantEntries[i].name, cases[i].name);  // fixed order
        // Starts as the opposite of the expected answer, here and in the failing lookups below, so
        // the check passes only if the call really writes it.
        bool found = false;
        EXPECT_EQ(osConstantByName(cases[i].name, found), cases[i].value);
        EXPECT_TRUE(found);
    }
    bool found = true;
    // An unknown name returns 0, which is also the value of AF_UNSPEC, so only the found flag
    // tells the two apart.
    EXPECT_EQ(osConstantByName("AF_UNIX", found), 0);
    EXPECT_FALSE(found);
    found = true;
    osConstantByName("*not-found*", found);
    EXPECT_FALSE(found);
}

}  // namespace
}  // namespace scheme
