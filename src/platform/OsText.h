// OsText: text crossing the OS boundary as the system's code-point strings.
//
// The OS speaks UTF-8 bytes. Incoming text decodes losslessly (bytes that
// are not valid UTF-8 become U+DC00 + byte, see Utf8Text.h), outgoing text
// encodes back to exactly those bytes, so every file name round-trips. A
// name that holds U+0000 cannot reach the OS: osTextFrom refuses it.
//
// commandLineArguments takes the arguments and their count from main's own
// argv; it is called before the runtime is initialised, so it must not
// need anything but the collector's allocation (which initialises itself).
#ifndef SCHEME_PLATFORM_OSTEXT_H
#define SCHEME_PLATFORM_OSTEXT_H

#include <cstddef>

#include "core/CodePointString.h"

namespace scheme {

// The bytes as code points; U+0000 bytes are kept.
CodePointString utf8ToCodePointString(const char* bytes, size_t n);
CodePointString utf8ToCodePointString(const char* zeroTerminated);

// A zero-terminated UTF-8 copy in pointer-free collector memory, or null
// when the text holds U+0000.
char* osTextFrom(const CodePointString& text);
char* osTextFrom(const CodePoint* zeroTerminated);

// argv decoded: argc zero-terminated code-point strings, then a null entry.
CodePoint** commandLineArguments(int argc, char** argv);

// The system's text for an errno value (empty when it has none).
CodePointString systemErrorMessage(int code);
// systemErrorMessage of the current errno.
CodePointString lastSystemErrorMessage();

}  // namespace scheme

#endif  // SCHEME_PLATFORM_OSTEXT_H
