// HeapObjects: the payloads of the core heap kinds and their makers.
//
// A heap object is a two-word HeapCell {header, payload pointer}; the
// payload is a separate collected block. Makers named make<Kind> build a new
// payload, wrap<Kind> take an existing one over. Each maker allocates and
// constructs the payload first (freeing it again if construction throws),
// then the cell. Makers never check their arguments: that is the callers'
// (the builtins') business.
//
// Kinds whose behaviour belongs to another subsystem declare their payloads
// and makers in that subsystem (numbers in numeric/, ports and codecs in
// io/, regexps and records in builtins/data/, Closure and SavedStack in
// core/Closure.h with the VM). The
// bytevector payload is in core/ByteVector.h.
#ifndef SCHEME_CORE_HEAPOBJECTS_H
#define SCHEME_CORE_HEAPOBJECTS_H

#include <cstddef>
#include <cstdint>

#include "core/Builtin.h"
#include "core/CodePointString.h"
#include "core/Object.h"

namespace scheme {

// String: one CodePointString. Writes through one String object are never
// seen through another (copy-on-write, see CodePointString.h).
class String {
public:
    explicit String(const CodePointString& s) : data_(s) {}
    CodePointString& data() { return data_; }
    const CodePointString& data() const { return data_; }
    size_t length() const { return data_.size(); }

private:
    CodePointString data_;
};

// Symbol: its name, taken over (never copied, never changed): `length` code
// points, followed by a 0 that is not part of it. A name may hold U+0000, so
// code that needs the whole name uses length() or text(), not the 0.
// Symbols are unique per name only through the symbol table (SymbolTable.h).
class Symbol {
public:
    Symbol(const CodePoint* name, size_t length) : name_(name), length_(length) {}
    const CodePoint* name() const { return name_; }
    size_t length() const { return length_; }
    CodePointString text() const { return CodePointString(name_, length_); }

private:
    const CodePoint* name_;
    size_t length_;
};

// Vector: {length, element array}, the elements in the same block right
// after these two fields. Also the container of compiled code. Made only by
// makeVector and makeVectorFromList.
class Vector {
public:
    size_t length() const { return length_; }
    Object* data() const { return elements_; }
    Object ref(size_t i) const { return elements_[i]; }
    void set(size_t i, Object v) { elements_[i] = v; }

    size_t length_;
    Object* elements_;
};

// Box: one mutable value (the cells of assigned local variables).
class Box {
public:
    explicit Box(Object v) : value(v) {}
    Object value;
};

// GlobalCell: the value of one top-level variable (UnboundMarker while it
// has none); the VM namespace maps symbols to these.
class GlobalCell {
public:
    explicit GlobalCell(Object v) : value(v) {}
    Object value;
};

// Subr: a builtin procedure {native function, two-word return stub}. The
// stub starts as 0 and is written by the run loop at each call.
//
// A few tiny builtins the run loop does itself when their arguments are of
// the right kinds (InlineBuiltin): their answers are the builtin's, and
// anything else calls the builtin.
enum class InlineBuiltin : uint8_t { None, CharEqual, EofObjectP, StringRef, StringLength, CharToInteger };

class Subr {
public:
    explicit Subr(BuiltinFunction f) : function(f), returnStub{Object(), Object()}, inlined(inlineBuiltinOf(f)) {}
    Object call(VM* vm, int argc, Object* argv) const { return function(vm, argc, argv); }
    static InlineBuiltin inlineBuiltinOf(BuiltinFunction f);
    BuiltinFunction function;
    Object returnStub[2];
    InlineBuiltin inlined;
};

// String makers ------------------------------------------------------------
// Narrow text: UTF-8 decoded, invalid bytes kept as U+DC00 + byte.
Object makeStringFromCString(const char* text);
Object makeStringFromCodePoints(const CodePoint* zeroTerminated);
// A copy of the whole string, embedded U+0000 included (a text cut at its
// first U+0000 would lose data).
Object makeStringFromCodePointString(const CodePointString& s);
inline Object newStringFromCodePointString(const CodePointString& s) { return makeStringFromCodePointString(s); }
Object makeStringFilled(size_t n, CodePoint c);

// Other core makers --------------------------------------------------------
// Makes a symbol over the name without interning it: use internSymbol. The
// first form takes a zero-terminated name, the second one of `length` code
// points followed by a 0.
Object makeSymbol(const CodePoint* name);
Object makeSymbol(const CodePoint* name, size_t length);
Object makeSubr(BuiltinFunction f);
Object makeBox(Object value);
Object makeGlobalCell(Object value);
Object makeVector(size_t n, Object fill = UnspecifiedValue);
Object makeVectorFromList(Object properList);

}  // namespace scheme

#endif  // SCHEME_CORE_HEAPOBJECTS_H
