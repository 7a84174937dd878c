// The code builder and its fusion rules.
#include "compiler/CodeBuilder.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/Collector.h"
#include "core/Instructions.h"
#include "core/Lists.h"

namespace scheme {

namespace {

// Collects instruction words and joins common neighbours into single fused instructions. The
// newest instruction waits in a pending packet; the put methods either rewrite it with a fusion
// rule or flush it into the word array and start another. Appended builders are recorded as
// pieces, snapshots tied to a position among the words, and are not copied. emit flushes the last
// packet, expands the nested pieces into one flat array and returns it as a list. Fusion only sees
// the pending packet, so words already flushed are final.
inline Object insn(Op op) { return instructionWord(op); }

// PUSH after one of these becomes the pushing form; type and operands stay.
Object pushFusion(Object pending)
{
    static const struct { Op from, to; } rules[] = {
        {Op::CAR, Op::CAR_PUSH},
        {Op::CDR, Op::CDR_PUSH},
        {Op::CONSTANT, Op::CONSTANT_PUSH},
        {Op::NUMBER_ADD, Op::NUMBER_ADD_PUSH},
        {Op::NUMBER_SUB, Op::NUMBER_SUB_PUSH},
        {Op::REFER_FREE, Op::REFER_FREE_PUSH},
        {Op::REFER_GLOBAL, Op::REFER_GLOBAL_PUSH},
        {Op::REFER_LOCAL, Op::REFER_LOCAL_PUSH},
    };
    for (const auto& r : rules)
        if (pending == insn(r.from)) return insn(r.to);
    // A default Object means that no rule applies; putInstruction0 tests for exactly this value.
    return Object();
}

// One-operand arrivals: (arriving, pending) -> fused instruction and the
// packet type after fusion; the arriving operand becomes the packet's last.
struct OperandRule {
    Op arriving;
    Op pending;
    Op fused;
    // Counts the words of the fused packet, instruction included, and so also picks the slot for
    // the arriving operand: 2 stores it in operand1_, 3 in operand2_ and 4 in operand3_.
    int type;
};
// No pair of arriving and pending instructions occurs twice, so the order of rows does not matter.
// Fusions can chain: REFER_LOCAL, PUSH, CONSTANT and BRANCH_NOT_LE take 2 + 1 + 2 + 2 = 7 words
// unfused but end as one packet of 4.
const OperandRule operandRules[] = {
    {Op::CONSTANT, Op::PUSH, Op::PUSH_CONSTANT, 2},
    {Op::CONSTANT, Op::REFER_LOCAL_PUSH, Op::REFER_LOCAL_PUSH_CONSTANT, 3},
    {Op::ENTER, Op::PUSH, Op::PUSH_ENTER, 2},
    {Op::FRAME, Op::PUSH, Op::PUSH_FRAME, 2},
    {Op::TEST, Op::NOT, Op::NOT_TEST, 2},
    {Op::CALL, Op::REFER_LOCAL, Op::REFER_LOCAL_CALL, 3},
    {Op::CALL, Op::REFER_FREE, Op::REFER_FREE_CALL, 3},
    {Op::CALL, Op::REFER_GLOBAL, Op::REFER_GLOBAL_CALL, 3},
    {Op::CALL, Op::SHIFT, Op::SHIFT_CALL, 4},
    {Op::BRANCH_NOT_LT, Op::REFER_LOCAL, Op::REFER_LOCAL_BRANCH_NOT_LT, 3},
    {Op::BRANCH_NOT_NULL, Op::REFER_LOCAL, Op::REFER_LOCAL_BRANCH_NOT_NULL, 3},
    {Op::BRANCH_NOT_LE, Op::REFER_LOCAL_PUSH_CONSTANT, Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE, 4},
    {Op::BRANCH_NOT_GE, Op::REFER_LOCAL_PUSH_CONSTANT, Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_GE, 4},
    {Op::BRANCH_NOT_NUMBER_EQUAL, Op::REFER_LOCAL_PUSH_CONSTANT, Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL, 4},
};

}  // namespace

// Type 0 means that no packet is pending. Both arrays start out empty and are allocated on first
// use.
CodeBuilder::CodeBuilder()
    : type_(0), word_(UnspecifiedValue), operand1_(UnspecifiedValue), operand2_(UnspecifiedValue),
      operand3_(UnspecifiedValue), code_(nullptr), size_(0), capacity_(0), pieces_(nullptr), pieceCount_(0),
      pieceCapacity_(0), total_(0)
{
}

void CodeBuilder::push(Object w)
{
    // Capacity goes 0, 32, 64 and so on. The old array is left as it is and not freed, because
    // snapshots held by other builders may still point at it.
    if (size_ == capacity_) {
        size_t grown = capacity_ ? capacity_ * 2 : 32;
        Object* fresh = allocateObjectArray(grown);
        if (size_) std::memcpy(static_cast<void*>(fresh), code_, size_ * sizeof(Object));
        code_ = fresh;
        capacity_ = grown;
    }
    code_[size_++] = w;
    // total_ also counts the words of appended pieces, while size_ counts only this builder's own.
    ++total_;
}

void CodeBuilder::flush()
{
    // Types 1 to 4 give the number of words to write; 5 marks a single extra word.
    switch (type_) {
    case 1: push(word_); break;
    case 2: push(word_); push(operand1_); break;
    case 3: push(word_); push(operand1_); push(operand2_); break;
    case 4: push(word_); push(operand1_); push(operand2_); push(operand3_); break;
    case 5: push(word_); break;
    default: break;
    }
    // Clearing the type makes a second flush harmless, so callers can flush without asking whether
    // anything is pending.
    type_ = 0;
}

void CodeBuilder::startPacket(int type, Object w, Object a, Object b)
{
    flush();
    type_ = type;
    word_ = w;
    operand1_ = a;
    operand2_ = b;
    operand3_ = UnspecifiedValue;
}

void CodeBuilder::putInstruction0(Object w)
{
    // PUSH has no operand, so fusing it changes only the instruction word and leaves the packet's
    // type and operands valid.
    if (w == insn(Op::PUSH) && type_ >= 1) {
        Object fused = pushFusion(word_);
        if (fused != Object()) {
            word_ = fused;
            return;
        }
    }
    startPacket(1, w, UnspecifiedValue, UnspecifiedValue);
}

void CodeBuilder::putInstruction1(Object w, Object a)
{
    if (type_ >= 1) {
        for (const auto& r : operandRules) {
            if (w != insn(r.arriving) || word_ != insn(r.pending)) continue;
            word_ = insn(r.fused);
            type_ = r.type;
            if (r.type == 2) operand1_ = a;
            else if (r.type == 3) operand2_ = a;
            else operand3_ = a;
            return;
        }
    }
    startPacket(2, w, a, UnspecifiedValue);
}

void CodeBuilder::putInstruction2(Object w, Object a, Object b)
{
    startPacket(3, w, a, b);
}

void CodeBuilder::putExtra(Object x)
{
    startPacket(5, x, UnspecifiedValue, UnspecifiedValue);
}

void CodeBuilder::append(CodeBuilder* other)
{
    // Both pending packets are written out first, so the piece's position and contents are
    // complete. This also keeps later instructions from fusing with one put before the append.
    flush();
    other->flush();
    // Taken before this builder changes: appending a builder to itself
    // doubles its code.
    const Snapshot code = other->snapshot();
    const size_t words = other->total_;
    if (words == 0) return;
    if (pieceCount_ == pieceCapacity_) {
        const size_t grown = pieceCapacity_ ? pieceCapacity_ * 2 : 4;
        auto* fresh = static_cast<Piece*>(allocateScanned(grown * sizeof(Piece)));
        if (pieceCount_) std::memcpy(static_cast<void*>(fresh), pieces_, pieceCount_ * sizeof(Piece));
        pieces_ = fresh;
        pieceCapacity_ = grown;
    }
    // size_ records how many of this builder's own words come before the piece. Later pushes only
    // write beyond the counts in the snapshot, so the piece does not change when other grows.
    pieces_[pieceCount_++] = Piece{size_, code};
    total_ += words;
}

namespace {

// Writes the words of code, references expanded, to out; iterative, since
// appended code nests as deeply as the scopes of the compiled program. The
// frames point only at arrays the builder keeps alive, and nothing here
// allocates collector memory or escapes, so the stack is plain memory.
Object* expand(const CodeBuilder::Snapshot& code, Object* out)
{
    struct Frame {
        CodeBuilder::Snapshot code;
        size_t nextWord;
        size_t nextPiece;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{code, 0, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        // Own words are copied up to the next piece, or to the end when none is left. With words a
        // b c d and a piece x y at position 2, the output is a b x y c d.
        const size_t end =
            f.nextPiece < f.code.pieceCount ? f.code.pieces[f.nextPiece].wordEnd : f.code.wordCount;
        while (f.nextWord < end) *out++ = f.code.words[f.nextWord++];
        if (f.nextPiece < f.code.pieceCount) {
            const CodeBuilder::Snapshot inner = f.code.pieces[f.nextPiece++].code;
            stack.push_back(Frame{inner, 0, 0});  // f is not used after this
        } else {
            stack.pop_back();
        }
    }
    return out;
}

}  // namespace

Object CodeBuilder::emit()
{
    flush();
    // expand does not check bounds, so the array must hold exactly what total_ counts. An empty
    // builder still asks for one slot and returns the empty list.
    Object* words = allocateObjectArray(total_ ? total_ : 1);
    expand(snapshot(), words);
    Object list = EmptyList;
    // Building from the last word backwards gives a list in code order without reversing it.
    for (size_t i = total_; i-- > 0;) list = cons(words[i], list);
    return list;
}

Object makeCodeBuilder()
{
    return makeHeapCell(HeapKind::CodeBuilder, gcNew<CodeBuilder>());
}

}  // namespace scheme
