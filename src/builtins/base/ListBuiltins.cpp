// The builtins over pairs and lists, and uniqEq for the compiler's analyses.
//
// Every "list" check is Object::isList, which ends on a cycle, so no builtin
// here loops on a circular list. Builtins that change lists (append!) check
// every argument before they change anything.
#include "builtins/base/ListBuiltins.h"

#include "core/Builtin.h"
#include "core/Closure.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"

namespace scheme {

// Takes pairs and lists apart, builds, joins and searches them, and reads or sets the source
// information of pairs and closures. The builtins check their arguments and then walk the pairs
// directly or call the core list helpers. uniqEq stands apart: it is called from C++ and checks
// nothing. Results often share structure with the arguments, as with list-tail, memq, assq and the
// last argument of append, so changing a result can change the caller's list.
Object uniqEq(Object list)
{
    Object result = EmptyList;
    for (Object p = list; p.isPair(); p = p.cdr()) {
        const Object x = p.car();
        bool seen = false;
        // The result so far serves as the set of elements seen, so the time grows with the square
        // of the number of distinct elements in the worst case. For (a b a) it goes (a), then (b
        // a), and the second a is found and skipped.
        for (Object r = result; r.isPair(); r = r.cdr()) {
            if (r.car() == x) {
                seen = true;
                break;
            }
        }
        if (!seen) result = cons(x, result);
    }
    return result;
}

Object consEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "cons", argc, 2));
    return cons(argv[0], argv[1]);
}

Object carEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "car", argc, 1));
    KELP_CHECK(checkPair(vm, "car", argv[0]));
    return argv[0].car();
}

Object cdrEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "cdr", argc, 1));
    KELP_CHECK(checkPair(vm, "cdr", argv[0]));
    return argv[0].cdr();
}

Object setCarBangEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "set-car!", argc, 2));
    KELP_CHECK(checkPair(vm, "set-car!", argv[0]));
    // The pair is changed in place, so every list that shares it sees the new car.
    argv[0].toPair()->car = argv[1];
    return UnspecifiedValue;
}

Object setCdrBangEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "set-cdr!", argc, 2));
    KELP_CHECK(checkPair(vm, "set-cdr!", argv[0]));
    argv[0].toPair()->cdr = argv[1];
    return UnspecifiedValue;
}

Object nullPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "null?!", argc, 1));
    return makeBoolean(argv[0] == EmptyList);
}

Object listPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "list?", argc, 1));
    return makeBoolean(argv[0].isList());
}

Object lengthEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "length", argc, 1));
    // The list check comes first because counting pairs would not end on a circular list.
    KELP_CHECK(checkList(vm, "length", argv[0]));
    return Object::makeFixnum(listLength(argv[0]));
}

Object listRefEx(VM* vm, int argc, Object* argv)
{
    const char* who = "list-ref";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    // Built before the walk moves on, as all three errors report the original list and index.
    const Object irritants = makeList2(argv[0], argv[1]);
    int64_t k = argv[1].toFixnum();
    if (k < 0) return raiseAssertionViolation(vm, who, "index out of range", irritants);
    Object p = argv[0];
    for (; k > 0; k--) {
        // The pairs ran out before k steps were taken: (list-ref '(a b) 3) steps to (b), then to
        // (), and stops here with one step left.
        if (!p.isPair()) return raiseAssertionViolation(vm, who, "index out of range", irritants);
        p = p.cdr();
    }
    // All k steps were taken but no pair is left: (list-ref '(a b) 2) ends on () and raises here.
    // The list itself is not checked as a whole, so an improper or circular one works as long as
    // the k-th pair exists.
    if (!p.isPair()) return raiseAssertionViolation(vm, who, "proper list required", irritants);
    return p.car();
}

Object listTailEx(VM* vm, int argc, Object* argv)
{
    const char* who = "list-tail";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    int64_t k = argv[1].toFixnum();
    if (k < 0) return raiseAssertionViolation(vm, who, "index out of range", makeList2(argv[0], argv[1]));
    Object p = argv[0];
    // k may equal the length: (list-tail '(a b) 2) gives (). With k = 0 the loop does not run and
    // the first argument comes back whatever its type. The tail returned is shared, not copied.
    for (; k > 0; k--) {
        if (!p.isPair()) return raiseAssertionViolation(vm, who, "proper list required", makeList2(argv[0], argv[1]));
        p = p.cdr();
    }
    return p;
}

