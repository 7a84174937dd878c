// CodePointString: the system's string of 32-bit code points, with value
// semantics and copy-on-write sharing.
//
// Invariants:
// - A representation {length, capacity, reference count, unshareable flag,
//   units..., 0} lives in pointer-free collector memory. One zero unit
//   always follows the text, so data() is a zero-terminated CodePoint array
//   even when the text itself holds U+0000 (every operation keeps embedded
//   U+0000 units; only substr and the zero-terminated constructor stop at
//   one, by their definition).
// - Copies share one representation until one of them is written; every
//   writing operation first gives its string a representation of its own.
//   The mutable operator[] (and mutable begin/end) also mark the
//   representation unshareable, because the caller may keep the reference
//   and write through it later: copies then clone instead of sharing.
// - Representations are never freed by hand: the reference count only
//   decides whether a write may happen in place. Strings held in heap
//   objects have no destructor run, so counts can only be too high, which
//   costs a copy, never a shared write.
// - A CodePointString must itself live where the collector scans: the
//   stack, a static, a scanned heap block, or a container with
//   gc_allocator (CodePointStringVector). Its only pointer is its
//   representation.
// - Single-threaded: counts are not atomic.
#ifndef SCHEME_CORE_CODEPOINTSTRING_H
#define SCHEME_CORE_CODEPOINTSTRING_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gc/gc_allocator.h>

#include "core/Object.h"

namespace scheme {

class CodePointString;
using CodePointStringVector = std::vector<CodePointString, gc_allocator<CodePointString>>;

class CodePointString {
public:
    using value_type = CodePoint;
    using size_type = size_t;
    using const_iterator = const CodePoint*;
    using iterator = CodePoint*;
    static constexpr size_t npos = static_cast<size_t>(-1);

    CodePointString() : rep_(nullptr) {}
    CodePointString(const CodePoint* zeroTerminated);  // up to the terminator
    CodePointString(const CodePoint* units, size_t count);
    CodePointString(const CodePoint* first, const CodePoint* last) : CodePointString(first, static_cast<size_t>(last - first)) {}
    CodePointString(size_t count, CodePoint c);
    CodePointString(const CodePointString& other);
    CodePointString(CodePointString&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    ~CodePointString();
    CodePointString& operator=(const CodePointString& other);
    CodePointString& operator=(CodePointString&& other) noexcept;

    // Widens narrow platform text: UTF-8 decoding, each byte that is not
    // part of a valid sequence kept losslessly as U+DC80 + byte.
    static CodePointString fromCString(const char* text);
    // The same over n bytes, ending at the first zero byte among them.
    static CodePointString fromCharBuffer(const char* bytes, size_t n);

    size_t size() const;
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    size_t capacity() const;
    const CodePoint* data() const;
    const CodePoint* c_str() const { return data(); }
    CodePoint operator[](size_t i) const { return data()[i]; }
    CodePoint at(size_t i) const;  // throws std::out_of_range
    CodePoint front() const { return data()[0]; }
    CodePoint back() const { return data()[size() - 1]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Mutable access: unshares and marks the representation unshareable.
    CodePoint& operator[](size_t i);
    iterator begin();
    iterator end();

    // Writing operations; each unshares first.
    void push_back(CodePoint c);
    CodePointString& append(CodePoint c) { push_back(c); return *this; }
    CodePointString& append(const CodePoint* units, size_t count);
    CodePointString& append(const CodePointString& s) { return append(s.data(), s.size()); }
    CodePointString& append(size_t count, CodePoint c);
    CodePointString& operator+=(CodePoint c) { push_back(c); return *this; }
    CodePointString& operator+=(const CodePointString& s) { return append(s); }
    void resize(size_t n, CodePoint fill = 0);
    void reserve(size_t n);
    void clear();
    CodePointString& replace(size_t pos, size_t count, const CodePointString& with);
    CodePointString& insert(size_t pos, const CodePointString& s);
    CodePointString& erase(size_t pos = 0, size_t count = npos);

    size_t find(CodePoint c, size_t from = 0) const;
    size_t find(const CodePointString& s, size_t from = 0) const;
    int compare(const CodePointString& other) const;  // unit by unit, signed

    // Units [start, start + min(count, length - start)), cut at the first
    // U+0000 among them. start > length throws std::out_of_range.
    CodePointString substr(size_t start, size_t count = npos) const;
    // A new zero-terminated copy of every unit in pointer-free collector
    // memory (what the symbol table keeps as a name).
    CodePoint* nulTerminatedCopy() const;
    // A new zero-terminated byte string holding the low byte of every unit.
    char* asciiCString() const;
    // Appends to out the pieces between separators; empty pieces are kept.
    void split(CodePoint separator, CodePointStringVector& out) const;

    bool operator==(const CodePointString& o) const;
    bool operator!=(const CodePointString& o) const { return !(*this == o); }
    bool operator<(const CodePointString& o) const { return compare(o) < 0; }

private:
    struct Rep;
    Rep* rep_;

    static Rep* newRep(size_t capacity);
    void makeOwn(size_t minCapacity);  // unique, writable, capacity >= minCapacity
    void setLength(size_t n);
};

CodePointString operator+(const CodePointString& a, const CodePointString& b);

// Length of a zero-terminated CodePoint array.
size_t codePointLength(const CodePoint* s);
// Unit-by-unit order of zero-terminated names: < 0, 0, > 0.
int compareCodePoints(const CodePoint* a, const CodePoint* b);

}  // namespace scheme

#endif  // SCHEME_CORE_CODEPOINTSTRING_H
