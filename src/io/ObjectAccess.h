// ObjectAccess: how the printer reads the payloads of other subsystems'
// heap kinds. One place to adapt when the owners' classes land.
//
// TEMPORARY: until the owners' headers exist these read the payload layouts
// the object model fixes ({name} for symbols, {length, elements} for
// vectors, {data, length} for bytevectors, a double for flonums, a
// CodePointString for strings).
#ifndef SCHEME_IO_OBJECTACCESS_H
#define SCHEME_IO_OBJECTACCESS_H

#include "core/Object.h"
#include "io/IoText.h"

namespace scheme {
namespace io {

struct VectorLayout {
    uint32_t length;
    Object* elements;
};
struct ByteVectorLayout {
    uint8_t* data;
    uint32_t length;
};

inline const CodePoint* symbolName(Object sym) { return *static_cast<const CodePoint* const*>(sym.heapPayload()); }
inline const CodePointString& stringText(Object str) { return *static_cast<const CodePointString*>(str.heapPayload()); }
inline uint32_t vectorLength(Object v) { return static_cast<const VectorLayout*>(v.heapPayload())->length; }
inline Object vectorRef(Object v, uint32_t i) { return static_cast<const VectorLayout*>(v.heapPayload())->elements[i]; }
inline uint32_t byteVectorLength(Object bv) { return static_cast<const ByteVectorLayout*>(bv.heapPayload())->length; }
inline const uint8_t* byteVectorData(Object bv) { return static_cast<const ByteVectorLayout*>(bv.heapPayload())->data; }
inline double flonumValue(Object f) { return *static_cast<const double*>(f.heapPayload()); }

}  // namespace io
}  // namespace scheme

#endif  // SCHEME_IO_OBJECTACCESS_H
