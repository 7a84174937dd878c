// File: the one handle through which the file ports reach the OS.
//
// A File is a POSIX descriptor (-1 when not open) with the errno of the last
// call it made. Every operation reports failure by its result (false or -1),
// never by raising or escaping; the errno is captured right after the
// failing call, before anything else can touch it, so callers may ask
// lastErrorMessage() at any later point.
//
// Invariants:
// - read and write retry on EINTR; write loops over short writes, so it
//   answers fewer bytes than asked only when a later chunk failed (the
//   error is then in lastError): a port never counts bytes twice or loses
//   its place, and a short answer is always a failure to report.
// - SIGXFSZ is ignored by the process: a write beyond the file-size limit
//   fails with EFBIG like any other write.
// - Descriptors 0, 1 and 2 are never closed: closing the File of a standard
//   stream only marks it closed, so the next file the process opens can never
//   become standard output or error.
// - Only five open-flag combinations are accepted (see OpenFlag); any other
//   fails without touching the file system.
// - Opening a directory fails (EISDIR), as for any open that cannot give a
//   readable or writable byte stream.
//
// Paths are narrow UTF-8 text here; the code-point forms of the callers are
// converted by OsText (refusing U+0000) before they reach this layer.
#ifndef SCHEME_PLATFORM_FILE_H
#define SCHEME_PLATFORM_FILE_H

#include <cstdint>

namespace scheme {

class CodePointString;

// Flag bits of File::open. Accepted combinations and their POSIX forms:
//    1 read                           O_RDONLY (must exist)
//   18 write|create                   O_WRONLY|O_CREAT        (never truncated)
//   19 read|write|create              O_RDWR|O_CREAT          (never truncated)
//   50 write|create|truncate          O_RDWR|O_CREAT|O_TRUNC
//   51 read|write|create|truncate     O_RDWR|O_CREAT|O_TRUNC
// All with O_CLOEXEC and mode 0666 (before the umask).
enum OpenFlag : int {
    OpenRead = 1,
    OpenWrite = 2,
    OpenCreate = 16,
    OpenTruncate = 32,
    // Modifiers of a creating open: fail when the file exists (an atomic
    // "must not exist"), or never create (open an existing file only).
    OpenExclusive = 64,
    OpenExisting = 128,
};

class File {
public:
    constexpr File() : handle_(-1), lastError_(0) {}
    constexpr explicit File(int descriptor) : handle_(descriptor), lastError_(0) {}
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Fails at once (changing nothing, not even the error) when already open.
    bool open(const char* utf8Path, int flags);
    // The path converted with osTextFrom; a path holding U+0000 fails
    // with EINVAL.
    bool open(const CodePointString& path, int flags);

    // Bytes read, 0 at end of file, -1 on failure. A count of 0 makes no call.
    int64_t read(void* buffer, int64_t count);
    // Bytes written: all of them, or fewer when a later chunk failed (the
    // error in lastError); -1 when nothing could be written. A count of 0
    // makes no call and answers 0.
    int64_t write(const void* buffer, int64_t count);
    // whence 1 from the current position, 2 from the end, anything else from
    // the start. The new absolute position, or -1.
    int64_t seek(int64_t offset, int whence);
    // The size of a regular file; -1 for anything else (pipes, terminals and
    // /proc files report no size worth trusting) or on failure.
    int64_t size();
    // False when not open. The handle becomes -1 whether or not the close
    // itself succeeded.
    bool close();

    bool isOpen() const { return handle_ != -1; }
    // A terminal (isatty).
    bool isConsole();
    int handle() const { return handle_; }
    int lastError() const { return lastError_; }
    // strerror of lastError; "" when there was none.
    const char* lastErrorText() const;
    CodePointString lastErrorMessage() const;
    // What the last failed open ran into, for the condition the open
    // builtins raise: access refused (a read-only file system included),
    // a read-only file system, a missing file or directory.
    bool isProtectionError() const;
    bool isReadOnlyError() const;
    bool isMissingFileError() const;
    // No redirection of the standard files: always false.
    bool dup(File& target) { return false; }

private:
    int handle_;
    int lastError_;
};

// The process's standard streams. Constant-initialised, so they exist
// before any static constructor can use them; they are never destroyed in
// a way that closes descriptors 0-2.
extern File standardInputFile;
extern File standardOutputFile;
extern File standardErrorFile;

}  // namespace scheme

#endif  // SCHEME_PLATFORM_FILE_H
