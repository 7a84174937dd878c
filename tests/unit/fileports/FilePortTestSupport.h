// Helpers of the file port tests: files in a scratch directory, and a
// port-error site to observe escapes.
#ifndef KELP_TESTS_FILEPORTS_SUPPORT_H
#define KELP_TESTS_FILEPORTS_SUPPORT_H

#include <string>

#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "io/FilePorts.h"
#include "platform/OsText.h"
#include "platform/TempDir.h"

namespace scheme::testing {

inline CodePointString path(const std::string& p) { return utf8ToCodePointString(p.c_str()); }

inline std::string patterned(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 31 + i / 256) & 0xff);
    return s;
}

inline const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Runs f under an armed port-error site: -1 when it returned normally, else
// the kind of the escape (the message is left in pendingIoError).
template <class F>
int escapeKind(F&& f)
{
    KELP_IO_ERROR_SITE(site) { return pendingIoError.kind; }
    f();
    return -1;
}

inline std::string pendingMessage()
{
    Object m = pendingIoError.message;
    return m.isString() ? std::string(osTextFrom(m.toString()->data())) : std::string();
}

inline std::string allOf(BinaryInputPort* port)
{
    uint8_t* data = nullptr;
    bool error = false;
    const int64_t n = port->readAll(&data, error);
    return n > 0 ? std::string(reinterpret_cast<char*>(data), n) : std::string();
}

inline int64_t positionOf(Port* port) { return port->position().toFixnum(); }

}  // namespace scheme::testing

#endif
