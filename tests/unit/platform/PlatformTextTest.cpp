// The OS services in code points and Objects: lossless names, U+0000
// refused, environment and directory listings compared as sets, the
// Symbol-keyed constant table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <netdb.h>
#include <sys/stat.h>

#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/SymbolTable.h"
#include "platform/File.h"
#include "platform/OsConstants.h"
#include "platform/OsServices.h"
#include "platform/OsText.h"
#include "platform/Socket.h"
#include "platform/TempDir.h"

// Checks the operating-system layer at its text boundary. Byte strings are decoded to code points
// by cps, handed to a service, and the answer is encoded again by utf8 and compared with what the
// C library or the filesystem reports. Lists go into sets, so order matters only where a test
// looks at the head. Some tests change state of the whole process, the current directory and
// KELP_TEXT_ variables, and put it back or unset it at their end.
extern "C" char** environ;

namespace scheme {
namespace {

using testing::TempDir;
using testing::writeFileBytes;

// Goes through c_str(), so the text ends at the first zero byte. Names holding U+0000 have to be
// built from a CodePoint array or with push_back instead.
CodePointString cps(const std::string& utf8) { return CodePointString::fromCString(utf8.c_str()); }

// The argument must be a string without U+0000, because osTextFrom answers null for such text and
// a std::string cannot be built from null.
std::string utf8(Object string) { return osTextFrom(string.toString()->data()); }

// Walks until the first value that is not a pair, so an empty list gives an empty set. Duplicates
// collapse.
std::set<std::string> stringSet(Object list)
{
    std::set<std::string> out;
    for (; list.isPair(); list = list.cdr()) out.insert(utf8(list.car()));
    return out;
}

TEST(PlatformText, EncodingIsLossless)
{
    struct Case {
        std::string bytes;
    };
    // Besides valid UTF-8 of one, two and four bytes, the cases hold bytes that never occur in
    // UTF-8 (ff, fe), a lead byte with nothing after it (c3) and the empty string. Each must come
    // back byte for byte.
    const Case cases[] = {{"plain"}, {"caf\xc3\xa9"}, {"\xf0\x9f\x90\x99"}, {"bad\xff\xfe"}, {"\xc3"}, {""}};
    for (const Case& c : cases) {
        const CodePointString s = cps(c.bytes);
        const char* back = osTextFrom(s);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(back), c.bytes);
    }
    // The length 3 is passed along because a zero-terminated reading would stop after 'a'. Null is
    // expected, not the shortened text.
    const CodePoint withNul[] = {'a', 0, 'b'};
    EXPECT_EQ(osTextFrom(CodePointString(withNul, 3)), nullptr);
    EXPECT_STREQ(encodeSocketName(cps("localhost")), "localhost");
    // Socket names are stricter than file names: the same accented letter that osTextFrom encodes
    // above is refused here.
    EXPECT_EQ(encodeSocketName(cps("h\xc3\xa9")), nullptr);
    EXPECT_EQ(encodeSocketName(CodePointString(withNul, 3)), nullptr);
}

TEST(PlatformText, FilesWithAnyBytesInTheirNames)
{
    TempDir dir;
    const std::string odd = "odd\xff-\xc3\xa9";
    writeFileBytes(dir.file(odd), "content");
    Object names = readDirectory(cps(dir.path()));
    // FalseValue is the failure answer. stringSet would turn it into an empty set and hide the
    // cause, so it is ruled out first.
    ASSERT_NE(names, FalseValue);
    EXPECT_EQ(stringSet(names), (std::set<std::string>{".", "..", odd}));
    // The name as listed opens the file.
    Object listed = FalseValue;
    for (Object l = names; l.isPair(); l = l.cdr())
        if (utf8(l.car()) == odd) listed = l.car();
    ASSERT_NE(listed, FalseValue);
    File f;
    // The name is joined as code points taken straight from the listing, so this shows that a
    // listed name can be used without re-encoding by the caller.
    ASSERT_TRUE(f.open(cps(dir.path() + "/") + listed.toString()->data(), 1));
    char buf[16];
    // "content" has seven bytes and the buffer sixteen, so the count comes from the file's length.
    EXPECT_EQ(f.read(buf, sizeof buf), 7);
    EXPECT_TRUE(fileExists(cps(dir.file(odd))));
    EXPECT_TRUE(isFileReadable(cps(dir.file(odd))));
    EXPECT_TRUE(isFileWritable(cps(dir.file(odd))));
    EXPECT_FALSE(fileExists(cps(dir.file("missing"))));
    // A name holding U+0000 names nothing.
    CodePointString nul = cps(dir.file(odd));
    // The zero is put after the name of a file that exists. An implementation that cut the name at
    // the zero would find that file and succeed, so each failure below shows a real refusal.
    nul.push_back(0);
    File g;
    EXPECT_FALSE(g.open(nul, 1));
    EXPECT_FALSE(fileExists(nul));
    EXPECT_EQ(readDirectory(nul), FalseValue);
    EXPECT_EQ(readDirectory(cps(dir.file("missing"))), FalseValue);
    File missing;
    EXPECT_FALSE(missing.open(cps(dir.file("missing")), 1));
    EXPECT_EQ(missing.lastErrorMessage(), cps(strerror(ENOENT)));
}

TEST(PlatformText, CurrentDirectory)
{
    TempDir dir;
    Object before = getCurrentDirectory();
    ASSERT_TRUE(before.isString());
    ASSERT_TRUE(setCurrentDirectory(cps(dir.path())));
    Object now = getCurrentDirectory();
    ASSERT_TRUE(now.isString());
    // The temporary path may lead through a symbolic link while the system reports the resolved
    // directory, so the expected value is resolved too. realpath allocates its result, which is
    // freed here.
    char* real = realpath(dir.path().c_str(), nullptr);
    EXPECT_EQ(utf8(now), real);
    free(real);
    EXPECT_FALSE(setCurrentDirectory(cps(dir.file("missing"))));
    // Must happen before TempDir's destructor deletes the directory the process is standing in.
    ASSERT_TRUE(setCurrentDirectory(before.toString()->data()));
}

TEST(PlatformText, Environment)
{
    const std::string big(5000, 'w');
    setenv("KELP_TEXT_BIG", big.c_str(), 1);
    setenv("KELP_TEXT_EMPTY", "", 1);
    setenv("KELP_TEXT_UTF8", "\xce\xbb", 1);
    // Guards against a variable of this name inherited from the caller's environment.
    unsetenv("KELP_TEXT_UNSET");
    struct Case {
        const char* name;
        const char* value;  // nullptr: unset
    };
    const Case cases[] = {{"KELP_TEXT_BIG", big.c_str()}, {"KELP_TEXT_EMPTY", ""},
                          {"KELP_TEXT_UTF8", "\xce\xbb"}, {"KELP_TEXT_UNSET", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodePoint* v = getEnvironmentVariable(cps(c.name));
        // Null means unset. KELP_TEXT_EMPTY must take the other path, with a non-null pointer to
        // empty text.
        if (!c.value) {
            EXPECT_EQ(v, nullptr);
            continue;
        }
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(CodePointString(v), cps(c.value));
    }
    // The bytes ce bb carry the bits 01110 and 111011, which join to 0x3bb, one code point and not
    // two.
    EXPECT_EQ(getEnvironmentVariable(cps("KELP_TEXT_UTF8"))[0], 0x3bb);
    // The part before the zero spells PATH, so a lookup that stopped at the zero would normally
    // find a value.
    const CodePoint withNul[] = {'P', 'A', 'T', 'H', 0, 'x'};
    EXPECT_EQ(getEnvironmentVariable(CodePointString(withNul, 6)), nullptr);

    std::set<std::pair<std::string, std::string>> seen, expected;
    for (Object l = environmentAlist(); l.isPair(); l = l.cdr())
        seen.insert({utf8(l.car().car()), utf8(l.car().cdr())});
    for (char** e = environ; *e; e++) {
        // The search starts at the second character, so a leading equals sign would stay part of
        // the name.
        const char* eq = strchr(*e + 1, '=');
        expected.insert({std::string(*e, eq - *e), eq + 1});
    }
    EXPECT_EQ(seen, expected);
    // The last entry of the environment comes first.
    char** last = environ;
    while (last[1]) last++;
    Object first = environmentAlist().car();
    EXPECT_EQ(utf8(first.car()), std::string(*last, strchr(*last + 1, '=') - *last));
    unsetenv("KELP_TEXT_BIG");
    unsetenv("KELP_TEXT_EMPTY");
    unsetenv("KELP_TEXT_UTF8");
}

TEST(PlatformText, ExecutableDirectory)
{
    bool error = false;
    CodePointString d = executableDirectory(error);
    EXPECT_FALSE(error);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back(), '/');
}

TEST(PlatformText, ConstantTable)
{
    initOsConstants();
    struct Case {
        const char* name;
        bool found;
        int64_t value;
    };
    // AF_UNIX is a real system constant, yet it is expected to be absent: the table holds a chosen
    // set of names. The numbers are those of 64-bit Linux.
    const Case cases[] = {{"AF_INET6", true, 10}, {"AF_INET", true, 2},   {"SOCK_STREAM", true, 1},
                          {"size-of-void*", true, 8}, {"align-of-int64_t", true, 8},
                          {"AF_UNIX", false, 0}, {"*not-found*", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected answer, so the lookup has to write the flag on a
        // hit as well as on a miss.
        bool found = !c.found;
        Object v = lookupOsConstant(internLiteral(c.name), found);
        EXPECT_EQ(found, c.found);
        if (c.found) {
            EXPECT_EQ(v, Object::makeFixnum(c.value));
        } else {
            EXPECT_EQ(v, FalseValue);
        }
    }
}

TEST(PlatformText, SocketMessagesAndNames)
{
    bool error = false;
    CodePointString message;
    // The 2 and 1 are the AF_INET and SOCK_STREAM values checked in ConstantTable.
    EXPECT_EQ(createClientSocket("999.1.1.1", "1", 2, 1, 4, 0, error, message), nullptr);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, cps(gai_strerror(EAI_NONAME)));
    // Reset by hand, since a successful maker leaves the flag as it was.
    error = false;
    Socket* s = createServerSocket("0", 2, 1, 0, error, message, "127.0.0.1");
    ASSERT_NE(s, nullptr);
    const CodePointString text = s->toString();
    // The prefix is 15 characters long, including the space at its end.
    EXPECT_EQ(text.substr(0, 15), cps("<socket server "));
    s->close();
}

}  // namespace
}  // namespace scheme
