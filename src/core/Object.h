// Object: the one word every Scheme value is.
//
// A value is a 64-bit word. Small values live in the word itself; everything
// else is a pointer into the collected heap, to a Pair (two words, no
// header) or to a heap object: a header word followed by a payload pointer
// (HeapCell), or, for the kinds of payloadFollowsHeader, by the payload
// itself.
//
//   ...n n n n n n 0 1   Fixnum             (n << 2) | 1, n in -2^29 .. 2^29-1
//   ...c c c c c 0 1 0   Char               (code point << 3) | 2
//   ...k k k k 0 1 1 0   immediate constant (k << 4) | 6
//   ...o o o 0 1 1 1 0   Instruction        (opcode << 5) | 0x0e
//   ...o o o 1 1 1 1 0   CompilerInstruction (opcode << 5) | 0x1e
//   ...p p p p p p 0 0   pointer to a Pair or a HeapCell
//
// The tests are mutually exclusive. No encoding ends in binary 11, so the
// first word of a Pair (its car) never looks like a cell header, whose low
// bits are always 11: that is how a pointer is told to be a pair or a cell.
//
// The fixnum range stays 30 bits although the word is 64 bits wide: the
// fasl format, fixnum-width and greatest-fixnum depend on it.
#ifndef SCHEME_CORE_OBJECT_H
#define SCHEME_CORE_OBJECT_H

#include <cstddef>
#include <cstdint>

namespace scheme {

using word = uintptr_t;
using CodePoint = int32_t;  // -1 is end of file, never stored in a Char

class VM;

// Heap kinds: header word = (kind << 2) | 3. Kinds 3, 18, 19 and 28 are
// unassigned. X(Name, kind)
#define SCHEME_HEAP_KINDS(X)        \
    X(Vector, 0)                    \
    X(String, 1)                    \
    X(Symbol, 2)                    \
    X(Closure, 4)                   \
    X(SavedStack, 5)                \
    X(EqHashTable, 6)               \
    X(Subr, 7)                      \
    X(Box, 8)                       \
    X(ByteVector, 9)                \
    X(TextualInputPort, 10)         \
    X(Regexp, 11)                   \
    X(RegMatch, 12)                 \
    X(TextualOutputPort, 13)        \
    X(BinaryInputPort, 14)          \
    X(BinaryOutputPort, 15)         \
    X(Codec, 16)                    \
    X(Transcoder, 17)               \
    X(CodeBuilder, 20)              \
    X(GenericHashTable, 21)         \
    X(EqvHashTable, 22)             \
    X(Callable, 23)                 \
    X(Record, 24)                   \
    X(RecordTypeDescriptor, 25)     \
    X(RecordConstructorDescriptor, 26) \
    X(CompoundCondition, 27)        \
    X(RationalNumber, 29)           \
    X(Flonum, 30)                   \
    X(Bignum, 31)                   \
    X(ComplexNumber, 32)            \
    X(GlobalCell, 33)               \
    X(BinaryInputOutputPort, 34)    \
    X(TextualInputOutputPort, 35)   \
    X(Socket, 36)

enum class HeapKind : word {
#define SCHEME_KIND_ENUM(name, k) name = k,
    SCHEME_HEAP_KINDS(SCHEME_KIND_ENUM)
#undef SCHEME_KIND_ENUM
};

constexpr word headerOf(HeapKind k) { return (static_cast<word>(k) << 2) | 3; }

// The small kinds made most often keep their payload in the header's block,
// right after the header: one allocation and no payload pointer to follow.
// Only their makers build them (HeapObjects.cpp, numeric/Number.cpp,
// makeClosureObject).
constexpr bool payloadFollowsHeader(HeapKind k)
{
    return k == HeapKind::Flonum || k == HeapKind::Box || k == HeapKind::GlobalCell || k == HeapKind::Closure ||
           k == HeapKind::SavedStack || k == HeapKind::Vector || k == HeapKind::String ||
           k == HeapKind::Bignum;
}

// Payload classes; each is defined by the module that owns its behaviour.
#define SCHEME_KIND_FORWARD(name, k) class name;
SCHEME_HEAP_KINDS(SCHEME_KIND_FORWARD)
#undef SCHEME_KIND_FORWARD
class Pair;

class Object {
public:
    constexpr Object() : val_(0) {}
    constexpr explicit Object(word w) : val_(w) {}

