// stat-mtime, delete-file and readdir. Each acts on the file of exactly the
// given name (UTF-8, never narrowed), and refuses a name holding U+0000.
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Number.h"
#include "platform/FileSystem.h"
#include "platform/OsServices.h"

namespace scheme {

Object statMtimeEx(VM* vm, int argc, Object* argv)
{
    const char* who = "stat-mtime";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    int64_t seconds = 0;
    if (!fileModificationTime(argv[0].toString()->data(), seconds)) {
        return raiseAssertionViolation(vm, who, "failed", makeList1(argv[0]));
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
    const Object entries = readDirectory(argv[0].toString()->data());
    if (entries == FalseValue) return raiseAssertionViolation(vm, who, "could't open dir", makeList1(argv[0]));
    return entries;
}

}  // namespace scheme
