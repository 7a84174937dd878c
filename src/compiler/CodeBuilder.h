// CodeBuilder: the instruction buffer that pass 3 of the compiler writes
// into, with a one-packet peephole that merges common sequences into the
// VM's fused instructions as they arrive.
//
// A builder holds finished code words plus at most one pending packet:
//
//   type 0  nothing pending
//   type 1  instruction                      (word)
//   type 2  instruction a                    (word, operand1)
//   type 3  instruction a b                  (word, operand1, operand2)
//   type 4  instruction a b c                (only made by fusion)
//   type 5  one extra word: an operand or a label marker (word)
//
// Invariants:
// - Fusion compares the arriving instruction with the pending word alone,
//   whatever the packet's type (0 excepted: nothing is pending then). So an
//   extra word keeps two instructions apart unless it is itself one of the
//   instruction words the rules name; pass 3 never puts such an extra word.
//   No rule names a four-word instruction, so nothing fuses into type 4.
// - The pending packet is flushed before code is read (emit) or extended
//   by another builder (append), so visible code never misses a word.
// - Code only grows; emit returns a fresh list each time.
//
// Storage: the builder's own words in one array, and the builders appended
// to it as references to what they held then (a snapshot: their arrays'
// first words never change, since code only grows), so appending costs
// nothing however large the other code is. Pass 3 appends every nested
// scope's code to its parent; copying would make deep nesting quadratic.
// Emit expands the references once. Everything is collector memory; the
// class is trivially destructible so a builder may sit anywhere a long jump
// passes over.
#ifndef SCHEME_COMPILER_CODEBUILDER_H
#define SCHEME_COMPILER_CODEBUILDER_H

#include <cstddef>
#include <cstdint>

#include "core/Object.h"

namespace scheme {

class CodeBuilder {
public:
    CodeBuilder();

    void putInstruction0(Object insn);
    void putInstruction1(Object insn, Object a);
    void putInstruction2(Object insn, Object a, Object b);
    void putExtra(Object x);

    void flush();
    // Flushes both builders, then puts other's code after this one's.
    void append(CodeBuilder* other);
    // Flushes, then a fresh proper list of every code word in order.
    Object emit();

    // The number of code words, appended code included.
    size_t size() const { return total_; }
    int pendingType() const { return type_; }

    // Code as it stood at one moment: the first wordCount own words, with
    // the first pieceCount references among them.
    struct Piece;
    struct Snapshot {
        const Object* words;
        size_t wordCount;
        const Piece* pieces;
        size_t pieceCount;
    };
    // Appended code, placed after the first wordEnd own words.
    struct Piece {
        size_t wordEnd;
        Snapshot code;
    };

private:
    void push(Object w);
    void startPacket(int type, Object insn, Object a, Object b);
    Snapshot snapshot() const { return Snapshot{code_, size_, pieces_, pieceCount_}; }

    int type_;
    Object word_;
    Object operand1_;
    Object operand2_;
    Object operand3_;
    Object* code_;  // collector-allocated, capacity_ words
    size_t size_;
    size_t capacity_;
    Piece* pieces_;  // collector-allocated, pieceCapacity_ entries
    size_t pieceCount_;
    size_t pieceCapacity_;
    size_t total_;  // own words plus the words of every appended piece
};

// A new heap cell holding an empty builder.
Object makeCodeBuilder();

}  // namespace scheme

#endif  // SCHEME_COMPILER_CODEBUILDER_H