    static constexpr Object fromWord(word w) { return Object(w); }
    constexpr word raw() const { return val_; }
    constexpr bool operator==(Object o) const { return val_ == o.val_; }
    constexpr bool operator!=(Object o) const { return val_ != o.val_; }

    // Fixnums -------------------------------------------------------------
    static constexpr int64_t FixnumMin = -(int64_t(1) << 29);
    static constexpr int64_t FixnumMax = (int64_t(1) << 29) - 1;
    static constexpr bool fitsFixnum(int64_t n) {
        return static_cast<uint64_t>(n) + 0x20000000u <= 0x3fffffffu;
    }
    static constexpr Object makeFixnum(int64_t n) {
        return Object((static_cast<word>(n) << 2) | 1);
    }
    constexpr bool isFixnum() const { return (val_ & 3) == 1; }
    constexpr int64_t toFixnum() const { return static_cast<intptr_t>(val_) >> 2; }
    constexpr bool isOctet() const { return isFixnum() && val_ < 1024; }

    // Characters ----------------------------------------------------------
    static constexpr Object makeChar(CodePoint c) {
        return Object((static_cast<word>(static_cast<uint32_t>(c)) << 3) | 2);
    }
    constexpr bool isChar() const { return (val_ & 7) == 2; }
    constexpr CodePoint toChar() const { return static_cast<CodePoint>(val_ >> 3); }

    // Immediate constants ------------------------------------------------
    static constexpr Object makeImmediate(word k) { return Object((k << 4) | 6); }
    constexpr bool isImmediate() const { return (val_ & 0xf) == 6; }

    // Instruction immediates ---------------------------------------------
    static constexpr Object makeInstruction(word op) { return Object((op << 5) | 0x0e); }
    static constexpr Object makeCompilerInstruction(word op) { return Object((op << 5) | 0x1e); }
    constexpr bool isInstruction() const { return (val_ & 0x1f) == 0x0e; }
    constexpr bool isCompilerInstruction() const { return (val_ & 0x1f) == 0x1e; }
    constexpr word instructionOpcode() const { return val_ >> 5; }

    // Pointers --------------------------------------------------------------
    constexpr bool isPointer() const { return (val_ & 3) == 0 && val_ != 0; }
    bool isPair() const { return isPointer() && (*reinterpret_cast<const word*>(val_) & 3) != 3; }
    bool isHeapObject() const { return isPointer() && (*reinterpret_cast<const word*>(val_) & 3) == 3; }
    bool isHeapKind(HeapKind k) const {
        return isPointer() && *reinterpret_cast<const word*>(val_) == headerOf(k);
    }
    word heapHeader() const { return *reinterpret_cast<const word*>(val_); }
    void* heapPayload() const
    {
        return payloadFollowsHeader(static_cast<HeapKind>(heapHeader() >> 2)) ? inlinePayload()
                                                                               : reinterpret_cast<void* const*>(val_)[1];
    }
    void* inlinePayload() const { return reinterpret_cast<void*>(val_ + sizeof(word)); }

    template <class T>
    static Object fromPointer(T* p) { return Object(reinterpret_cast<word>(p)); }

    Pair* toPair() const { return reinterpret_cast<Pair*>(val_); }
    inline Object car() const;
    inline Object cdr() const;

