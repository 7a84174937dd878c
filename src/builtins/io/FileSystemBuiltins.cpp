// stat-mtime, delete-file and readdir. Each acts on the file of exactly the
// given name (UTF-8, never narrowed), and refuses a name holding U+0000.
#include <cerrno>
#include <cstring>

#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Number.h"
#include "platform/FileSystem.h"
#include "platform/OsServices.h"

namespace scheme {

namespace {

// The i/o condition for a failed file-system call on path: a missing file
// or directory, one the process may not reach, or any other failure, with
// the system's text after the path among the irritants.
Object raiseFileSystemFailure(VM* vm, const char* who, const char* message, Object path, int error)
{
    const Object whoText = makeStringFromCString(who);
    const Object text = makeStringFromCString(message);
    const Object irritants = makeList2(path, makeStringFromCString(std::strerror(error)));
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return raiseIoFileDoesNotExist(vm, path, whoText, text, irritants);
    case EACCES:
    case EPERM:
        return raiseIoFileProtection(vm, path, whoText, text, irritants);
    default:
        return raiseIoFilename(vm, path, whoText, text, irritants);
    }
}

}  // namespace

Object statMtimeEx(VM* vm, int argc, Object* argv)
{
    const char* who = "stat-mtime";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    int64_t seconds = 0;
    if (!fileModificationTime(argv[0].toString()->data(), seconds)) {
        return raiseFileSystemFailure(vm, who, "failed", argv[0], errno);
    }
    return makeIntegerFromInt64(seconds);
}

Object deleteFileEx(VM* vm, int argc, Object* argv)
{
    const char* who = "delete-file";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    if (!removeFile(argv[0].toString()->data())) {
        return raiseIoFilename(vm, argv[0], makeStringFromCString(who), makeStringFromCString("can't delete file"),
                               makeList1(argv[0]));
    }
    return UnspecifiedValue;
}

Object readdirEx(VM* vm, int argc, Object* argv)
{
    const char* who = "readdir";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    int error = 0;
    const Object entries = readDirectory(argv[0].toString()->data(), &error);
    if (entries == FalseValue) return raiseFileSystemFailure(vm, who, "could't open dir", argv[0], error);
    return entries;
}

}  // namespace scheme
