#include "core/Equality.h"

#include <cstring>
#include <vector>

#include <gc/gc_allocator.h>

#include "builtins/data/EqHashTable.h"
#include "core/ByteVector.h"
#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "io/Codec.h"
#include "numeric/Arithmetic.h"
#include "numeric/Number.h"

namespace scheme {


static uint64_t flonumBits(Object f)
{
    double d = flonumValue(f);
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

static bool isNumberKind(Object o)
{
    return o.isFixnum() || o.isFlonum() || o.isBignum() || o.isRationalNumber() || o.isComplexNumber();
}

// One part of a complex number: flonums by bit pattern, otherwise by value
// (a mixed-exactness complex keeps an exact part: 1+2.0i and 1.0+2.0i are
// eqv, as both are inexact and numerically equal).
static bool complexPartEqv(Object x, Object y)
{
    if (x.isFlonum() && y.isFlonum()) return flonumBits(x) == flonumBits(y);
    return numberEqual(x, y);
}

static bool numberEqv(Object a, Object b)
{
    if (!isNumberKind(b)) return false;
    // Flonums by bit pattern: 0.0 and -0.0 differ, a NaN equals itself.
    if (a.isFlonum() || b.isFlonum()) return a.isFlonum() && b.isFlonum() && flonumBits(a) == flonumBits(b);
    if (a.isComplexNumber() || b.isComplexNumber()) {
        if (!(a.isComplexNumber() && b.isComplexNumber())) return false;
        if (numberIsExact(a) != numberIsExact(b)) return false;
        return complexPartEqv(complexReal(a), complexReal(b)) && complexPartEqv(complexImag(a), complexImag(b));
    }
    return numberIsExact(a) == numberIsExact(b) && numberEqual(a, b);
}

bool Object::eqv(Object other) const
{
    Object a = *this;
    if (a == other) return true;
    if (isNumberKind(a)) return numberEqv(a, other);
    // Codecs by kind: two UTF-16 codecs of different byte order are eqv.
    if (a.isCodec()) return other.isCodec() && a.toCodec()->getCodecKind() == other.toCodec()->getCodecKind();
    return false;  // records and every other kind: identity
}

bool Object::equal(VM*, Object other) const { return equalObjects(*this, other); }

namespace {

constexpr int64_t FastEqualBudget = 1 << 20;

// The pending comparisons: a stack in the frame for the common small case,
// spilling to collector memory (scanned, like the frame) for deep data, so
// no nesting depth can overflow the native stack.
class PendingPairs {
public:
    bool empty() const { return count_ == 0; }
    void push(Object a, Object b)
    {
        if (count_ < InlineCount) {
            inline_[count_] = {a, b};
        } else {
            spill_.push_back({a, b});
        }
        ++count_;
    }
    void pop(Object& a, Object& b)
    {
        --count_;
        const Task& t = count_ < InlineCount ? inline_[count_] : spill_.back();
        a = t.a;
        b = t.b;
        if (count_ >= InlineCount) spill_.pop_back();
    }

private:
    struct Task {
        Object a, b;
    };
    static constexpr size_t InlineCount = 64;
    Task inline_[InlineCount];
    std::vector<Task, gc_allocator<Task>> spill_;
    size_t count_ = 0;
};

// One comparison engine for both structural equalities, depth first, cars
// before cdrs, vector elements in index order. Without a visited table it
// runs on a step budget: two distinct cyclic structures would otherwise
// never finish, so when the budget runs out fastEqual starts again with a
// visited table, which always terminates.
struct Comparison {
    HashTable* visited;  // null: fastEqual
    int64_t budget;

    // True when the pair (a, b) is already under comparison.
    bool seen(Object a, Object b)
    {
        Object partners = visited->ref(a, UnspecifiedValue);
        if (partners == UnspecifiedValue) {
            visited->set(a, EmptyList);
            return false;
        }
        for (Object p = partners; p.isPair(); p = p.cdr())
            if (p.car() == b) return true;
        visited->set(a, cons(b, partners));
        return false;
    }

    bool exhausted() { return !visited && --budget < 0; }

    // Everything but pairs and vectors.
    static bool leaf(Object a, Object b)
    {
        if (!a.isHeapObject()) return a.eqv(b);
        switch (static_cast<HeapKind>(a.heapHeader() >> 2)) {
        case HeapKind::String:
            return b.isString() && a.toString()->data() == b.toString()->data();
        case HeapKind::Subr:
            return b.isSubr() && a.toSubr()->function == b.toSubr()->function;
        case HeapKind::ByteVector: {
            if (!b.isByteVector()) return false;
            ByteVector* x = a.toByteVector();
            ByteVector* y = b.toByteVector();
            return x->length() == y->length() && (x->length() == 0 || std::memcmp(x->data(), y->data(), x->length()) == 0);
        }
        case HeapKind::Regexp: {
            if (!b.isRegexp()) return false;
            const CodePointString* x = regexpPatternText(a);
            const CodePointString* y = regexpPatternText(b);
            return x && y ? *x == *y : a == b;
        }
        default:
            return a.eqv(b);
        }
    }

    // False also when the budget ran out (budget < 0 tells).
    bool same(Object a, Object b)
    {
        PendingPairs pending;
        pending.push(a, b);
        while (!pending.empty()) {
            pending.pop(a, b);
            if (a == b) continue;
            if (a.isPair()) {
                if (!b.isPair()) return false;
                if (exhausted()) return false;
                if (visited && seen(a, b)) continue;  // already being compared
                pending.push(a.cdr(), b.cdr());
                pending.push(a.car(), b.car());
            } else if (a.isVector()) {
                if (!b.isVector()) return false;
                if (exhausted()) return false;
                if (visited && seen(a, b)) continue;
                Vector* x = a.toVector();
                Vector* y = b.toVector();
                if (x->length() != y->length()) return false;
                for (size_t i = x->length(); i-- > 0;) pending.push(x->ref(i), y->ref(i));
            } else if (!leaf(a, b)) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

bool equalWithVisited(Object a, Object b, Object visited)
{
    Comparison c{toHashTable(visited), 0};
    return c.same(a, b);
}

// Without cycles both comparisons give the same answer, so the visited
// table is made only when a walk runs long enough to suggest a cycle: the
// common small comparison allocates nothing, and a large one pays at most
// the budget's steps twice.
static bool compareWithFallback(Object a, Object b)
{
    Comparison c{nullptr, FastEqualBudget};
    bool result = c.same(a, b);
    if (c.budget >= 0) return result;
    return equalWithVisited(a, b, makeEqHashTable());
}

bool equalObjects(Object a, Object b) { return compareWithFallback(a, b); }

bool fastEqual(Object a, Object b) { return compareWithFallback(a, b); }

}  // namespace scheme
