// File ports: the file-option decision, buffer modes, transcoders, close-port.
#include "PortBuiltinsTestSupport.h"

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/TempDir.h"
#include "builtins/data/Record.h"
#include "platform/File.h"

namespace scheme {
namespace {

// Runs the file port builtins on real files in a directory that is new for each test. Arguments
// are built by the helpers and passed through call; then the returned port, the recorded
// conditions and the file on disk are compared. A ConditionRecording has to exist before the call
// whose condition it is to catch, and written text is read back after closePortEx. The last test
// leaves the builtins aside and opens File directly with flag bits.
class FilePorts : public PortBuiltinsTest {
protected:
    testing::TempDir dir;

    // The file-options value the base library builds: an enum-set record
    // whose second field is the member list.
    Object options(std::initializer_list<const char*> names)
    {
        Object members = EmptyList;
        // cons adds at the front, so the names are taken from last to first and the list keeps the
        // order in which they were written.
        for (auto it = std::rbegin(names); it != std::rend(names); ++it) members = cons(sym(*it), members);
        // Static, so the descriptor is made on the first call and shared by every record built
        // here.
        static Object rtd = makeRecordTypeDescriptor(sym("enum-set"), FalseValue, FalseValue, FalseValue, FalseValue,
                                                     makeVector(2));
        Object fields[2] = {FalseValue, members};
        return makeRecord(rtd, fields, 2);
    }
    Object path(const char* name) { return str(dir.file(name).c_str()); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next step looks at it.
    void writeFile(const char* name, const std::string& content) { std::ofstream(dir.file(name)) << content; }
    // A file that cannot be opened reads as an empty string, so tests that care whether it is
    // there use exists.
    std::string readFile(const char* name)
    {
        std::ifstream in(dir.file(name));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const char* name) { return std::filesystem::exists(dir.file(name)); }
};

// The table fixes three rules. An existing file opens only with no-fail or no-create. A missing
// file is refused only with no-create. An existing file that opens is emptied unless no-truncate
// is given, so no-create alone leaves "" while no-create with no-truncate leaves "old".
TEST_F(FilePorts, OptionDecision)
{
    const struct {
        std::initializer_list<const char*> opts;
        // When false the argument is left out altogether, which must give the same result as an
        // empty option set.
        bool useOptions;
        bool exists;
        const char* expectedType;  // nullptr: opens
        std::string contentAfter;  // the file's text after opening (when it existed)
    } cases[] = {
        {{}, false, true, "&i/o-file-already-exists", "old"},
        {{}, false, false, nullptr, ""},
        {{}, true, true, "&i/o-file-already-exists", "old"},
        {{"no-create"}, true, false, "&i/o-file-does-not-exist", ""},
        {{"no-create"}, true, true, nullptr, ""},
        {{"no-create", "no-truncate"}, true, true, nullptr, "old"},
        {{"no-fail"}, true, true, nullptr, ""},
        {{"no-fail", "no-truncate"}, true, true, nullptr, "old"},
        {{"no-truncate"}, true, true, "&i/o-file-already-exists", "old"},
        {{"no-truncate"}, true, false, nullptr, ""},
    };
    int i = 0;
    for (const auto& c : cases) {
        std::string name = std::to_string(i++);
        // Names run f0, f1 and so on, so no case sees a file left by an earlier one.
        name.insert(name.begin(), 'f');
        if (c.exists) writeFile(name.c_str(), "old");
        ConditionRecording recording;
        Object port = c.useOptions ? call(openFileOutputPortEx, {path(name.c_str()), options(c.opts)})
                                   : call(openFileOutputPortEx, {path(name.c_str())});
        if (c.expectedType) {
            // Fatal, because the next line indexes the first condition.
            ASSERT_EQ(recording.conditions.size(), 1u) << name;
            EXPECT_EQ(recording.conditions[0].type, c.expectedType) << name;
            EXPECT_EQ(exists(name.c_str()), c.exists) << name;  // nothing created
        } else {
            // The streamed message is evaluated only if the expectation fails, and then there is a
            // first condition to read.
            EXPECT_TRUE(recording.conditions.empty()) << name << " " << recording.conditions[0].message;
            EXPECT_TRUE(port.isBinaryOutputPort()) << name;
            EXPECT_TRUE(exists(name.c_str()));
            // Closed before the content is compared, so nothing can still be waiting in a buffer.
            call(closePortEx, {port});
        }
        if (c.exists) {
            EXPECT_EQ(readFile(name.c_str()), c.contentAfter) << name;
        }
    }
}

TEST_F(FilePorts, ModesTranscodersAndClose)
{
    // The fourth argument makes the port textual; the ports opened without a transcoder in
    // OptionDecision are binary.
    Object port = call(openFileOutputPortEx, {path("t"), options({"no-fail"}), sym("line"), call(nativeTranscoderEx, {})});
    ASSERT_TRUE(port.isTextualOutputPort());
    EXPECT_EQ(call(outputPortBufferModeEx, {port}), sym("line"));
    call(sysDisplayEx, {str("hello\n"), port});
    call(closePortEx, {port});
    call(closePortEx, {port});  // closing twice raises nothing
    EXPECT_EQ(readFile("t"), "hello\n");

    Object in = call(openFileInputPortEx, {path("t"), options({}), sym("none"), call(nativeTranscoderEx, {})});
    EXPECT_EQ(call(readCharEx, {in}), Object::makeChar('h'));
    Object text = call(openInputFileEx, {path("t")});
    // The reader stops at the newline and returns the symbol, not the text.
    EXPECT_EQ(call(readEx, {text}), sym("hello"));

    // open-output-file truncates what was there.
    writeFile("o", "a much longer old text");
    Object out = call(openOutputFileEx, {path("o")});
    call(sysDisplayEx, {str("new"), out});
    call(closePortEx, {out});
    EXPECT_EQ(readFile("o"), "new");

    EXPECT_EQ(call(fileExistsPEx, {str(dir.path().c_str())}), TrueValue);
    EXPECT_EQ(call(nativeEolStyleEx, {}), sym("lf"));
    // Both calls must return the same port object, so output from different callers shares one
    // buffer.
    EXPECT_EQ(call(standardOutputPortEx, {}), call(standardOutputPortEx, {}));
    EXPECT_EQ(call(sysPortSeekEx, {fx(1)}), UnboundMarker);
}

TEST_F(FilePorts, Errors)
{
    // One recording spans all eight calls, so the index of a condition is the position of its
    // call. The size is asserted first, since a call that raised nothing would shift the later
    // ones.
    ConditionRecording recording;
    // A bad transcoder or buffer mode is refused before the file is made.
    call(openFileOutputPortEx, {path("n1"), options({"no-fail"}), sym("block"), fx(5)});
    call(openFileOutputPortEx, {path("n2"), options({"no-fail"}), sym("fast")});
    call(openFileInputPortEx, {path("missing")});
    call(openInputFileEx, {path("missing")});
    call(makeTranscoderEx, {call(utf8CodecEx, {}), sym("lf"), sym("shout")});
    call(makeTranscoderEx, {call(utf8CodecEx, {}), sym("wavy"), fx(1)});
    call(closePortEx, {fx(1)});
    call(standardInputPortEx, {fx(1)});
    ASSERT_EQ(recording.conditions.size(), 8u);
    EXPECT_FALSE(exists("n1"));
    EXPECT_FALSE(exists("n2"));
    EXPECT_EQ(recording.conditions[0].message.rfind("transcoder or #f required", 0), 0u);
    // shown prefers the message object when that is a string and otherwise falls back to the
    // recorded text.
    EXPECT_EQ(shown(recording.conditions[1].messageObject, recording.conditions[1].message), "invalid buffer-mode option");
    EXPECT_EQ(recording.conditions[2].type, "&i/o-file-does-not-exist");
    EXPECT_EQ(recording.conditions[3].type, "&i/o-file-does-not-exist");
    EXPECT_EQ(recording.conditions[4].message, "invalid error-handling-mode");
    EXPECT_EQ(recording.conditions[5].message, "invalid eol-style");
    EXPECT_EQ(recording.conditions[6].message.rfind("port required", 0), 0u);
    EXPECT_EQ(recording.conditions[7].who, "starndard-input-port");
}

// Under the sanitizers this cannot run: their runtime itself needs file
// descriptors (a pipe) to inspect memory, and the test uses them all up.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(FilePorts, UnreachablePortsGiveBackTheirDescriptors)
{
    writeFile("r", "x");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    int opened = 0;
    {
        ConditionRecording recording;
        // 500 opens under a limit of 64 descriptors can all succeed only if the ports dropped in
        // earlier rounds give theirs back along the way.
        for (int i = 0; i < 500; i++) {
            if (call(openInputFileEx, {path("r")}).isTextualInputPort()) opened++;
        }
    }
    // Restored before the expectation, so later tests in this process run with the old limit
    // whatever the result.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(opened, 500);
}
#endif

// OpenExclusive refuses a file that is there with EEXIST, and OpenExisting refuses one that is
// missing with ENOENT even though OpenCreate is set.
TEST_F(FilePorts, ExclusiveAndExistingOpensAreOneStep)
{
    writeFile("there", "old");
    const struct {
        const char* name;
        int flags;
        bool opens;
        int error;
    } cases[] = {
        {"there", OpenWrite | OpenCreate | OpenExclusive, false, EEXIST},
        {"new1", OpenWrite | OpenCreate | OpenExclusive, true, 0},
        {"missing", OpenWrite | OpenCreate | OpenExisting, false, ENOENT},
        {"there", OpenRead | OpenWrite | OpenCreate | OpenExisting, true, 0},
        {"there", OpenRead | OpenExclusive, false, EINVAL},  // modifiers need a creating open
    };
    for (const auto& c : cases) {
        // A new File for each case, so lastError can only come from this open.
        File file;
        EXPECT_EQ(file.open(dir.file(c.name).c_str(), c.flags), c.opens) << c.name << " " << c.flags;
        if (!c.opens) {
            EXPECT_EQ(file.lastError(), c.error) << c.name;
        }
    }
    // The refused OpenExisting must not have created the file as a side effect.
    EXPECT_FALSE(exists("missing"));
    // None of the opens of this file asked for truncation, so its text must be unchanged.
    EXPECT_EQ(readFile("there"), "old");
}

}  // namespace
}  // namespace scheme
