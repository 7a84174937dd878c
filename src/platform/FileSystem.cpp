/*
 * Converts a path to an OS name and makes one system call on it. A name that cannot be converted
 * sets EINVAL, so both kinds of failure reach the caller through errno.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/OsText.h"

namespace scheme {

bool fileModificationTime(const CodePointString& path, int64_t& seconds)
{
    const char* name = osTextFrom(path);
    if (!name) {
        errno = EINVAL;
        return false;
    }
    struct stat st;
    if (stat(name, &st) != 0) return false;
    seconds = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool removeFile(const CodePointString& path)
{
    const char* name = osTextFrom(path);
    if (!name) {
        errno = EINVAL;
        return false;
    }
    return unlink(name) == 0;
}

}  // namespace scheme
