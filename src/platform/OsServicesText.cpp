// The OS services in the system's own types, over the narrow layer of
// OsServices.cpp.
#include <cerrno>

#include <gc/gc.h>

#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "platform/OsServices.h"
#include "platform/OsText.h"

namespace scheme {

namespace {

// The three access tests below share this. A name that osTextFrom refuses answers false without
// reaching the system, so it looks the same as a missing file.
bool accessible(const CodePointString& path, int mode)
{
    const char* p = osTextFrom(path);
    return p && osAccess(p, mode);
}

}  // namespace

bool setCurrentDirectory(const CodePointString& path)
{
    const char* p = osTextFrom(path);
    return p && osSetCurrentDirectory(p);
}

Object getCurrentDirectory()
{
    const char* d = osCurrentDirectory();
    return d ? makeStringFromCString(d) : FalseValue;
}

bool fileExists(const CodePointString& path) { return accessible(path, OsAccessExists); }
bool isFileReadable(const CodePointString& path) { return accessible(path, OsAccessRead); }
bool isFileWritable(const CodePointString& path) { return accessible(path, OsAccessWrite); }

CodePoint* getEnvironmentVariable(const CodePointString& name)
{
    const char* n = osTextFrom(name);
    // A name that cannot be encoded takes the same null path as an unset variable, so callers
    // cannot tell the two apart.
    const char* value = n ? osGetEnvironment(n) : nullptr;
    if (!value) return nullptr;
    return CodePointString::fromCString(value).nulTerminatedCopy();
}

Object environmentAlist()
{
    Object result = EmptyList;
    osForEachEnvironmentEntry(
        [](const char* name, size_t nameLength, const char* value, void* context) {
            Object* list = static_cast<Object*>(context);
            // The name is not zero-terminated: it points into the whole entry, so for "PATH=/bin"
            // only nameLength, 4, keeps "=/bin" out of it.
            Object n = makeStringFromCodePointString(CodePointString::fromCharBuffer(name, nameLength));
            Object v = makeStringFromCString(value);
            *list = cons(cons(n, v), *list);
        },
        &result);
    // Each entry was put in front of the list, so an environment of A=1, B=2 gives ((B . 2) (A .
    // 1)).
    return result;
}

Object readDirectory(const CodePointString& path, int* errorCode)
{
    const char* p = osTextFrom(path);
    if (!p) {
        // No system call has run here, so errno says nothing about this refusal and the code is
        // supplied by hand.
        if (errorCode) *errorCode = EINVAL;
        return FalseValue;
    }
    Object result = EmptyList;
    const bool ok = osReadDirectory(
        p,
        [](const char* entry, void* context) {
            Object* list = static_cast<Object*>(context);
            *list = cons(makeStringFromCString(entry), *list);
        },
        &result);
    // errno has to be read before anything else can change it; osReadDirectory puts the failure
    // back there after closedir. On success *errorCode is left as it was.
    if (!ok && errorCode) *errorCode = errno;
    // Entries gathered before a failed read are dropped, so a caller never sees a partial list.
    return ok ? result : FalseValue;
}

CodePointString executableDirectory(bool& isErrorOccured)
{
    const char* d = osExecutableDirectory();
    if (!d) {
        isErrorOccured = true;
        return CodePointString();
    }
    return CodePointString::fromCString(d);
}

}  // namespace scheme
