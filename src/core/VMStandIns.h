// TEMPORARY stand-ins for payload layouts and makers owned by other modules
// that have not landed yet. Each goes away when the owner's header lands;
// the VM code reaches them only through the functions below, so the switch
// touches this file alone.
#ifndef SCHEME_CORE_VMSTANDINS_H
#define SCHEME_CORE_VMSTANDINS_H

#include <gc/gc.h>

#include "core/Builtin.h"
#include "core/Object.h"

namespace scheme::standin {

struct VectorLayout {
    int32_t length;
    Object* elements;
};
struct SubrLayout {
    BuiltinFunction function;
    Object stub[2];
};
struct ValueCellLayout {  // GlobalCell and Box: {value}
    Object value;
};

inline Object makeCell(HeapKind kind, void* payload)
{
    auto* cell = static_cast<HeapCell*>(GC_malloc(sizeof(HeapCell)));
    cell->header = headerOf(kind);
    cell->payload = payload;
    return Object::fromPointer(cell);
}
inline Object makeValueCell(HeapKind kind, Object value)
{
    auto* p = static_cast<ValueCellLayout*>(GC_malloc(sizeof(ValueCellLayout)));
    p->value = value;
    return makeCell(kind, p);
}
inline VectorLayout* vectorOf(Object v) { return static_cast<VectorLayout*>(v.heapPayload()); }
inline SubrLayout* subrOf(Object v) { return static_cast<SubrLayout*>(v.heapPayload()); }
inline ValueCellLayout* valueCellOf(Object v) { return static_cast<ValueCellLayout*>(v.heapPayload()); }

inline Object makeVectorCell(int n, Object fill)
{
    auto* p = static_cast<VectorLayout*>(GC_malloc(sizeof(VectorLayout)));
    p->length = n;
    p->elements = static_cast<Object*>(GC_malloc(sizeof(Object) * (n > 0 ? n : 1)));
    for (int i = 0; i < n; i++) p->elements[i] = fill;
    return makeCell(HeapKind::Vector, p);
}
inline Object cons(Object a, Object d)
{
    auto* p = static_cast<Pair*>(GC_malloc(sizeof(Pair)));
    p->car = a;
    p->cdr = d;
    p->sourceInfo = FalseValue;
    return Object::fromPointer(p);
}

}  // namespace scheme::standin

#endif  // SCHEME_CORE_VMSTANDINS_H
