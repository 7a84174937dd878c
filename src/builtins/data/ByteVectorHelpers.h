// ByteVectorHelpers: conversions between bytevectors and lists shared by the
// bytevector builtins and the datum reader (#vu8(...) literals).
//
// The payload class and the makers are core's (core/ByteVector.h); these
// helpers only walk lists. Neither helper raises: the callers turn a failure
// marker into their own error.
#ifndef SCHEME_BUILTINS_DATA_BYTEVECTORHELPERS_H
#define SCHEME_BUILTINS_DATA_BYTEVECTORHELPERS_H

#include "core/Object.h"

namespace scheme {

// A new bytevector holding the elements of a proper list of fixnums 0..255,
// in order; EmptyList (the failure marker) when any element is not such a
// fixnum. The caller guarantees a proper list.
Object u8ListToByteVector(Object list);

// A fresh list of the bytes as fixnums 0..255, in order.
Object byteVectorToU8List(Object bytevector);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_DATA_BYTEVECTORHELPERS_H
