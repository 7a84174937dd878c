#include "core/HeapObjects.h"

#include <cstring>

#include "core/Collector.h"
#include "core/Lists.h"

namespace scheme {

Object makeStringFromCString(const char* text)
{
    return makeHeapCell(HeapKind::String, gcNew<String>(CodePointString::fromCString(text)));
}

Object makeStringFromCodePoints(const CodePoint* zeroTerminated)
{
    return makeHeapCell(HeapKind::String, gcNew<String>(CodePointString(zeroTerminated)));
}

Object makeStringFromCodePointString(const CodePointString& s)
{
    return makeHeapCell(HeapKind::String, gcNew<String>(s));
}

Object makeStringFilled(size_t n, CodePoint c)
{
    return makeHeapCell(HeapKind::String, gcNew<String>(CodePointString(n, c)));
}

Object makeSymbol(const CodePoint* name) { return makeSymbol(name, codePointLength(name)); }

Object makeSymbol(const CodePoint* name, size_t length)
{
    return makeHeapCell(HeapKind::Symbol, gcNew<Symbol>(name, length));
}

Object makeSubr(BuiltinFunction f)
{
    return makeHeapCell(HeapKind::Subr, gcNew<Subr>(f));
}

Object makeBox(Object value)
{
    return makeInlineObject<Box>(HeapKind::Box, false, value);
}

Object makeGlobalCell(Object value)
{
    return makeInlineObject<GlobalCell>(HeapKind::GlobalCell, false, value);
}

Object makeVector(size_t n, Object fill)
{
    Object* elements = allocateObjectArray(n);
    for (size_t i = 0; i < n; ++i) elements[i] = fill;
    return makeHeapCell(HeapKind::Vector, gcNew<Vector>(n, elements));
}

Object makeVectorFromList(Object properList)
{
    Vector* v = gcNew<Vector>();
    v->initFromList(properList);
    return makeHeapCell(HeapKind::Vector, v);
}

void Vector::initFromList(Object list)
{
    int64_t n = listLength(list);
    if (n < 0) n = 0;
    length_ = static_cast<size_t>(n);
    elements_ = allocateObjectArray(length_);
    size_t i = 0;
    for (Object p = list; p.isPair() && i < length_; p = p.cdr()) elements_[i++] = p.car();
}

}  // namespace scheme
