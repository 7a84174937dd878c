// File: open-flag table, reads and writes, seeking, sizes, closing, errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/File.h"
#include "platform/TempDir.h"

namespace scheme {
namespace {

using testing::TempDir;
using testing::readFileBytes;
using testing::writeFileBytes;
using testing::fileExistsOnDisk;

// flags, file present beforehand, open succeeds, file exists afterwards,
// content afterwards after writing "abc" (when writable; "" = unchanged
// check skipped), readable, writable.
struct OpenCase {
    int flags;
    bool present;
    bool opens;
    // Checked right after open, even when open fails, so a refused open on a missing path must not
    // leave a new file behind.
    bool existsAfter;
    bool readable;
    bool writable;
    const char* contentAfterWrite;  // nullptr: no write attempted
};

// The expected contents tell two groups of flags apart. With 18 and 19 an existing file keeps its
// old tail, so writing abc over 0123456789 leaves abc3456789; with 50 and 51 the old bytes are
// gone and only abc remains.
const OpenCase openCases[] = {
    {1, false, false, false, false, false, nullptr},
    {1, true, true, true, true, false, nullptr},
    {2, false, false, false, false, false, nullptr},
    {2, true, false, true, false, false, nullptr},
    {3, false, false, false, false, false, nullptr},
    {17, false, false, false, false, false, nullptr},
    {34, false, false, false, false, false, nullptr},
    {35, true, false, true, false, false, nullptr},
    {18, false, true, true, false, true, "abc"},
    {18, true, true, true, false, true, "abc3456789"},
    {19, false, true, true, true, true, "abc"},
    {19, true, true, true, true, true, "abc3456789"},
    {50, false, true, true, true, true, "abc"},
    {50, true, true, true, true, true, "abc"},
    {51, false, true, true, true, true, "abc"},
    {51, true, true, true, true, true, "abc"},
};

TEST(File, OpenFlagTable)
{
    for (const OpenCase& c : openCases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.present ? " present" : " missing"));
        // A fresh directory for each row keeps a file created by one row from counting as present
        // in the next.
        TempDir dir;
        const std::string path = dir.file("f");
        if (c.present) writeFileBytes(path, "0123456789");
        File f;
        EXPECT_EQ(f.open(path.c_str(), c.flags), c.opens);
        EXPECT_EQ(f.isOpen(), c.opens);
        EXPECT_EQ(fileExistsOnDisk(path), c.existsAfter);
        if (!c.opens) {
            // A refused open must report an error and leave an existing file's bytes untouched.
            EXPECT_NE(f.lastError(), 0);
            EXPECT_STRNE(f.lastErrorText(), "");
            if (c.present) {
                EXPECT_EQ(readFileBytes(path), "0123456789");
            }
            continue;
        }
        // Asking for the position without moving shows that a newly opened file starts at offset
        // 0, also when it already has content.
        EXPECT_EQ(f.seek(0, 1), 0);
        char byte;
        // Tests for >= 0 rather than 1 because a newly created file is empty: reading it returns
        // 0, which still counts as readable. A negative result means reading is not allowed.
        EXPECT_EQ(f.read(&byte, 1) >= 0, c.readable);
        // The probe read may have moved the position to 1. Without this rewind, abc would land one
        // byte late and give 0abc456789.
        f.seek(0, 0);
        if (c.contentAfterWrite) {
            EXPECT_EQ(f.write("abc", 3), 3);
            EXPECT_TRUE(f.close());
            EXPECT_EQ(readFileBytes(path), c.contentAfterWrite);
        } else {
            EXPECT_EQ(f.write("abc", 3), -1);
            EXPECT_EQ(f.lastError(), EBADF);
        }
    }
}

TEST(File, OpenTwiceAndCloseTwice)
{
    TempDir dir;
    writeFileBytes(dir.file("a"), "A");
    writeFileBytes(dir.file("b"), "B");
    File f;
    ASSERT_TRUE(f.open(dir.file("a").c_str(), 1));
    const int first = f.handle();
    // Opening a File that is already open fails and keeps the first file: the handle is unchanged
    // and the next read still yields A.
    EXPECT_FALSE(f.open(dir.file("b").c_str(), 1));
    EXPECT_EQ(f.handle(), first);
    char c = 0;
    EXPECT_EQ(f.read(&c, 1), 1);
    EXPECT_EQ(c, 'A');
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.handle(), -1);
    EXPECT_FALSE(f.close());
    // A closed File can be opened again.
    EXPECT_TRUE(f.open(dir.file("b").c_str(), 1));
    EXPECT_EQ(f.read(&c, 1), 1);
    EXPECT_EQ(c, 'B');
}

TEST(File, DirectoryIsRefused)
{
    TempDir dir;
    // Linux lets a directory be opened for plain reading, so with flags 1 the refusal has to come
    // from File itself.
    for (int flags : {1, 18, 19, 50, 51}) {
        File f;
        EXPECT_FALSE(f.open(dir.path().c_str(), flags)) << flags;
        EXPECT_EQ(f.lastError(), EISDIR) << flags;
    }
}

