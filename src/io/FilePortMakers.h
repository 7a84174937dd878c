// Makers of the file-port and socket heap objects used outside the port
// builtins: the file loader's UTF-8 input port, unbuffered ports over an
// already open File, and the Socket cell. Arguments are not checked.
#ifndef SCHEME_IO_FILEPORTMAKERS_H
#define SCHEME_IO_FILEPORTMAKERS_H

#include "core/Object.h"

namespace scheme {

class File;

// Kind 43: a BufferedFileBinaryInputPort on the path read through a new
// UTF-8 transcoder. A path that cannot be opened still gives a port (the
// caller asks the binary port's hasInvalidHandle, or reads end of file).
Object makeUtf8FileInputPortFromCString(const char* path);
Object makeUtf8FileInputPort(const CodePoint* path);
// Kind 59 / 63: unbuffered ports over an open File.
Object makeFileBinaryInputPort(File* file);
Object makeFileBinaryOutputPort(File* file);
// Kind 147: takes the Socket over.
Object wrapSocket(Socket* socket);

}  // namespace scheme

#endif  // SCHEME_IO_FILEPORTMAKERS_H
