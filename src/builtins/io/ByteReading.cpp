/*
 * Gathers bytes from ports that may deliver less than was asked, and turns the outcome into a
 * Scheme value or a raised condition. readByteBlock fills a growing block through readFully, which
 * repeats single port reads; the count and the failed flag travel back separately, so bytes read
 * before an error survive. A caller tests failed first, then passes the result to raiseReadFailure
 * or bytesOrEof.
 */
#include "builtins/io/ByteReading.h"

#include <algorithm>
#include <cstring>

#include <gc/gc.h>

#include "core/ByteVector.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "io/Port.h"
#include "numeric/Number.h"

namespace scheme {

namespace {

// The first block of a large read; doubled as the bytes come.
constexpr int64_t FirstBlock = int64_t(1) << 16;

// A request of zero or less still allocates one byte. The result is never null, because running
// out of memory ends in fatalOutOfMemory.
uint8_t* allocateBlock(int64_t n)
{
    // Large blocks are pointer-free and always referenced from their start,
    // so the collector need not keep their interior pages off its black list.
    void* p = n >= FirstBlock ? GC_MALLOC_ATOMIC_IGNORE_OFF_PAGE(static_cast<size_t>(n))
                              : GC_MALLOC_ATOMIC(static_cast<size_t>(n > 0 ? n : 1));
    if (!p) fatalOutOfMemory();
    return static_cast<uint8_t*>(p);
}

}  // namespace

// For count 10 and a port that delivers 4, 4 and 2 bytes, the requests are for 10, 6 and 2.
int64_t readFully(BinaryInputPort* port, uint8_t* dst, int64_t count, bool& failed)
{
    int64_t have = 0;
    while (have < count) {
        const int64_t n = port->readBytes(dst + have, count - have, failed);
        // Added before failed is looked at, so bytes delivered together with a failure are
        // counted.
        if (n > 0) have += n;
        // A read of zero bytes has to end the loop too, or a port at its end would be asked
        // forever.
        if (failed || n <= 0) break;
    }
    return have;
}

// With count 200000 the capacity goes 65536, 131072, 200000, and each step is taken only after the
// previous block has filled completely.
ByteBlock readByteBlock(BinaryInputPort* port, int64_t count, bool& failed)
{
    ByteBlock block;
    // Leaves data null and count 0, which bytesOrEof would turn into EofObject.
    if (count <= 0) return block;
    int64_t capacity = std::min(count, FirstBlock);
    block.data = allocateBlock(capacity);
    for (;;) {
        const int64_t n = readFully(port, block.data + block.count, capacity - block.count, failed);
        block.count += n;
        // A block that is not full means the input ended; a capacity equal to count means the
        // request is met.
        if (failed || block.count < capacity || capacity == count) break;
        const int64_t bigger = std::min(count, capacity * 2);
        uint8_t* grown = allocateBlock(bigger);
        std::memcpy(grown, block.data, static_cast<size_t>(block.count));
        GC_FREE(block.data);  // nothing else has seen the old block
        block.data = grown;
        capacity = bigger;
    }
    return block;
}

// count must not be negative, since the cast to size_t would make it a huge length.
Object bytesOrEof(uint8_t* data, int64_t count)
{
    if (count == 0) return EofObject;
    return wrapByteVector(gcNew<ByteVector>(data, static_cast<size_t>(count)));
}

Object raiseReadFailure(VM* vm, const char* who, Object portObject, BinaryPort* port, const uint8_t* bytes,
                        int64_t count)
{
    const CodePointString text = port->lastErrorMessage();
    // The irritants need a message beside them, so a port without error text gets a generic one.
    const Object message = text.empty() ? makeStringFromCString("read error") : makeStringFromCodePointString(text);
    Object irritants = EmptyList;
    if (count > 0 && bytes != nullptr) {
        const Object bv = makeByteVector(static_cast<size_t>(count));
        std::memcpy(bv.toByteVector()->data(), bytes, static_cast<size_t>(count));
        irritants = makeList1(bv);
    } else if (count > 0) {
        irritants = makeList1(makeIntegerFromInt64(count));
    }
    return raisePendingIoError(vm, IoErrorRead, portObject, makeStringFromCString(who), message, irritants);
}

}  // namespace scheme
