// Free-variable and assigned-variable walks over iforms, and the
// variable-access emitter.
#include "compiler/IformAnalysis.h"

#include <vector>

#include <gc/gc_allocator.h>

#include "compiler/CodeBuilder.h"
#include "compiler/IdentityMap.h"
#include "compiler/Iform.h"
#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/Lists.h"

namespace scheme {

// n counts the pairs the fast pointer passes, two a round while slow passes one. So () gives 0, (a
// b c) gives 3 in the second round, and (a . b) gives -1 at its non-pair tail.
int64_t properListLength(Object list)
{
    // Tortoise and hare: a cycle is met by the fast pointer.
    int64_t n = 0;
    Object slow = list;
    Object fast = list;
    for (;;) {
        if (fast.isNil()) return n;
        if (!fast.isPair()) return -1;
        fast = fast.cdr();
        ++n;
        if (fast.isNil()) return n;
        if (!fast.isPair()) return -1;
        fast = fast.cdr();
        ++n;
        slow = slow.cdr();
        if (fast == slow) return -1;
    }
}

Object uniqueByIdentity(Object list)
{
    // Results are short as a rule: a linear search of the result until it
    // grows, then a table.
    constexpr int LinearLimit = 16;
    Object result = EmptyList;
    int distinct = 0;
    IdentityMap seen;
    for (Object p = list; p.isPair(); p = p.cdr()) {
        Object x = p.car();
        bool present = false;
        if (distinct < LinearLimit) {
            for (Object q = result; q.isPair(); q = q.cdr())
                if (q.car() == x) present = true;
            // The sixteenth distinct element is the switch: the 15 already in result are copied
            // into the table here, and the new one follows just below. From then on each new
            // element must be inserted, because result itself is no longer searched.
            if (!present && distinct + 1 == LinearLimit)
                for (Object q = result; q.isPair(); q = q.cdr()) seen.insert(q.car().raw() ? q.car().raw() : 1, 1);
        } else {
            present = seen.contains(x.raw() ? x.raw() : 1);
        }
        if (present) continue;
        if (distinct + 1 >= LinearLimit) seen.insert(x.raw() ? x.raw() : 1, 1);
        // Consing in front reverses the order of first occurrence: a b a c gives (c b a).
        result = cons(x, result);
        ++distinct;
    }
    return result;
}

namespace {

// Compares by identity and ends only at a non-pair, so a circular list would keep it running. The
// locals, the scope and its sublists are therefore checked to be proper before they get here; the
// label lists are built by the walk itself.
bool memq(Object x, Object list)
{
    for (Object p = list; p.isPair(); p = p.cdr())
        if (p.car() == x) return true;
    return false;
}

// One pending step of a walk: an iform, or the rest of a list of iforms
// (each element then walked with the same locals and labels).
struct WalkItem {
    Object object;
    Object locals;
    Object labels;  // the $LABELs already entered on the path to here
    // Counts nesting of iforms, not position in a list: the rest of a list keeps the depth of its
    // first element, so a long $SEQ body comes no nearer to MaxIformDepth.
    uint32_t depth;
    bool isList;
};
using WalkStack = std::vector<WalkItem, gc_allocator<WalkItem>>;

// Depth-first walk with an explicit stack, shared by both analyses. run pops an item, visit checks
// its shape, records a finding in found_ and pushes the children. found_ and stack_ are not reset,
// so one walker serves one run, and the error passed in must start out clear or the loop ends
// before its first step.
class IformWalker {
public:
    enum class Mode { FreeVariables, AssignedVariables };

    IformWalker(Mode mode, Object scope, AnalysisError* error) : mode_(mode), scope_(scope), error_(error) {}

