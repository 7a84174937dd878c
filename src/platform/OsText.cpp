/*
 * Converts text between the UTF-8 bytes of the OS and code-point strings. Incoming bytes are
 * decoded into a buffer sized by the byte count; outgoing text is measured, checked for zeros and
 * then encoded by encodeForOs, which both osTextFrom forms share. System error texts take the
 * incoming path too.
 */
#include "platform/OsText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Collector.h"
#include "platform/Utf8Text.h"

namespace scheme {

CodePointString utf8ToCodePointString(const char* bytes, size_t n)
{
    if (n == 0) return CodePointString();
    // One unit per byte is enough room, since a code point takes at least one byte; count then
    // gives the length really used.
    CodePoint* units = static_cast<CodePoint*>(allocateAtomic(n * sizeof(CodePoint)));
    size_t count = utf8Decode(reinterpret_cast<const unsigned char*>(bytes), n, units);
    return CodePointString(units, count);
}

CodePointString utf8ToCodePointString(const char* zeroTerminated)
{
    return utf8ToCodePointString(zeroTerminated, std::strlen(zeroTerminated));
}

static char* encodeForOs(const CodePoint* units, size_t n)
{
    // The first pass finds the exact size and refuses an embedded zero, which would cut the name
    // short for the OS. "aé" needs 1 + 2 bytes, plus the terminator.
    size_t bytes = 0;
    for (size_t i = 0; i < n; ++i) {
        if (units[i] == 0) return nullptr;
        bytes += utf8EncodedLength(units[i]);
    }
    unsigned char* out = static_cast<unsigned char*>(allocateAtomic(bytes + 1));
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) o += utf8Encode(units[i], out + o);
    out[o] = 0;
    return reinterpret_cast<char*>(out);
}

char* osTextFrom(const CodePointString& text) { return encodeForOs(text.data(), text.size()); }

char* osTextFrom(const CodePoint* zeroTerminated) { return encodeForOs(zeroTerminated, codePointLength(zeroTerminated)); }

// Ordinary heap memory, kept to the end: the arguments are decoded before
// the collector is initialised, and they hold no Objects.
CodePoint** commandLineArguments(int argc, char** argv)
{
    CodePoint** args = static_cast<CodePoint**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(CodePoint*)));
    if (!args) fatalOutOfMemory();
    for (int i = 0; i < argc; ++i) {
        size_t n = std::strlen(argv[i]);
        CodePoint* units = static_cast<CodePoint*>(std::malloc((n + 1) * sizeof(CodePoint)));
        if (!units) fatalOutOfMemory();
        // The terminator goes at the decoded count, not at n: "aé" has n = 3 but decodes to 2
        // units, so units[2] becomes 0.
        units[utf8Decode(reinterpret_cast<const unsigned char*>(argv[i]), n, units)] = 0;
        args[i] = units;
    }
    args[argc] = nullptr;
    return args;
}

CodePointString systemErrorMessage(int code)
{
    const char* text = std::strerror(code);
    return text ? utf8ToCodePointString(text) : CodePointString();
}

// Call this before anything else that may set errno.
CodePointString lastSystemErrorMessage() { return systemErrorMessage(errno); }

}  // namespace scheme
