/*
 * Builds heap objects around files and sockets. Each port maker creates a binary port over a path
 * or File and wraps it, the path ones in a textual port with a new UTF-8 transcoder; a Socket goes
 * straight into a heap cell.
 */
#include "io/FilePortMakers.h"

#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "io/FilePorts.h"
#include "io/PortMakers.h"
#include "io/Transcoder.h"
#include "platform/Socket.h"

namespace scheme {

Object makeUtf8FileInputPortFromCString(const char* path)
{
    return makeTranscodedTextualInputPort(new BufferedFileBinaryInputPort(path), makeUtf8Transcoder());
}

Object makeUtf8FileInputPort(const CodePoint* path)
{
    return makeTranscodedTextualInputPort(new BufferedFileBinaryInputPort(CodePointString(path)), makeUtf8Transcoder());
}

Object makeFileBinaryInputPort(File* file) { return wrapBinaryInputPort(new FileBinaryInputPort(file)); }

Object makeFileBinaryOutputPort(File* file) { return wrapBinaryOutputPort(new FileBinaryOutputPort(file)); }

Object wrapSocket(Socket* socket) { return makeHeapCell(HeapKind::Socket, socket); }

}  // namespace scheme
