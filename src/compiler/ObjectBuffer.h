// ObjectBuffer: a growable array of Objects in scanned collector memory,
// trivially destructible (unlike a std::vector), for the code that a port
// error may long-jump out of: the fasl reader and writer.
#ifndef SCHEME_COMPILER_OBJECTBUFFER_H
#define SCHEME_COMPILER_OBJECTBUFFER_H

#include <cstddef>
#include <cstring>

#include "core/Collector.h"
#include "core/Object.h"

namespace scheme {

class ObjectBuffer {
public:
    ObjectBuffer() : data_(nullptr), size_(0), capacity_(0) {}

    size_t size() const { return size_; }
    Object* data() const { return data_; }
    Object operator[](size_t i) const { return data_[i]; }
    void push(Object x)
    {
        if (size_ == capacity_) {
            const size_t grown = capacity_ ? capacity_ * 2 : 16;
            Object* fresh = allocateObjectArray(grown);
            if (size_) std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(Object));
            data_ = fresh;
            capacity_ = grown;
        }
        data_[size_++] = x;
    }

private:
    Object* data_;
    size_t size_;
    size_t capacity_;
};

}  // namespace scheme

#endif  // SCHEME_COMPILER_OBJECTBUFFER_H