    // The raw findings in walk order (duplicates kept).
    Object run(Object iform, Object locals)
    {
        push(iform, locals, EmptyList, 0, false);
        while (!stack_.empty() && !error_->failed()) {
            WalkItem item = stack_.back();
            stack_.pop_back();
            if (item.isList) {
                if (!item.object.isPair()) continue;
                // The rest goes below the element, so the element and everything it pushes are
                // finished before the next element starts.
                push(item.object.cdr(), item.locals, item.labels, item.depth, true);
                push(item.object.car(), item.locals, item.labels, item.depth, false);
            } else {
                visit(item);
            }
        }
        Object found = EmptyList;
        // Built from the back, so that the list comes out in walk order.
        for (size_t i = found_.size(); i-- > 0;) found = cons(found_[i], found);
        return found;
    }

private:
    void fail(const char* message, Object irritants)
    {
        // The first error wins. visit may go on to a second push after one has failed, and that
        // must not replace the message; run stops before the next item.
        if (!error_->failed()) {
            error_->message = message;
            error_->irritants = irritants;
        }
    }

    void push(Object object, Object locals, Object labels, uint32_t depth, bool isList)
    {
        // Depth 100000 is still accepted and 100001 is an error. A vector that contains itself
        // gains one level per visit, so it ends here.
        if (depth > MaxIformDepth) {
            fail("iform nested too deeply", EmptyList);
            return;
        }
        stack_.push_back(WalkItem{object, locals, labels, depth, isList});
    }

    // A list of iforms: checked once when it is met, walked element by
    // element afterwards.
    void pushList(Object list, Object locals, Object labels, uint32_t depth, int tag)
    {
        // This check has to come before the push: run follows the cdrs until it meets a non-pair,
        // which in a circular list never happens.
        if (properListLength(list) < 0) {
            fail("malformed iform: list required", makeList1(Object::makeFixnum(tag)));
            return;
        }
        push(list, locals, labels, depth, true);
    }

    // A list of lvars that becomes the locals of a nested scope.
    bool checkedLocals(Object list, int tag)
    {
        if (properListLength(list) >= 0) return true;
        fail("malformed iform: list required", makeList1(Object::makeFixnum(tag)));
        return false;
    }

    bool lvarSymbol(Object lvar, int tag, Object* sym)
    {
        // Only what is about to be read is checked: a vector of at least two elements. The
        // reported tag is that of the iform holding the lvar, and sym is written only on success.
        if (!lvar.isVector() || lvar.toVector()->length() <= static_cast<size_t>(iform::LvarSym)) {
            fail("malformed iform: lvar required", makeList1(Object::makeFixnum(tag)));
            return false;
        }
        *sym = lvar.toVector()->ref(iform::LvarSym);
        return true;
    }

    bool inCanFrees(Object sym) const
    {
        // can-frees is a list of lists of symbols, and a match in whichever of them is enough.
        for (Object p = scope_; p.isPair(); p = p.cdr())
            if (memq(sym, p.car())) return true;
        return false;
    }

