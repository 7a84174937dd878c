// Bulk reads of the binary input builtins: reading to a count or to the end
// of input over ports that may deliver fewer bytes per call (pipes,
// sockets, terminals, custom ports), and the condition of a failed read.
#ifndef SCHEME_BUILTINS_IO_BYTEREADING_H
#define SCHEME_BUILTINS_IO_BYTEREADING_H

#include <cstdint>

#include "core/Object.h"

namespace scheme {

class VM;
class BinaryPort;
class BinaryInputPort;

struct ByteBlock {
    uint8_t* data = nullptr;  // pointer-free collector memory
    int64_t count = 0;
};

// Reads into dst until count bytes are there, the port is at its end, or a
// read fails (failed set; the bytes before it stay in dst). The count read.
int64_t readFully(BinaryInputPort* port, uint8_t* dst, int64_t count, bool& failed);
// The same into a new block that grows geometrically with the bytes that
// actually come, so a large count costs nothing ahead of the data.
ByteBlock readByteBlock(BinaryInputPort* port, int64_t count, bool& failed);

// EofObject for no bytes, else a new bytevector over the block.
Object bytesOrEof(uint8_t* data, int64_t count);

// Raises &i/o-read for a failed read with the port's error text. The bytes
// read before the failure go with the condition as its irritant: a new
// bytevector of them (bytes non-null), or their count (bytes null, the
// bytes being in the caller's bytevector).
Object raiseReadFailure(VM* vm, const char* who, Object portObject, BinaryPort* port, const uint8_t* bytes,
                        int64_t count);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_IO_BYTEREADING_H
