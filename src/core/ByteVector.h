// ByteVector: the payload of a bytevector, {data, length}, with its makers.
// The bytes are pointer-free collector memory (never scanned). Helpers over
// bytevectors (list conversion, copying, element access) live with the
// bytevector builtins, not here.
#ifndef SCHEME_CORE_BYTEVECTOR_H
#define SCHEME_CORE_BYTEVECTOR_H

#include <cstddef>
#include <cstdint>

#include "core/Object.h"

namespace scheme {

class ByteVector {
public:
    ByteVector(uint8_t* data, size_t length) : data_(data), length_(length) {}
    uint8_t* data() const { return data_; }
    size_t length() const { return length_; }
    uint8_t u8Ref(size_t i) const { return data_[i]; }
    void u8Set(size_t i, uint8_t v) { data_[i] = v; }

    uint8_t* data_;
    size_t length_;
};

// n bytes, contents not cleared.
Object makeByteVector(size_t n);
// n bytes, each the low byte of fill.
Object makeByteVectorFilled(size_t n, int64_t fill);
// Takes the payload over (it must be collector memory).
Object wrapByteVector(ByteVector* payload);

}  // namespace scheme

#endif  // SCHEME_CORE_BYTEVECTOR_H
