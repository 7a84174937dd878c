// stat-mtime, delete-file, readdir, and the custom port constructors.
#include "PortBuiltinsTestSupport.h"

#include <fstream>

#include "../platform/TempDir.h"

namespace scheme {
namespace {

using FileSystem = PortBuiltinsTest;

// A read! procedure that serves the bytes 1, 2, 3 and then end of file.
int customReads = 0;
// Stores one byte at the start index in argv[1] and returns how many it stored; 0 signals end of
// file. The requested count is ignored, as a read may deliver less. The counter is global and is
// not reset, so the sequence can be served once per process.
Object countingRead(VM*, int, Object* argv)
{
    if (customReads >= 3) return Object::makeFixnum(0);
    // Incremented before use, so the first byte is 1.
    argv[0].toByteVector()->u8Set(static_cast<size_t>(argv[1].toFixnum()), static_cast<uint8_t>(++customReads));
    return Object::makeFixnum(1);
}

TEST_F(FileSystem, StatDeleteReaddir)
{
    testing::TempDir dir;
    const std::string name = dir.file("f\xc3\xa9");
    // The temporary stream closes at the end of the statement, so the file exists when its time is
    // read.
    std::ofstream(name) << "x";
    Object path = str(name.c_str());
    Object mtime = call(statMtimeEx, {path});
    EXPECT_TRUE(mtime.isBignum());  // present-day times exceed the fixnum range
    Object entries = call(readdirEx, {str(dir.path().c_str())});
    EXPECT_EQ(listLength(entries), 3);  // ".", ".." and the file
    EXPECT_EQ(call(deleteFileEx, {path}), UnspecifiedValue);
    EXPECT_FALSE(std::ifstream(name).good());

    // Starts after the successful calls, so it holds just the three failures in call order. The
    // second delete fails because the file is already gone.
    ConditionRecording recording;
    call(deleteFileEx, {path});
    call(statMtimeEx, {path});
    call(readdirEx, {str(dir.file("missing").c_str())});
    ASSERT_EQ(recording.conditions.size(), 3u);
    EXPECT_EQ(recording.conditions[0].type, "&i/o-filename");
    EXPECT_EQ(recording.conditions[1].message, "failed");
    EXPECT_EQ(recording.conditions[2].message, "could't open dir");
}

TEST_F(FileSystem, CustomPorts)
{
    Object read = makeSubr(countingRead);
    Object port = call(makeCustomBinaryInputPortEx, {str("counter"), read, FalseValue, FalseValue, FalseValue});
    ASSERT_TRUE(port.isBinaryInputPort());
    // The three FalseValue arguments leave out the optional procedures, and without one for the
    // position the port reports that it has none.
    EXPECT_EQ(call(portHasPortPositionPEx, {port}), FalseValue);
    EXPECT_EQ(call(getU8Ex, {port}), fx(1));
    EXPECT_EQ(call(getU8Ex, {port}), fx(2));
    EXPECT_EQ(call(getU8Ex, {port}), fx(3));
    EXPECT_EQ(call(getU8Ex, {port}), EofObject);

    ConditionRecording recording;
    // The read procedure is mandatory, so #f is refused here. The call below puts a number in an
    // optional place, where #f would do.
    call(makeCustomBinaryInputPortEx, {str("x"), FalseValue, FalseValue, FalseValue, FalseValue});
    call(makeCustomBinaryInputPortEx, {str("x"), read, FalseValue, FalseValue, fx(1)});
    // A two-way port takes both a read and a write procedure, so five arguments are one too few.
    call(makeCustomBinaryInputSlashOutputPortEx, {str("x"), read, read, FalseValue, FalseValue});
    ASSERT_EQ(recording.conditions.size(), 3u);
    EXPECT_EQ(recording.conditions[0].message.rfind("procedure required", 0), 0u);
    EXPECT_EQ(recording.conditions[1].message.rfind("procedure or #f required", 0), 0u);
    EXPECT_EQ(recording.conditions[2].message, "wrong number of arguments (required 6, got 5)");
}

}  // namespace
}  // namespace scheme