    // isVector(), toVector(), ... for every heap kind.
#define SCHEME_KIND_ACCESS(name, k)                                    \
    bool is##name() const { return isHeapKind(HeapKind::name); }       \
    name* to##name() const                                             \
    {                                                                  \
        return static_cast<name*>(payloadFollowsHeader(HeapKind::name) \
                                      ? inlinePayload()                \
                                      : reinterpret_cast<void* const*>(val_)[1]); \
    }
    SCHEME_HEAP_KINDS(SCHEME_KIND_ACCESS)
#undef SCHEME_KIND_ACCESS

    bool isNil() const;  // compares with EmptyList

    // Kind predicates over several kinds ---------------------------------
    // A proper list: EmptyList or pairs ending in EmptyList. False for a
    // cycle (tortoise and hare, allocates nothing) and an improper tail.
    bool isList() const;
    bool isNumber() const;    // any number kind
    bool isReal() const;      // a ComplexNumber only with an exact zero imaginary part
    bool isRational() const;  // a Flonum only when finite
    bool isInteger() const;
    bool isIntegerValued() const;
    bool isProcedure() const;  // Closure, Subr, Regexp, RegMatch, Callable
    bool isTextualPort() const;
    bool isBinaryPort() const;
    bool isPort() const;
    bool isHashTable() const;  // any of the three hashtable kinds

    // Equivalences (core/Equality.cpp). eqv: numbers by exactness and value,
    // codecs by kind, everything else by identity. equal: structural, ends
    // on cycles; the VM argument is not used.
    bool eqv(Object other) const;
    bool equal(VM* vm, Object other) const;

private:
    word val_;
};

static_assert(sizeof(Object) == sizeof(word), "an Object is one machine word");
static_assert(sizeof(void*) == 8, "Kelp is built for 64-bit targets");

// The immediate constants.
inline constexpr Object EmptyList = Object::makeImmediate(0);         // 0x06
inline constexpr Object EofObject = Object::makeImmediate(1);         // 0x16
inline constexpr Object UnspecifiedValue = Object::makeImmediate(2);  // 0x26
inline constexpr Object UnboundMarker = Object::makeImmediate(3);     // 0x36
inline constexpr Object TrueValue = Object::makeImmediate(4);         // 0x46
inline constexpr Object FalseValue = Object::makeImmediate(5);        // 0x56
inline constexpr Object FillMarker = Object::makeImmediate(6);        // 0x66

static_assert(EmptyList.raw() == 0x06 && EofObject.raw() == 0x16 && UnspecifiedValue.raw() == 0x26 &&
              UnboundMarker.raw() == 0x36 && TrueValue.raw() == 0x46 && FalseValue.raw() == 0x56 &&
              FillMarker.raw() == 0x66);
static_assert(Object::makeChar(955).raw() == 7642);

inline bool Object::isNil() const { return val_ == EmptyList.raw(); }
inline constexpr Object makeBoolean(bool b) { return b ? TrueValue : FalseValue; }

// Pair: {car, cdr}; no header. A pair made with source information (the
// datum reader's lists) has a third word holding it; see Lists.h.
class Pair {
public:
    Object car;
    Object cdr;
};

// HeapCell: {header, payload}.
struct HeapCell {
    word header;
    void* payload;
};

static_assert(sizeof(Pair) == 2 * sizeof(word) && sizeof(HeapCell) == 2 * sizeof(word));
static_assert(headerOf(HeapKind::Vector) == 3 && headerOf(HeapKind::String) == 7 && headerOf(HeapKind::Subr) == 31 &&
              headerOf(HeapKind::GenericHashTable) == 87 && headerOf(HeapKind::RationalNumber) == 119 &&
              headerOf(HeapKind::GlobalCell) == 135 && headerOf(HeapKind::Socket) == 147,
              "header values are shared with the boot images and the printer");

inline Object Object::car() const { return toPair()->car; }
inline Object Object::cdr() const { return toPair()->cdr; }

}  // namespace scheme

#endif  // SCHEME_CORE_OBJECT_H
