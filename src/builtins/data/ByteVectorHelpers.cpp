/*
 * Converts octet lists to bytevectors in two passes, validating and counting before anything is
 * allocated, and converts bytevectors back by walking the bytes from the end so that consing
 * leaves them in order.
 */
#include "builtins/data/ByteVectorHelpers.h"

#include "core/ByteVector.h"
#include "core/Lists.h"

namespace scheme {

Object u8ListToByteVector(Object list)
{
    size_t n = 0;
    for (Object p = list; p.isPair(); p = p.cdr(), ++n)
        if (!p.car().isOctet()) return EmptyList;
    // makeByteVector leaves the bytes uncleared; every one is written below.
    Object bv = makeByteVector(n);
    uint8_t* data = bv.toByteVector()->data();
    size_t i = 0;
    for (Object p = list; p.isPair(); p = p.cdr())
        data[i++] = static_cast<uint8_t>(p.car().toFixnum());
    return bv;
}

Object byteVectorToU8List(Object bytevector)
{
    const ByteVector* bv = bytevector.toByteVector();
    Object list = EmptyList;
    for (size_t i = bv->length(); i > 0; --i)
        list = cons(Object::makeFixnum(bv->data()[i - 1]), list);
    return list;
}

}  // namespace scheme