    void visit(const WalkItem& item)
    {
        Object v = item.object;
        if (!v.isVector() || v.toVector()->length() == 0 || !v.toVector()->ref(0).isFixnum()) {
            fail("malformed iform", EmptyList);
            return;
        }
        const Vector* vec = v.toVector();
        const int64_t tag64 = vec->ref(0).toFixnum();
        // The range is tested on the 64-bit value, before the cast to int, as a tag of 2^32 + 2
        // would otherwise narrow to 2 and pass for $LET. A bare $LVAR is refused because it is
        // reached through the iforms that mention it, not walked as an expression.
        if (tag64 < 0 || tag64 >= IformTagCount || tag64 == IformLvar) {
            fail("unknown iform", makeList1(vec->ref(0)));
            return;
        }
        const int tag = static_cast<int>(tag64);
        // The highest element index each tag's walk reads.
        static const int lastRead[IformTagCount] = {
            0, 0, iform::LetBody, iform::SeqBody, iform::LambdaBody, iform::LocalRefLvar,
            iform::LocalAssignVal, iform::GlobalRefSym, iform::GlobalAssignVal, 0, 3, iform::AsmArgs,
            iform::DefineVal, iform::CallCcProc, iform::CallArgs, iform::LabelBody, iform::ListArgs, 0,
            iform::ReceiveBody,
        };
        // The table holds an index, not a length, hence the <=: an $IF reads up to element 3, so a
        // vector of length 3 is refused and one of length 4 passes. A case below that reads a
        // higher element needs its table entry raised too.
        if (vec->length() <= static_cast<size_t>(lastRead[tag])) {
            fail("malformed iform: too few elements", makeList1(vec->ref(0)));
            return;
        }
        const Object locals = item.locals;
        const Object labels = item.labels;
        const uint32_t d = item.depth + 1;
        const bool free = mode_ == Mode::FreeVariables;
        // Children are pushed last first, so they are walked in order.
        switch (tag) {
        case IformConst:
        case IformUndef:
        case IformIt:
            return;
        case IformLocalRef: {
            if (!free) return;
            Object sym;
            if (!lvarSymbol(vec->ref(iform::LocalRefLvar), tag, &sym)) return;
            // A symbol that is neither among the locals nor in can-frees is dropped without an
            // error. Repeats are kept here and removed by uniqueByIdentity after the walk.
            if (!memq(sym, locals) && inCanFrees(sym)) found_.push_back(sym);
            return;
        }
        case IformGlobalRef:
            if (free && inCanFrees(vec->ref(iform::GlobalRefSym))) found_.push_back(vec->ref(iform::GlobalRefSym));
            return;
        case IformLocalAssign: {
            // Free mode looks up the symbol, which needs the lvar's shape checked. Assigned mode
            // compares the lvar itself, so two variables with the same name stay apart and no
            // element of it is read.
            Object lvar = vec->ref(iform::LocalAssignLvar);
            if (free) {
                Object sym;
                if (!lvarSymbol(lvar, tag, &sym)) return;
                if (inCanFrees(sym)) found_.push_back(sym);
            } else if (memq(lvar, scope_)) {
                found_.push_back(lvar);
            }
            push(vec->ref(iform::LocalAssignVal), locals, labels, d, false);
            return;
        }
        case IformGlobalAssign:
        case IformDefine:
            // One read serves both tags because GlobalAssignVal and DefineVal are both 2; they
            // have to stay equal.
            push(vec->ref(2), locals, labels, d, false);
            return;
        case IformCallCc:
            push(vec->ref(iform::CallCcProc), locals, labels, d, false);
            return;
        case IformLet: {
            Object lvars = vec->ref(iform::LetLvars);
            if (!checkedLocals(lvars, tag)) return;
            // The new lvars replace the outer locals for the body instead of being added to them,
            // while the inits keep the outer ones. Pushed first, the body is walked after the
            // inits.
            push(vec->ref(iform::LetBody), free ? lvars : locals, labels, d, false);
            pushList(vec->ref(iform::LetInits), locals, labels, d, tag);
            return;
        }
        case IformLambda: {
            Object lvars = vec->ref(iform::LambdaLvars);
            if (!checkedLocals(lvars, tag)) return;
            // Assignments inside nested lambdas are found as well, since the walk goes into each
            // body in both modes.
            push(vec->ref(iform::LambdaBody), free ? lvars : locals, labels, d, false);
            return;
        }
        case IformReceive: {
            Object lvars = vec->ref(iform::ReceiveLvars);
            if (!checkedLocals(lvars, tag)) return;
            push(vec->ref(iform::ReceiveBody), free ? lvars : locals, labels, d, false);
            push(vec->ref(iform::ReceiveVals), locals, labels, d, false);
            return;
        }
        case IformIf:
            push(vec->ref(3), locals, labels, d, false);
            push(vec->ref(2), locals, labels, d, false);
            push(vec->ref(1), locals, labels, d, false);
            return;
        case IformSeq:
            pushList(vec->ref(iform::SeqBody), locals, labels, d, tag);
            return;
        case IformList:
            pushList(vec->ref(iform::ListArgs), locals, labels, d, tag);
            return;
        case IformAsm:
            pushList(vec->ref(iform::AsmArgs), locals, labels, d, tag);
            return;
        case IformCall:
            push(vec->ref(iform::CallProc), locals, labels, d, false);
            // Pushed after the procedure, the arguments are walked before it, which affects the
            // order of the findings.
            pushList(vec->ref(iform::CallArgs), locals, labels, d, tag);
            return;
        case IformLabel:
            // Entered once per path: a label reached again through its own
            // body (a loop) ends the walk there.
            if (memq(v, labels)) return;
            // cons leaves the old list as it was, so sibling branches do not see this label as
            // entered. Two jumps to one label from the two arms of an $IF both walk its body.
            push(vec->ref(iform::LabelBody), locals, cons(v, labels), d, false);
            return;
        default:
            fail("unknown iform", makeList1(vec->ref(0)));
            return;
        }
    }

