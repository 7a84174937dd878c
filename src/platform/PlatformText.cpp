// The code-point faces of File and Socket.
#include <cerrno>

#include "core/CodePointString.h"
#include "platform/OsText.h"

#include "platform/File.h"
#include "platform/Socket.h"

namespace scheme {

// Zero is refused along with non-ASCII because it would end the C string early. An empty text
// passes the loop and is not refused.
char* encodeSocketName(const CodePointString& text)
{
    for (CodePoint c : text)
        if (c <= 0 || c >= 0x80) return nullptr;
    return text.asciiCString();
}

bool File::open(const CodePointString& path, int flags)
{
    // An open File is not reopened: the call fails, keeping the current handle and leaving
    // lastError_ unchanged.
    if (handle_ != -1) return false;
    const char* p = osTextFrom(path);
    if (!p) {
        // Set by hand because no system call ran to report the refused name.
        lastError_ = EINVAL;
        return false;
    }
    return open(p, flags);
}

CodePointString File::lastErrorMessage() const
{
    return systemErrorMessage(lastError_);
}

CodePointString Socket::lastErrorMessage() const
{
    return systemErrorMessage(lastError_);
}

CodePointString Socket::toString() const
{
    return CodePointString::fromCString(toStringText());
}

Socket* createClientSocket(const char* node, const char* service, int family, int socketType,
                           int flags, int protocol, bool& isErrorOccured, CodePointString& errorMessage)
{
    // The type of this variable selects the narrow overload; passing errorMessage on instead would
    // call this same function again without end.
    const char* text = nullptr;
    Socket* s = createClientSocket(node, service, family, socketType, flags, protocol, isErrorOccured, text);
    // errorMessage is written only on failure, so after a success it still holds whatever the
    // caller had in it.
    if (!s) errorMessage = CodePointString::fromCString(text ? text : "");
    return s;
}

Socket* createServerSocket(const char* service, int family, int socketType, int protocol,
                           bool& isErrorOccured, CodePointString& errorMessage, const char* node)
{
    const char* text = nullptr;
    Socket* s = createServerSocket(service, family, socketType, protocol, isErrorOccured, text, node);
    if (!s) errorMessage = CodePointString::fromCString(text ? text : "");
    return s;
}

}  // namespace scheme
