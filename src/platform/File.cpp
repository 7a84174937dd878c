// POSIX implementation of File. Every system call is followed at once by
// the capture of errno into lastError_: the callers read it later, after
// code (allocation, conversions) that may change errno itself.
#include "platform/File.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scheme {

constinit File standardInputFile(0);
constinit File standardOutputFile(1);
constinit File standardErrorFile(2);

namespace {

// A write beyond the file-size limit fails with EFBIG, reported like any
// other write failure, instead of ending the process by signal.
[[maybe_unused]] const bool fileSizeSignalIgnored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}();

}  // namespace

namespace {

// The POSIX open flags of an accepted combination, or -1.
int baseFlags(int flags)
{
    switch (flags) {
    case OpenRead: return O_RDONLY;
    case OpenWrite | OpenCreate: return O_WRONLY | O_CREAT;
    case OpenRead | OpenWrite | OpenCreate: return O_RDWR | O_CREAT;
    // Truncating opens always ask for read and write access.
    case OpenWrite | OpenCreate | OpenTruncate:
    case OpenRead | OpenWrite | OpenCreate | OpenTruncate: return O_RDWR | O_CREAT | O_TRUNC;
    default: return -1;
    }
}

int posixFlags(int flags)
{
    const int modifiers = flags & (OpenExclusive | OpenExisting);
    int posix = baseFlags(flags & ~(OpenExclusive | OpenExisting));
    if (posix < 0 || (modifiers && !(posix & O_CREAT)) || modifiers == (OpenExclusive | OpenExisting)) return -1;
    if (modifiers & OpenExclusive) posix |= O_EXCL;
    if (modifiers & OpenExisting) posix &= ~O_CREAT;
    return posix;
}

// One chunk per system call: ssize_t results must stay representable.
constexpr int64_t MaxChunk = int64_t(1) << 30;

}  // namespace

File::~File()
{
    if (handle_ != -1) close();
}

bool File::open(const char* utf8Path, int flags)
{
    if (handle_ != -1) return false;
    const int posix = posixFlags(flags);
    if (posix < 0) {
        lastError_ = EINVAL;
        return false;
    }
    int fd;
    do {
        fd = ::open(utf8Path, posix | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    // A read-only open of a directory succeeds on POSIX; the ports want a
    // byte stream, so it fails as a write open would.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        lastError_ = EISDIR;
        return false;
    }
    handle_ = fd;
    lastError_ = 0;
    return true;
}

int64_t File::read(void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    if (count > MaxChunk) count = MaxChunk;
    ssize_t n;
    do {
        n = ::read(handle_, buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    lastError_ = n < 0 ? errno : 0;
    return n;
}

int64_t File::write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    const char* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t want = count - done > MaxChunk ? MaxChunk : count - done;
        const ssize_t n = ::write(handle_, p + done, static_cast<size_t>(want));
        if (n < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            return done > 0 ? done : -1;
        }
        if (n == 0) {  // no progress: report what was written, never spin
            lastError_ = EIO;
            return done > 0 ? done : -1;
        }
        done += n;
    }
    lastError_ = 0;
    return done;
}

int64_t File::seek(int64_t offset, int whence)
{
    const int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    const off_t r = ::lseek(handle_, static_cast<off_t>(offset), w);
    lastError_ = r < 0 ? errno : 0;
    return r;
}

int64_t File::size()
{
    struct stat st;
    if (fstat(handle_, &st) != 0) {
        lastError_ = errno;
        return -1;
    }
    lastError_ = 0;
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

bool File::close()
{
    if (handle_ == -1) return false;
    const int fd = handle_;
    handle_ = -1;
    if (fd <= 2) {  // standard streams stay open underneath; see the header
        lastError_ = 0;
        return true;
    }
    // POSIX leaves the descriptor closed even when close reports EINTR, so
    // a retry could close someone else's descriptor: never retry.
    const int r = ::close(fd);
    lastError_ = r < 0 ? errno : 0;
    return r == 0;
}

bool File::isConsole()
{
    // Leaves lastError_ alone: start-up asks this between an open and the
    // caller's look at the open's error.
    return handle_ != -1 && isatty(handle_) == 1;
}

bool File::isProtectionError() const { return lastError_ == EACCES || lastError_ == EPERM || lastError_ == EROFS; }

bool File::isReadOnlyError() const { return lastError_ == EROFS; }

bool File::isMissingFileError() const { return lastError_ == ENOENT; }

const char* File::lastErrorText() const
{
    return lastError_ == 0 ? "" : strerror(lastError_);
}

}  // namespace scheme
