/*
 * Allocates and fills the heap cells of the core kinds and returns them as tagged Objects. Strings
 * and vectors are laid out by hand in one scanned block behind their header word, while the other
 * kinds go through the shared cell helpers. The string makers first build a CodePointString and
 * hand it to one common maker; the two vector makers share an allocator that leaves the elements
 * for them to fill.
 */
#include "core/HeapObjects.h"

#include <cstring>

#include "core/Collector.h"
#include "core/Lists.h"

namespace scheme {

// One block: the header, then the String.
static Object makeStringObject(const CodePointString& text)
{
    auto* block = static_cast<word*>(allocateScanned(sizeof(word) + sizeof(String)));
    // The header is written only once the String exists; if its constructor throws, the block is
    // released at once and the exception goes on to the caller.
    try {
        new (block + 1) String(text);
    } catch (...) {
        GC_FREE(block);
        throw;
    }
    block[0] = headerOf(HeapKind::String);
    return Object::fromPointer(block);
}

Object makeStringFromCString(const char* text) { return makeStringObject(CodePointString::fromCString(text)); }

Object makeStringFromCodePoints(const CodePoint* zeroTerminated)
{
    return makeStringObject(CodePointString(zeroTerminated));
}

Object makeStringFromCodePointString(const CodePointString& s) { return makeStringObject(s); }

Object makeStringFilled(size_t n, CodePoint c) { return makeStringObject(CodePointString(n, c)); }

Object makeSymbol(const CodePoint* name) { return makeSymbol(name, codePointLength(name)); }

Object makeSymbol(const CodePoint* name, size_t length)
{
    return makeHeapCell(HeapKind::Symbol, gcNew<Symbol>(name, length));
}

InlineBuiltin Subr::inlineBuiltinOf(BuiltinFunction f)
{
    if (f == charEqPEx) return InlineBuiltin::CharEqual;
    if (f == eofObjectPEx) return InlineBuiltin::EofObjectP;
    if (f == stringRefEx) return InlineBuiltin::StringRef;
    if (f == stringLengthEx) return InlineBuiltin::StringLength;
    if (f == charToIntegerEx) return InlineBuiltin::CharToInteger;
    return InlineBuiltin::None;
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

// One block: the header, the length and element pointer, then the elements.
static Object makeVectorObject(size_t n)
{
    // With 8-byte words, three elements take 8 + 16 + 24 = 48 bytes. The element pointer refers
    // into this same block, just past the two fields.
    auto* block = static_cast<word*>(allocateScanned(sizeof(word) + sizeof(Vector) + n * sizeof(Object)));
    block[0] = headerOf(HeapKind::Vector);
    Object v = Object::fromPointer(block);
    Vector* payload = v.toVector();
    payload->length_ = n;
    payload->elements_ = reinterpret_cast<Object*>(reinterpret_cast<char*>(payload) + sizeof(Vector));
    return v;
}

Object makeVector(size_t n, Object fill)
{
    Object v = makeVectorObject(n);
    Object* elements = v.toVector()->data();
    for (size_t i = 0; i < n; ++i) elements[i] = fill;
    return v;
}

Object makeVectorFromList(Object properList)
{
    int64_t n = listLength(properList);
    // An improper list measures -1 and so gives an empty vector: (1 2 . 3) yields no elements, not
    // two.
    if (n < 0) n = 0;
    Object v = makeVectorObject(static_cast<size_t>(n));
    Object* elements = v.toVector()->data();
    size_t i = 0;
    for (Object p = properList; p.isPair() && i < static_cast<size_t>(n); p = p.cdr()) elements[i++] = p.car();
    return v;
}

}  // namespace scheme