TEST(File, SeekAndSize)
{
    TempDir dir;
    writeFileBytes(dir.file("f"), "0123456789");
    File f;
    ASSERT_TRUE(f.open(dir.file("f").c_str(), 19));
    EXPECT_EQ(f.size(), 10);
    EXPECT_EQ(f.seek(4, 0), 4);
    EXPECT_EQ(f.seek(0, 1), 4);  // asks without moving
    EXPECT_EQ(f.seek(0, 1), 4);
    EXPECT_EQ(f.seek(0, 2), 10);
    // An offset with whence 2 counts from the end: 10 - 3 = 7.
    EXPECT_EQ(f.seek(-3, 2), 7);
    EXPECT_EQ(f.seek(2, 7), 2);  // any other whence is from the start
    // A seek to before the start fails and must not move the position, which stays at 2 from the
    // call above.
    EXPECT_EQ(f.seek(-1, 0), -1);
    EXPECT_EQ(f.lastError(), EINVAL);
    EXPECT_EQ(f.seek(0, 1), 2);
    char buf[16];
    // From offset 2 only 8 of the 10 bytes are left, so a 16-byte request returns a short count;
    // the next read returns 0 for end of file.
    EXPECT_EQ(f.read(buf, 16), 8);
    EXPECT_EQ(std::string(buf, 8), "23456789");
    EXPECT_EQ(f.read(buf, 16), 0);
    EXPECT_EQ(f.read(buf, 0), 0);
}

TEST(File, SizeOfNonRegularFilesIsUnknown)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    File r(fds[0]);
    EXPECT_EQ(r.size(), -1);
    File proc;
    ASSERT_TRUE(proc.open("/proc/self/status", 1));
    // /proc reports size 0 for a file full of text: the ports must not trust it.
    struct stat st;
    // Confirms the premise on this system before the read below shows that the file does have
    // content.
    ASSERT_EQ(fstat(proc.handle(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    char buf[64];
    EXPECT_GT(proc.read(buf, sizeof buf), 0);
    ::close(fds[1]);
}

TEST(File, WriteToFullDeviceFails)
{
    File f;
    // On Linux, /dev/full opens normally and fails each non-empty write with ENOSPC, which gives a
    // repeatable disk-full error.
    ASSERT_TRUE(f.open("/dev/full", 18));
    EXPECT_EQ(f.write("x", 1), -1);
    EXPECT_EQ(f.lastError(), ENOSPC);
    EXPECT_STREQ(f.lastErrorText(), strerror(ENOSPC));
    EXPECT_EQ(f.write("", 0), 0);  // nothing to write, no call
}

TEST(File, LargeWriteIsComplete)
{
    TempDir dir;
    File f;
    ASSERT_TRUE(f.open(dir.file("big").c_str(), 50));
    std::string data(3 << 20, 'x');
    // Because 7 is odd, the pattern runs through all 256 byte values before repeating, so a block
    // written at the wrong offset shows up unless it is shifted by a multiple of 256.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(f.write(data.data(), static_cast<int64_t>(data.size())), static_cast<int64_t>(data.size()));
    f.close();
    EXPECT_EQ(readFileBytes(dir.file("big")), data);
}

TEST(File, ErrorsAreCapturedAtTheFailingCall)
{
    File f;
    EXPECT_FALSE(f.open("/nonexistent-dir-kelp/x", 1));
    EXPECT_EQ(f.lastError(), ENOENT);
    errno = 0;  // later calls elsewhere do not disturb the captured code
    EXPECT_STREQ(f.lastErrorText(), strerror(ENOENT));
    File g;
    // These flags create a missing file, as the table above shows, but not a missing parent
    // directory.
    EXPECT_FALSE(g.open("/nonexistent-dir-kelp/x", 18));
    EXPECT_EQ(g.lastError(), ENOENT);
    File h;
    EXPECT_FALSE(h.open("/proc/self/status", 2));  // rejected combination
    EXPECT_EQ(h.lastError(), EINVAL);
}

TEST(File, StandardFilesAreNeverReallyClosed)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Descriptor 1 is pointed at a pipe for the test, so the original is duplicated first and can
    // be restored afterwards.
    const int savedOut = dup(1);
    ASSERT_GE(savedOut, 0);
    ASSERT_EQ(dup2(fds[1], 1), 1);
    {
        // The inner scope also ends the File's lifetime, so the checks after it cover its
        // destructor as well as the explicit close.
        File out(1);
        EXPECT_EQ(out.write("hi", 2), 2);
        EXPECT_TRUE(out.close());
        EXPECT_FALSE(out.isOpen());
    }
    // Descriptor 1 is still the pipe: a new file cannot take its number.
    EXPECT_NE(fcntl(1, F_GETFD), -1);
    EXPECT_EQ(write(1, "!", 1), 1);
    // Restoring standard output and closing fds[1] removes the pipe's last writers. The read below
    // then ends with a short count instead of blocking if nothing was written.
    dup2(savedOut, 1);
    ::close(savedOut);
    ::close(fds[1]);
    char buf[8];
    EXPECT_EQ(read(fds[0], buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "hi!");
    ::close(fds[0]);
    EXPECT_EQ(standardInputFile.handle(), 0);
    EXPECT_EQ(standardOutputFile.handle(), 1);
    EXPECT_EQ(standardErrorFile.handle(), 2);
}

TEST(File, ConsoleIsATerminal)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    File r(fds[0]);
    // Both cases expect false: a pipe is open but is no terminal, and a File that was never opened
    // has no descriptor to ask about.
    EXPECT_FALSE(r.isConsole());
    File none;
    EXPECT_FALSE(none.isConsole());
    ::close(fds[1]);
}

}  // namespace
}  // namespace scheme
