#include "io/FilePortSupport.h"

#include <cstring>

#include <gc/gc.h>

#include "core/HeapObjects.h"
#include "io/FilePorts.h"
#include "io/IoText.h"
#include "numeric/Number.h"
#include "core/Raise.h"
#include "platform/File.h"
#include "platform/OsText.h"

namespace scheme {

File* makeFile()
{
    return new (GC_malloc_atomic(sizeof(File))) File();
}

void escapeWithFileError(int kind, File* file)
{
    // The message is made in a scope of its own: the long jump must not
    // skip the destructor of a live string.
    Object message = FalseValue;
    {
        message = makeStringFromCodePointString(file->lastErrorMessage());
    }
    escapeWithIoError(kind, message, EmptyList);
}

Object positionObject(int64_t position)
{
    return makeIntegerFromInt64(position);
}

std::string exitFlushText(const CodePointString& name, File* file)
{
    const char* path = osTextFrom(name);
    std::string text = path ? path : "";
    text += ": ";
    text += file->lastErrorText();
    return text;
}

CodePointString portName(const char* prefix, const CodePointString& name)
{
    CodePointString s = ioTextFromAscii(prefix);
    s.append(name);
    s.push_back('>');
    return s;
}

uint8_t* allocateBytes(int64_t n)
{
    return static_cast<uint8_t*>(GC_malloc_atomic(static_cast<size_t>(n > 0 ? n : 1)));
}

int64_t readFileToEnd(File* file, const uint8_t* already, int64_t alreadyCount, int64_t sizeHint,
                      uint8_t** out, bool& isErrorOccured)
{
    // The size is only a hint for the first allocation: the loop ends when
    // a read returns 0, whatever the File claimed.
    int64_t capacity = alreadyCount + (sizeHint > 0 ? sizeHint + 1 : FilePortBufferSize);
    uint8_t* data = allocateBytes(capacity);
    if (alreadyCount > 0) memcpy(data, already, static_cast<size_t>(alreadyCount));
    int64_t count = alreadyCount;
    for (;;) {
        if (count == capacity) {
            capacity *= 2;
            uint8_t* bigger = allocateBytes(capacity);
            memcpy(bigger, data, static_cast<size_t>(count));
            data = bigger;
        }
        const int64_t n = file->read(data + count, capacity - count);
        if (n < 0) {
            isErrorOccured = true;
            break;
        }
        if (n == 0) break;
        count += n;
    }
    *out = data;
    return count;
}

}  // namespace scheme
