// Private helpers shared by the file port implementations.
#ifndef SCHEME_IO_FILEPORTSUPPORT_H
#define SCHEME_IO_FILEPORTSUPPORT_H

#include <cstdint>
#include <string>

#include "core/CodePointString.h"
#include "core/Object.h"

namespace scheme {

class File;

// Escapes with the File's error text; kind 2 (read) or 3 (write).
[[noreturn]] void escapeWithFileError(int kind, File* file);

// The exact integer for a position.
Object positionObject(int64_t position);

// "name: error text" for the message about output lost at exit.
std::string exitFlushText(const CodePointString& name, File* file);

// "<prefix" name ">"
CodePointString portName(const char* prefix, const CodePointString& name);

// Collects everything the File delivers until a read returns 0, after
// `already` bytes taken from the port's own buffers (copied first). The
// block is pointer-free collector memory. Sets isErrorOccured on a failed
// read (keeping what came before).
int64_t readFileToEnd(File* file, const uint8_t* already, int64_t alreadyCount, int64_t sizeHint,
                      uint8_t** out, bool& isErrorOccured);

uint8_t* allocateBytes(int64_t n);

}  // namespace scheme

#endif  // SCHEME_IO_FILEPORTSUPPORT_H