    Mode mode_;
    Object scope_;  // can-frees (free variables) or the lvars (assignments)
    AnalysisError* error_;
    WalkStack stack_;
    std::vector<Object, gc_allocator<Object>> found_;
};

bool isListOfProperLists(Object list)
{
    if (properListLength(list) < 0) return false;
    for (Object p = list; p.isPair(); p = p.cdr())
        if (properListLength(p.car()) < 0) return false;
    return true;
}

}  // namespace

// Both lists are checked up front because the walk searches them at each reference and would not
// return from a circular one. On an error the result is EmptyList, which also means "no free
// variables", so callers must look at error.
Object findFreeVariables(Object iform, Object locals, Object canFrees, AnalysisError* error)
{
    if (properListLength(locals) < 0) {
        error->message = "proper list of locals required";
        error->irritants = EmptyList;
        return EmptyList;
    }
    if (!isListOfProperLists(canFrees)) {
        error->message = "list of proper lists required";
        error->irritants = EmptyList;
        return EmptyList;
    }
    IformWalker walker(IformWalker::Mode::FreeVariables, canFrees, error);
    Object found = walker.run(iform, locals);
    return error->failed() ? EmptyList : uniqueByIdentity(found);
}

Object findAssignedVariables(Object iform, Object lvars, AnalysisError* error)
{
    if (properListLength(lvars) < 0) {
        error->message = "proper list of lvars required";
        error->irritants = EmptyList;
        return EmptyList;
    }
    // The lvars become the walker's scope and the locals start empty, since this mode never
    // consults locals: an assignment is matched by the lvar's identity at whatever depth it
    // stands.
    IformWalker walker(IformWalker::Mode::AssignedVariables, lvars, error);
    Object found = walker.run(iform, EmptyList);
    return error->failed() ? EmptyList : uniqueByIdentity(found);
}

bool compileRefer(CodeBuilder* cb, Object lvar, Object locals, Object frees)
{
    // Locals are searched first, so an lvar in both lists becomes REFER_LOCAL. Indexes count from
    // 0: with locals (a b) and frees (c d), d gives REFER_FREE 1. Nothing is emitted when the
    // result is false.
    int64_t i = 0;
    for (Object p = locals; p.isPair(); p = p.cdr(), ++i) {
        if (p.car() == lvar) {
            cb->putInstruction1(instructionWord(Op::REFER_LOCAL), Object::makeFixnum(i));
            return true;
        }
    }
    i = 0;
    for (Object p = frees; p.isPair(); p = p.cdr(), ++i) {
        if (p.car() == lvar) {
            cb->putInstruction1(instructionWord(Op::REFER_FREE), Object::makeFixnum(i));
            return true;
        }
    }
    return false;
}

}  // namespace scheme
