// OsServices: the process's view of its surroundings, over narrow UTF-8
// text: current directory, access tests, environment, directory listings
// and the executable's own directory.
//
// No fixed length limits anywhere (long directories, long environment
// values). Results that outlive the call are in pointer-free collector
// memory; nothing here raises or keeps an error: failure is a null or
// false result, and the builtins decide what to raise. The code-point
// forms used by the builtins are in OsText.h.
#ifndef SCHEME_PLATFORM_OSSERVICES_H
#define SCHEME_PLATFORM_OSSERVICES_H

#include <cstddef>

#include "core/Object.h"

namespace scheme {

class CodePointString;

// getcwd of any length, or null.
char* osCurrentDirectory();
bool osSetCurrentDirectory(const char* path);

enum OsAccessMode : int { OsAccessExists = 0, OsAccessWrite = 2, OsAccessRead = 4 };
bool osAccess(const char* path, int mode);

// The value of a variable, "" for one set to the empty text, null when
// unset. The text belongs to the environment: copy it before the next
// change of the environment.
const char* osGetEnvironment(const char* name);

// Calls visit(name, nameLength, value, context) for every environment entry
// in environ order. An entry whose name begins with '=' keeps it (the split
// is at the first '=' after the first byte); an entry with no '=' ends the
// walk.
using EnvironmentVisitor = void (*)(const char* name, size_t nameLength, const char* value, void* context);
void osForEachEnvironmentEntry(EnvironmentVisitor visit, void* context);

// Calls visit(entryName, context) for every entry of the directory, "." and
// ".." included, in readdir order. The path is used as it is (no pattern
// expansion). False (errno set) when the directory cannot be opened or a
// read of it fails.
using DirectoryVisitor = void (*)(const char* entryName, void* context);
bool osReadDirectory(const char* path, DirectoryVisitor visit, void* context);

// The directory holding the running executable, ending with '/', from
// /proc/self/exe; null on failure.
char* osExecutableDirectory();

// --- The same services in the system's own types (OsServicesText.cpp) ---
// Names are encoded with osTextFrom; one holding U+0000 makes the service
// fail (false, null, FalseValue).

bool setCurrentDirectory(const CodePointString& path);
// A new String, or FalseValue.
Object getCurrentDirectory();
bool fileExists(const CodePointString& path);
bool isFileReadable(const CodePointString& path);
bool isFileWritable(const CodePointString& path);
// A new zero-terminated CodePoint array holding the value (empty for a
// variable set to the empty text), or null when unset.
CodePoint* getEnvironmentVariable(const CodePointString& name);
// (name . value) pairs of new Strings, the last entry of the environment
// first.
Object environmentAlist();
// New Strings naming every entry, "." and ".." included, in the reverse of
// the listing order; FalseValue when the directory cannot be opened or read
// to its end, with the errno of the failure in *errorCode when given.
Object readDirectory(const CodePointString& path, int* errorCode = nullptr);
// The executable's directory ending with '/'; on failure the empty string
// with isErrorOccured set (it is never cleared).
CodePointString executableDirectory(bool& isErrorOccured);

}  // namespace scheme

#endif  // SCHEME_PLATFORM_OSSERVICES_H
