/*
 * Implements a copy-on-write string over a collected block that holds the counts and the text
 * together. An empty string may have no block at all, and readers then use one static zero unit.
 * Copying raises the block's count, or clones the block once it is marked unshareable. Appending
 * and resizing go through makeOwn, which leaves the string sole holder of a large enough block,
 * then store units and finish with setLength, which puts the terminator back. Replacing, inserting
 * and erasing build a second string and move it in.
 */
#include "core/CodePointString.h"

#include <cstring>
#include <stdexcept>

#include "core/Collector.h"
#include "platform/Utf8Text.h"

namespace scheme {

struct CodePointString::Rep {
    size_t length;
    size_t capacity;  // units, not counting the terminating zero
    uint32_t refs;
    bool unshareable;
    CodePoint units[1];  // capacity + 1 in fact
};

// The text of every empty string without a representation.
static const CodePoint emptyText[1] = {0};

// The count starts at one for the string that stores the result, so callers must not raise it
// again.
CodePointString::Rep* CodePointString::newRep(size_t capacity)
{
    size_t bytes = offsetof(Rep, units) + (capacity + 1) * sizeof(CodePoint);
    Rep* r = static_cast<Rep*>(allocateAtomic(bytes));
    r->length = 0;
    r->capacity = capacity;
    r->refs = 1;
    r->unshareable = false;
    r->units[0] = 0;
    return r;
}

size_t codePointLength(const CodePoint* s)
{
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

int compareCodePoints(const CodePoint* a, const CodePoint* b)
{
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        // The units are equal here, so a zero means both names ended together.
        if (*a == 0) return 0;
    }
}

CodePointString::CodePointString(const CodePoint* zeroTerminated) : CodePointString(zeroTerminated, codePointLength(zeroTerminated)) {}

CodePointString::CodePointString(const CodePoint* units, size_t count) : rep_(nullptr)
{
    // Tested before the null check, so a null pointer with count zero is a valid empty string.
    if (count == 0) return;
    if (!units) throw std::logic_error("basic_string::_S_construct NULL not valid");
    rep_ = newRep(count);
    std::memcpy(rep_->units, units, count * sizeof(CodePoint));
    setLength(count);
}

CodePointString::CodePointString(size_t count, CodePoint c) : rep_(nullptr)
{
    if (count == 0) return;
    rep_ = newRep(count);
    for (size_t i = 0; i < count; ++i) rep_->units[i] = c;
    setLength(count);
}

CodePointString::CodePointString(const CodePointString& other) : rep_(nullptr)
{
    if (!other.rep_ || other.rep_->length == 0) return;
    // The clone comes from newRep with the flag clear, so copies of the clone can share again.
    if (other.rep_->unshareable) {
        rep_ = newRep(other.rep_->length);
        std::memcpy(rep_->units, other.rep_->units, other.rep_->length * sizeof(CodePoint));
        setLength(other.rep_->length);
    } else {
        rep_ = other.rep_;
        ++rep_->refs;
    }
}

CodePointString::~CodePointString()
{
    if (rep_) --rep_->refs;
}

CodePointString& CodePointString::operator=(const CodePointString& other)
{
    if (this == &other) return *this;
    // The copy takes its count before the old block is let go; the move then empties it, so its
    // destructor lowers nothing.
    CodePointString copy(other);
    return *this = std::move(copy);
}

CodePointString& CodePointString::operator=(CodePointString&& other) noexcept
{
    if (this == &other) return *this;
    if (rep_) --rep_->refs;
    rep_ = other.rep_;
    other.rep_ = nullptr;
    return *this;
}

// Needs a block this string alone holds, with capacity for n units; the terminator goes into the
// extra unit.
void CodePointString::setLength(size_t n)
{
    rep_->length = n;
    rep_->units[n] = 0;
}

// Keeps the current block only if it is unshared and large enough. A sole holder at capacity 8
// that needs 9 gets 16, while a string sharing that block gets just 9. A new block also drops the
// unshareable mark; staying in place keeps it.
void CodePointString::makeOwn(size_t minCapacity)
{
    size_t len = size();
    if (rep_ && rep_->refs == 1 && rep_->capacity >= minCapacity) return;
    size_t cap = minCapacity;
    if (rep_ && rep_->refs == 1) {
        // Growing our own representation: amortised doubling.
        size_t doubled = rep_->capacity * 2;
        if (doubled > cap) cap = doubled;
    }
    // Shrinking a shared string asks for less than its length, yet the whole text is copied below.
    if (cap < len) cap = len;
    if (cap < 8) cap = 8;
    Rep* r = newRep(cap);
    if (len) std::memcpy(r->units, rep_->units, len * sizeof(CodePoint));
    r->length = len;
    r->units[len] = 0;
    if (rep_) --rep_->refs;
    rep_ = r;
}

CodePointString CodePointString::fromCString(const char* text)
{
    return fromCharBuffer(text, std::strlen(text));
}

CodePointString CodePointString::fromCharBuffer(const char* bytes, size_t n)
{
    size_t len = 0;
    while (len < n && bytes[len] != 0) ++len;
    CodePointString s;
    if (len == 0) return s;
    // One unit per byte is enough room, as decoding never yields more units than bytes: C3 A9
    // fills one of two units.
    s.rep_ = newRep(len);
    size_t units = utf8Decode(reinterpret_cast<const unsigned char*>(bytes), len, s.rep_->units);
    s.setLength(units);
    return s;
}

size_t CodePointString::size() const { return rep_ ? rep_->length : 0; }
size_t CodePointString::capacity() const { return rep_ ? rep_->capacity : 0; }
const CodePoint* CodePointString::data() const { return rep_ ? rep_->units : emptyText; }

CodePoint CodePointString::at(size_t i) const
{
    if (i >= size()) throw std::out_of_range("basic_string::at");
    return data()[i];
}

CodePoint& CodePointString::operator[](size_t i)
{
    makeOwn(size());
    rep_->unshareable = true;
    return rep_->units[i];
}

CodePointString::iterator CodePointString::begin()
{
    makeOwn(size());
    rep_->unshareable = true;
    return rep_->units;
}

// After begin() the mark makes copies clone, so the count stays at one and a second call returns
// the same block; both iterators therefore match.
CodePointString::iterator CodePointString::end() { return begin() + size(); }

void CodePointString::push_back(CodePoint c)
{
    size_t len = size();
    makeOwn(len + 1);
    rep_->units[len] = c;
    setLength(len + 1);
}

CodePointString& CodePointString::append(const CodePoint* units, size_t count)
{
    if (count == 0) return *this;
    size_t len = size();
    // The range test also catches another string's text when both share this block.
    if (rep_ && units >= rep_->units && units < rep_->units + rep_->capacity + 1) {
        // Appending part of ourselves: copy first, the buffer may move.
        CodePointString tmp(units, count);
        return append(tmp.data(), count);
    }
    makeOwn(len + count);
    std::memcpy(rep_->units + len, units, count * sizeof(CodePoint));
    setLength(len + count);
    return *this;
}

CodePointString& CodePointString::append(size_t count, CodePoint c)
{
    if (count == 0) return *this;
    size_t len = size();
    makeOwn(len + count);
    for (size_t i = 0; i < count; ++i) rep_->units[len + i] = c;
    setLength(len + count);
    return *this;
}

void CodePointString::resize(size_t n, CodePoint fill)
{
    size_t len = size();
    if (n == len) return;
    // When shrinking, the fill loop does not run and setLength just moves the terminator down; the
    // block keeps its capacity.
    makeOwn(n);
    for (size_t i = len; i < n; ++i) rep_->units[i] = fill;
    setLength(n);
}

void CodePointString::reserve(size_t n)
{
    // A shared string gets its own block even if the capacity suffices, so later appends up to n
    // stay in place.
    if (n > capacity() || (rep_ && rep_->refs > 1)) makeOwn(n);
}

void CodePointString::clear()
{
    // Lets go of the block, so capacity falls to zero, unlike resize(0).
    if (rep_) --rep_->refs;
    rep_ = nullptr;
}

CodePointString& CodePointString::replace(size_t pos, size_t count, const CodePointString& with)
{
    size_t len = size();
    if (pos > len) throw std::out_of_range("basic_string::replace");
    // Clamping by subtraction keeps a count of npos from wrapping: at pos 3 of 5 units it becomes
    // 2.
    if (count > len - pos) count = len - pos;
    // The result is built apart from this string, so the replacement may be this same string.
    CodePointString result(data(), pos);
    result.append(with);
    result.append(data() + pos + count, len - pos - count);
    return *this = std::move(result);
}

CodePointString& CodePointString::insert(size_t pos, const CodePointString& s) { return replace(pos, 0, s); }

CodePointString& CodePointString::erase(size_t pos, size_t count) { return replace(pos, count, CodePointString()); }

size_t CodePointString::find(CodePoint c, size_t from) const
{
    const CodePoint* d = data();
    for (size_t i = from, n = size(); i < n; ++i)
        if (d[i] == c) return i;
    return npos;
}

size_t CodePointString::find(const CodePointString& s, size_t from) const
{
    size_t n = size(), m = s.size();
    // An empty pattern matches at from itself, up to and including the end.
    if (m == 0) return from <= n ? from : npos;
    // Adding m to i, rather than taking it from n, avoids underflow when the pattern is longer
    // than the text.
    for (size_t i = from; i + m <= n; ++i)
        if (std::memcmp(data() + i, s.data(), m * sizeof(CodePoint)) == 0) return i;
    return npos;
}

int CodePointString::compare(const CodePointString& other) const
{
    size_t n = size(), m = other.size();
    const CodePoint* a = data();
    const CodePoint* b = other.data();
    for (size_t i = 0; i < n && i < m; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // With a common prefix the shorter string comes first: "ab" against "abc" gives -1.
    return n < m ? -1 : (n > m ? 1 : 0);
}

bool CodePointString::operator==(const CodePointString& o) const
{
    size_t n = size();
    if (n != o.size()) return false;
    // Strings sharing a block, or both without one, are equal without comparing units.
    return rep_ == o.rep_ || std::memcmp(data(), o.data(), n * sizeof(CodePoint)) == 0;
}

CodePointString CodePointString::substr(size_t start, size_t count) const
{
    size_t len = size();
    if (start > len) throw std::out_of_range("basic_string::substr");
    size_t n = len - start < count ? len - start : count;
    const CodePoint* d = data() + start;
    // The units a, 0, b from start 0 give just "a".
    size_t cut = 0;
    while (cut < n && d[cut] != 0) ++cut;
    return CodePointString(d, cut);
}

CodePoint* CodePointString::nulTerminatedCopy() const
{
    size_t n = size();
    CodePoint* copy = static_cast<CodePoint*>(allocateAtomic((n + 1) * sizeof(CodePoint)));
    if (n) std::memcpy(copy, data(), n * sizeof(CodePoint));
    copy[n] = 0;
    return copy;
}

char* CodePointString::asciiCString() const
{
    size_t n = size();
    char* out = static_cast<char*>(allocateAtomic(n + 1));
    const CodePoint* d = data();
    // U+03BB becomes byte BB, and U+0100 becomes a zero byte that ends the text early for C
    // readers.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(d[i] & 0xFF);
    out[n] = 0;
    return out;
}

void CodePointString::split(CodePoint separator, CodePointStringVector& out) const
{
    size_t position = 0;
    size_t n = size();
    while (position < n) {
        size_t i = find(separator, position);
        if (i == npos) break;
        out.emplace_back(data() + position, i - position);
        position = i + 1;
    }
    // The rest after the last separator is added even when empty: "a,b," gives "a", "b" and "",
    // and an empty string gives one empty piece.
    out.emplace_back(data() + position, n - position);
}

CodePointString operator+(const CodePointString& a, const CodePointString& b)
{
    // This may share a's block; append then moves r to its own before writing, so a is unchanged.
    CodePointString r(a);
    r.append(b);
    return r;
}

}  // namespace scheme
