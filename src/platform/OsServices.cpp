// POSIX implementation of OsServices.
#include "platform/OsServices.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gc/gc.h>
#include <unistd.h>

extern char** environ;

namespace scheme {

namespace {

char* collectorCopy(const char* text, size_t n)
{
    char* p = static_cast<char*>(GC_malloc_atomic(n + 1));
    memcpy(p, text, n);
    p[n] = '\0';
    return p;
}

}  // namespace

char* osCurrentDirectory()
{
    // getcwd(nullptr, 0) has no length limit; its malloc'd result is
    // copied so callers never have to free.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return nullptr;
    char* copy = collectorCopy(cwd, strlen(cwd));
    free(cwd);
    return copy;
}

bool osSetCurrentDirectory(const char* path)
{
    return chdir(path) == 0;
}

bool osAccess(const char* path, int mode)
{
    int posix = F_OK;
    if (mode & OsAccessRead) posix |= R_OK;
    if (mode & OsAccessWrite) posix |= W_OK;
    return access(path, posix) == 0;
}

const char* osGetEnvironment(const char* name)
{
    return getenv(name);
}

void osForEachEnvironmentEntry(EnvironmentVisitor visit, void* context)
{
    for (char** e = environ; e && *e; e++) {
        const char* entry = *e;
        const char* eq = entry[0] ? strchr(entry + 1, '=') : nullptr;
        if (!eq) break;
        visit(entry, static_cast<size_t>(eq - entry), eq + 1, context);
    }
}

bool osReadDirectory(const char* path, DirectoryVisitor visit, void* context)
{
    DIR* dir = opendir(path);
    if (!dir) return false;
    int error = 0;
    for (;;) {
        errno = 0;
        struct dirent* d = readdir(dir);
        if (!d) {
            error = errno;  // 0 at the end of the listing
            break;
        }
        visit(d->d_name, context);
    }
    closedir(dir);
    // A listing cut short by a failure is a failure, not a shorter listing.
    errno = error;
    return error == 0;
}

char* osExecutableDirectory()
{
    // readlink does not say how long the target is: grow until it fits.
    for (size_t room = 256; room <= (size_t(1) << 20); room *= 2) {
        char* buf = static_cast<char*>(GC_malloc_atomic(room));
        const ssize_t n = readlink("/proc/self/exe", buf, room);
        if (n < 0) return nullptr;
        if (static_cast<size_t>(n) < room) {
            buf[n] = '\0';
            char* slash = strrchr(buf, '/');
            if (!slash) return nullptr;
            slash[1] = '\0';
            return buf;
        }
    }
    return nullptr;
}

}  // namespace scheme
