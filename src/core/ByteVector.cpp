/*
 * Builds each bytevector as a heap cell over a payload pointing to separate bytes.
 */
#include "core/ByteVector.h"

#include <cstring>

#include "core/Collector.h"

namespace scheme {

Object makeByteVector(size_t n)
{
    // Length zero still gets a real one-byte block.
    uint8_t* bytes = static_cast<uint8_t*>(allocateAtomic(n ? n : 1));
    return wrapByteVector(gcNew<ByteVector>(bytes, n));
}

Object makeByteVectorFilled(size_t n, int64_t fill)
{
    Object bv = makeByteVector(n);
    // A fill of -1 stores 255.
    if (n) std::memset(bv.toByteVector()->data(), static_cast<int>(fill & 0xFF), n);
    return bv;
}

Object wrapByteVector(ByteVector* payload)
{
    return makeHeapCell(HeapKind::ByteVector, payload);
}

}  // namespace scheme