namespace {

// Checks a1 .. a(n-1) right to left (the rightmost bad one is reported).
bool checkAppendArguments(VM* vm, const char* who, int argc, Object* argv)
{
    // The last argument is left out because it may be any object; it becomes the tail of the
    // result. With a single argument nothing is checked.
    for (int i = argc - 2; i >= 0; i--) {
        if (!checkList(vm, who, argv[i])) return false;
    }
    return true;
}

}  // namespace

Object appendEx(VM* vm, int argc, Object* argv)
{
    // Without this return, argv[argc - 1] below would read in front of the array.
    if (argc == 0) return EmptyList;
    KELP_CHECK(checkAppendArguments(vm, "append", argc, argv));
    Object result = argv[argc - 1];
    // Going right to left, each list is put in front of a finished tail and so is walked once.
    // Left to right, the growing front part would be walked again for every argument.
    for (int i = argc - 2; i >= 0; i--) result = appendTwoLists(argv[i], result);
    return result;
}

Object appendBangEx(VM* vm, int argc, Object* argv)
{
    if (argc == 0) return EmptyList;
    KELP_CHECK(checkAppendArguments(vm, "append!", argc, argv));
    Object result = argv[argc - 1];
    for (int i = argc - 2; i >= 0; i--) {
        // An empty list has no last pair to link from, so it is passed over and left out of the
        // result.
        if (argv[i] == EmptyList) continue;
        Object last = argv[i];
        while (last.cdr().isPair()) last = last.cdr();
        // For (append! x '() y) with x = (a) and y = (b), the result starts as y, the empty list
        // is skipped, and the cdr of x is set to y. x itself is now (a b) and is returned.
        last.toPair()->cdr = result;
        result = argv[i];
    }
    return result;
}

Object append2Ex(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "append2", argc, 2));
    // The first argument must be a pair, so append2 refuses an empty first list, which append
    // accepts.
    KELP_CHECK(checkPair(vm, "append2", argv[0]));
    // An improper tail is dropped, but a circular list has no end to copy to.
    KELP_CHECK(checkType(vm, "append2", "list", argv[0], !isCircular(argv[0])));
    return appendTwoLists(argv[0], argv[1]);
}

Object reverseEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "reverse", argc, 1));
    KELP_CHECK(checkList(vm, "reverse", argv[0]));
    return reverseList(argv[0]);
}

namespace {

// Shared search of memq, memv and member, which differ only in the test passed as same. The test
// gets the list's element first and the object looked for second.
template <class Same>
Object memberBy(VM* vm, const char* who, int argc, Object* argv, Same same)
{
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkList(vm, who, argv[1]));
    for (Object p = argv[1]; p.isPair(); p = p.cdr()) {
        // The answer is the rest of the list from the match on, not the element: (memq 'b '(a b
        // c)) gives (b c), sharing its pairs with the argument.
        if (same(p.car(), argv[0])) return p;
    }
    return FalseValue;
}

}  // namespace

Object memqEx(VM* vm, int argc, Object* argv)
{
    return memberBy(vm, "memq", argc, argv, [](Object a, Object b) { return a == b; });
}

Object memvEx(VM* vm, int argc, Object* argv)
{
    return memberBy(vm, "memv", argc, argv, [](Object a, Object b) { return a.eqv(b); });
}

Object memberEx(VM* vm, int argc, Object* argv)
{
    return memberBy(vm, "member", argc, argv, [](Object a, Object b) { return equalObjects(a, b); });
}

Object assqEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "assq", argc, 2));
    KELP_CHECK(checkList(vm, "assq", argv[1]));
    for (Object p = argv[1]; p.isPair(); p = p.cdr()) {
        // Elements that are not pairs never match.
        const Object entry = p.car();
        // isPair must come first, since car is meaningful only on a pair. The entry itself is
        // returned, so set-cdr! on it updates the association list.
        if (entry.isPair() && entry.car() == argv[0]) return entry;
    }
    return FalseValue;
}

Object listToVectorEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "list->vector", argc, 1));
    KELP_CHECK(checkList(vm, "list->vector", argv[0]));
    return makeVectorFromList(argv[0]);
}

Object sourceInfoEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "source-info", argc, 1));
    const Object o = argv[0];
    if (o.isPair()) return pairSourceInfo(o);
    if (o.isClosure()) return o.toClosure()->sourceInfo;
    return FalseValue;
}

Object setSourceInfoBangEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "set-source-info!", argc, 2));
    const Object o = argv[0];
    if (o.isPair()) {
        setPairSourceInfo(o, argv[1]);
    } else if (o.isClosure()) {
        o.toClosure()->sourceInfo = argv[1];
    }
    // The object comes back in every case. One that is neither a pair nor a closure is returned
    // with nothing recorded, and source-info answers #f for it.
    return o;
}

}  // namespace scheme
