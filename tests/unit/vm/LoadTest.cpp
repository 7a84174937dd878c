// Loading source files datum by datum through a stand-in `compile`, and the
// READ instruction on a string port.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "core/VMNeighbours.h"
#include "io/Codec.h"
#include "io/MemoryPorts.h"
#include "io/PortMakers.h"
#include "io/Transcoder.h"
#include "vm/Assembler.h"
#include "vm/TextMatcher.h"

namespace scheme {
namespace {

// Drives loadFile, the READ and READ_CHAR instructions and the exit builtin with temporary files
// and in-memory ports. For loading, a native procedure is bound to the global `compile`; it turns
// a datum into code that adds the datum to the global `seen`, so that list shows what ran and in
// which order. Conditions are picked up by a ConditionRecording that has to exist when the failing
// call is made. The VM is built in GC_malloc memory, which the collector scans, so objects held in
// its fields stay reachable.
VM* newVM() { return new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false); }

// compile: (lambda (datum) code) where code is (set! seen (cons 'datum seen)).
Object recordingCompile(VM*, int, Object* argv)
{
    // CONS takes the pushed datum as car and the old list in ac as cdr, so `seen` grows at the
    // front and ends up in reverse order of loading.
    return test::assembleVector("CONSTANT_PUSH $datum\nREFER_GLOBAL 'seen\nCONS\nASSIGN_GLOBAL 'seen\nHALT",
                                {{"datum", argv[0]}});
}

std::string writeTempFile(const char* text)
{
    // mkstemp overwrites the X characters in place, so the name has to be a writable array.
    char name[] = "/tmp/kelp-load-XXXXXX";
    const int fd = mkstemp(name);
    // The stream takes over the descriptor, so fclose below closes both and flushes the text
    // before the loader opens the path.
    FILE* f = fdopen(fd, "w");
    std::fputs(text, f);
    std::fclose(f);
    return name;
}

TEST(Load, EveryDatumIsCompiledAndRunInOrder)
{
    VM* vm = newVM();
    vm->defineGlobal(internLiteral("compile"), makeSubr(recordingCompile));
    vm->defineGlobal(internLiteral("seen"), EmptyList);
    const std::string path = writeTempFile("(first datum) second\n\"third\"\n");
    Object* sp = vm->sp;
    Object* fp = vm->fp;
    EXPECT_TRUE(vm->loadFile(makeStringFromCString(path.c_str())));
    // Three data give three compile-and-run rounds; the last one loaded, "third", is at the head.
    EXPECT_EQ(vmPrintToText(vm->globalValue(internLiteral("seen")), true), "(\"third\" second (first datum))");
    EXPECT_EQ(vm->sp, sp);
    EXPECT_EQ(vm->fp, fp);
    std::remove(path.c_str());

    // A file without any datum loads successfully and compiles nothing.
    const std::string empty = writeTempFile("");
    EXPECT_TRUE(vm->loadFile(makeStringFromCString(empty.c_str())));
    std::remove(empty.c_str());
}

TEST(Load, MissingFileIsAnError)
{
    VM* vm = newVM();
    EXPECT_FALSE(vm->loadFile(makeStringFromCString("/nonexistent/kelp-no-such-file.scm")));
    ConditionRecording recording;
    Object name = makeStringFromCString("/nonexistent/kelp-no-such-file.scm");
    // The builtin reports the missing file as a condition, where loadFile above just answers
    // false.
    loadEx(vm, 1, &name);
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].type, "&i/o-file-does-not-exist");
    EXPECT_EQ(recording.conditions[0].who, "load");
}

TEST(Load, ReadInstructionsOnAStringPort)
{
    VM* vm = newVM();
    Object port = makeStringInputPort(CodePointString::fromCString("(a b) x"));
    test::Code read = test::assemble("CONSTANT $port\nREAD\nHALT", {{"port", port}});
    // The port keeps its position between runs. READ stops right after the closing parenthesis, so
    // READ_CHAR gets the space, the next READ gets x, and both instructions then answer the eof
    // object.
    EXPECT_EQ(vmPrintToText(vm->runCode(read.data(), static_cast<int>(read.size())), true), "(a b)");
    test::Code readChar = test::assemble("CONSTANT $port\nREAD_CHAR\nHALT", {{"port", port}});
    EXPECT_EQ(vm->runCode(readChar.data(), static_cast<int>(readChar.size())), Object::makeChar(' '));
    EXPECT_EQ(vmPrintToText(vm->runCode(read.data(), static_cast<int>(read.size())), true), "x");
    EXPECT_EQ(vm->runCode(read.data(), static_cast<int>(read.size())), EofObject);
    EXPECT_EQ(vm->runCode(readChar.data(), static_cast<int>(readChar.size())), EofObject);

    ConditionRecording recording;
    Object bad = makeStringInputPort(CodePointString::fromCString("(a"));
    test::Code readBad = test::assemble("CONSTANT $port\nREAD\nHALT", {{"port", bad}});
    vm->runCode(readBad.data(), static_cast<int>(readBad.size()));
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].type, "&lexical &i/o-read");
    EXPECT_EQ(recording.conditions[0].who, "read");
}

TEST(Load, DecodingErrorOfReadCharRaisesOnce)
{
    VM* vm = newVM();
    // 0xff cannot occur in UTF-8, so the first read fails, while the second byte is a valid
    // character.
    static const uint8_t bytes[] = {0xff, 'a'};
    Object port = makeTranscodedTextualInputPort(new ByteArrayBinaryInputPort(bytes, 2),
                                                 new Transcoder(new UTF8Codec, 10, 1));
    test::Code readChar = test::assemble("CONSTANT $port\nREAD_CHAR\nHALT", {{"port", port}});
    {
        ConditionRecording recording;
        vm->runCode(readChar.data(), static_cast<int>(readChar.size()));
        ASSERT_EQ(recording.conditions.size(), 1u);
        EXPECT_EQ(recording.conditions[0].type, "&i/o-decoding");
        EXPECT_EQ(recording.conditions[0].who, "read-char");
        EXPECT_EQ(recording.conditions[0].typeField, port);
    }
    EXPECT_EQ(currentIoErrorSite(), nullptr);
    // The bad byte was consumed by the failed read, so reading goes on with the next character
    // instead of failing again.
    EXPECT_EQ(vm->runCode(readChar.data(), static_cast<int>(readChar.size())), Object::makeChar('a'));
}

TEST(Exit, StatusOfTheArgument)
{
    struct {
        Object argument;
        // 256 does not fit the eight bits of a process exit status and would wrap to 0, which
        // means success; it maps to 1 instead, as does an argument that is neither boolean nor
        // fixnum.
        int status;
    } cases[] = {{TrueValue, 0}, {FalseValue, 1}, {Object::makeFixnum(3), 3}, {Object::makeFixnum(256), 1},
                 {EmptyList, 1}};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (auto& c : cases) {
        EXPECT_EXIT(
            {
                Object a = c.argument;
                exitEx(newVM(), 1, &a);
            },
            ::testing::ExitedWithCode(c.status), test::containsText(""));
    }
    EXPECT_EXIT(exitEx(newVM(), 0, nullptr), ::testing::ExitedWithCode(0), test::containsText(""));
}

}  // namespace
}  // namespace scheme
