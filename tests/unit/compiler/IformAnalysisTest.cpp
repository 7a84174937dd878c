// The free-variable and assigned-variable walks and the access emitter.
#include <gtest/gtest.h>

#include "compiler/CodeBuilder.h"
#include "compiler/IformAnalysis.h"
#include "CompilerTestSupport.h"

namespace scheme {
namespace {

using namespace test;

// These helpers build intermediate forms as plain vectors whose element 0 is a numeric tag. An
// lvar uses tag 1 but is a variable, not a form to walk, and the analysis rejects it as one. Its
// name is in element 1, where setsOf reads it.
Object lvar(const char* name) { return vec({fx(1), sym(name), FalseValue, fx(0), fx(0)}); }
Object cnst(Object v) { return vec({fx(0), v}); }
Object lref(Object lv) { return vec({fx(5), lv}); }
Object lset(Object lv, Object val) { return vec({fx(6), lv, val}); }
Object gref(const char* name) { return vec({fx(7), sym(name)}); }
Object gset(const char* name, Object val) { return vec({fx(8), sym(name), val}); }
Object undef() { return vec({fx(9)}); }
Object iff(Object t, Object a, Object b) { return vec({fx(10), t, a, b}); }
// The body is a list in element 1, which DeepAndCyclicIforms replaces to build a cycle.
Object seq(std::initializer_list<Object> body) { return vec({fx(3), list(body), FalseValue}); }
Object asmf(std::initializer_list<Object> args) { return vec({fx(11), insn(Op::CONS), list(args)}); }
Object define(const char* name, Object val) { return vec({fx(12), sym(name), val}); }
Object callcc(Object proc) { return vec({fx(13), proc, FalseValue}); }
// The procedure comes before its arguments in the vector, although the walk visits the arguments
// first, as the expected "(x z y)" for call args shows.
Object call(Object proc, std::initializer_list<Object> args)
{
    return vec({fx(14), proc, list(args), FalseValue, FalseValue, fx(0), fx(0)});
}
// Initial values and body are separate elements because the walk treats them differently: the
// initial values still see the outer locals, while the body sees the new lvars.
Object let(Object lvars, Object inits, Object body)
{
    return vec({fx(2), sym("let"), lvars, inits, body, FalseValue, FalseValue, FalseValue});
}
Object lambda(Object lvars, Object body)
{
    return vec({fx(4), FalseValue, sym("f"), fx(1), FalseValue, lvars, body, EmptyList, EmptyList});
}
Object receive(Object lvars, Object vals, Object body)
{
    return vec({fx(18), lvars, fx(1), FalseValue, vals, body, FalseValue});
}
Object lst(std::initializer_list<Object> args) { return vec({fx(16), list(args)}); }
// The body is element 1, so a test can create the label first and then store a body that refers
// back to it.
Object label(Object body) { return vec({fx(15), body, FalseValue}); }

// Turns a result or an error into one string, so a table can hold both kinds of expectation. An
// error shows its message and then its irritants, for example "error: unknown iform (19)".
std::string freeOf(Object iform, Object locals, Object canFrees)
{
    AnalysisError error;
    Object r = findFreeVariables(iform, locals, canFrees, &error);
    if (error.failed()) return std::string("error: ") + error.message + " " + show(error.irritants);
    return show(r);
}

// Reports the names of the assigned lvars rather than the vectors themselves, which would print
// with all their elements.
std::string setsOf(Object iform, Object lvars)
{
    AnalysisError error;
    Object r = findAssignedVariables(iform, lvars, &error);
    if (error.failed()) return std::string("error: ") + error.message + " " + show(error.irritants);
    // Shown by their names.
    Object names = EmptyList;
    // Consing onto the front reverses a list, so the walk starts from the reversed result and ends
    // with the names in the original order.
    for (Object p = reverseList(r); p.isPair(); p = p.cdr()) names = cons(p.car().toVector()->ref(1), names);
    return show(names);
}

TEST(IformAnalysis, FindFree)
{
    Object x = lvar("x");
    Object y = lvar("y");
    Object z = lvar("z");
    Object loop = label(undef());
    // A label whose body calls back to the same label.
    loop.toVector()->set(1, seq({lref(x), call(loop, {lref(y)})}));
    // Expected lists have the latest find first and keep one entry per variable, so reading x, y,
    // x, z gives "(z y x)". A name counts if it is in one of the can-frees lists and not among the
    // locals, except that an assigned variable is reported even when it is local.
    struct Case {
        const char* name;
        Object iform, locals, canFrees;
        const char* expected;
    } cases[] = {
        {"captured local", lref(x), EmptyList, list({list({sym("x")})}), "(x)"},
        {"own local", lref(x), list({sym("x")}), list({list({sym("x")})}), "()"},
        {"not capturable", lref(x), EmptyList, list({list({sym("y")})}), "()"},
        {"global in can-frees", gref("car"), EmptyList, list({list({sym("car")})}), "(car)"},
        {"global elsewhere", gref("car"), EmptyList, list({list({sym("cdr")})}), "()"},
        {"assign ignores locals", lset(x, cnst(fx(1))), list({sym("x")}), list({list({sym("x")})}), "(x)"},
        {"order and duplicates", seq({lref(x), lref(y), lref(x), lref(z)}), EmptyList,
         list({list({sym("x"), sym("y")}), list({sym("z")})}), "(z y x)"},
        {"if parts in order", iff(lref(x), lref(y), lref(z)), EmptyList, list({list({sym("x"), sym("y"), sym("z")})}),
         "(z y x)"},
        {"call args then proc", call(lref(x), {lref(y), lref(z)}), EmptyList,
         list({list({sym("x"), sym("y"), sym("z")})}), "(x z y)"},
        {"let inits then body", let(list({y}), list({lref(x)}), lref(z)), EmptyList,
         list({list({sym("x"), sym("y"), sym("z")})}), "(z x)"},
        // Below a binding form the locals are lvars, so only can-frees decide.
        {"let body sees lvars", let(list({y}), list({cnst(fx(1))}), lref(y)), list({sym("y")}),
         list({list({sym("y")})}), "(y)"},
        {"lambda", lambda(list({x}), seq({lref(x), gref("g")})), EmptyList, list({list({sym("x"), sym("g")})}),
         "(g x)"},
        {"receive", receive(list({x}), lref(y), lref(z)), EmptyList, list({list({sym("y"), sym("z")})}), "(z y)"},
        {"define, global set, call/cc, asm, list",
         seq({define("d", lref(x)), gset("e", lref(y)), callcc(lref(z)), asmf({lref(x)}), lst({lref(y)})}), EmptyList,
         list({list({sym("x"), sym("y"), sym("z")})}), "(z y x)"},
        {"looping label walked once", loop, EmptyList, list({list({sym("x"), sym("y")})}), "(y x)"},
        {"constants", seq({cnst(sym("x")), undef(), vec({fx(17)})}), EmptyList, list({list({sym("x")})}), "()"},
        {"lvar is not an iform", x, EmptyList, EmptyList, "error: unknown iform (1)"},
        {"tag 19", vec({fx(19)}), EmptyList, EmptyList, "error: unknown iform (19)"},
        {"negative tag", vec({fx(-1)}), EmptyList, EmptyList, "error: unknown iform (-1)"},
        {"not a vector", fx(3), EmptyList, EmptyList, "error: malformed iform ()"},
        {"empty vector", vec({}), EmptyList, EmptyList, "error: malformed iform ()"},
        {"short $IF", vec({fx(10), cnst(fx(1))}), EmptyList, EmptyList, "error: malformed iform: too few elements (10)"},
        {"improper body", vec({fx(3), cons(cnst(fx(1)), fx(2)), FalseValue}), EmptyList, EmptyList,
         "error: malformed iform: list required (3)"},
        {"bad lvar", lref(fx(4)), EmptyList, list({list({sym("x")})}), "error: malformed iform: lvar required (5)"},
        {"improper locals", lref(x), cons(sym("x"), fx(1)), EmptyList, "error: proper list of locals required ()"},
        {"bad can-frees", lref(x), EmptyList, list({fx(1)}), "error: list of proper lists required ()"},
    };
    for (const Case& c : cases) EXPECT_EQ(freeOf(c.iform, c.locals, c.canFrees), c.expected) << c.name;
}

TEST(IformAnalysis, FindSets)
{
    Object v = lvar("v");
    Object w = lvar("w");
    // Results again put the latest find first. In lset of v around lset of w, the target v is
    // recorded before the value is walked, giving "(w v)". Only lvars in the given list count, and
    // assigning one twice adds it once.
    struct Case {
        const char* name;
        Object iform, lvars;
        const char* expected;
    } cases[] = {
        {"assigned", lset(v, cnst(fx(1))), list({v}), "(v)"},
        {"other lvar", lset(v, cnst(fx(1))), list({w}), "()"},
        {"nested value", lset(v, lset(w, cnst(fx(1)))), list({v, w}), "(w v)"},
        {"duplicates", seq({lset(v, cnst(fx(1))), lset(w, undef()), lset(v, undef())}), list({v, w}), "(w v)"},
        {"through let, lambda, receive, if, call",
         let(list({w}), list({lset(w, undef())}),
             lambda(list({}), receive(list({}), iff(undef(), undef(), call(undef(), {lset(v, undef())})), undef()))),
         list({v, w}), "(v w)"},
        {"refs do not count", seq({lref(v), gref("g")}), list({v}), "()"},
        {"unknown", vec({fx(1), sym("x")}), list({v}), "error: unknown iform (1)"},
        {"improper lvars", undef(), cons(v, v), "error: proper list of lvars required ()"},
    };
    for (const Case& c : cases) EXPECT_EQ(setsOf(c.iform, c.lvars), c.expected) << c.name;
}

TEST(IformAnalysis, DeepAndCyclicIforms)
{
    // Deep nesting walks without native recursion.
    Object x = lvar("x");
    Object deep = lref(x);
    // Each step wraps the last form as the value of another assignment to x. 50000 levels would
    // risk exhausting the native stack in a recursive walk, and the repeated target must still
    // collapse to a single x.
    for (int i = 0; i < 50000; i++) deep = lset(x, deep);
    EXPECT_EQ(freeOf(deep, EmptyList, list({list({sym("x")})})), "(x)");
    // A vector cycle that is not a label loop ends with an error.
    Object s = seq({undef()});
    // The sequence now holds itself as its only body form. Labels are the one place where a loop
    // is legal, so here the walk has to give up on depth instead of running forever.
    s.toVector()->set(1, list({s}));
    EXPECT_EQ(freeOf(s, EmptyList, EmptyList), "error: iform nested too deeply ()");
    // A cyclic list.
    Object body = list({undef(), undef()});
    // The two-element list now runs in a circle and never reaches an empty list. The check for a
    // proper list must detect that before the body is walked, or it would not end.
    body.cdr().toPair()->cdr = body;
    EXPECT_EQ(freeOf(vec({fx(3), body, FalseValue}), EmptyList, EmptyList),
              "error: malformed iform: list required (3)");
}

TEST(IformAnalysis, CompileRefer)
{
    Object a = lvar("a");
    Object b = lvar("b");
    Object c = lvar("c");
    CodeBuilder cb;
    // Here c is third among the locals and gives index 2. Next, a is missing from the locals but
    // first among the free variables, giving REFER_FREE 0. In the third call it is in neither
    // list, so the result is false and no instruction may be added, as the emitted code confirms.
    EXPECT_TRUE(compileRefer(&cb, c, list({a, b, c}), EmptyList));
    EXPECT_TRUE(compileRefer(&cb, a, list({b}), list({a})));
    EXPECT_FALSE(compileRefer(&cb, a, list({b}), list({c})));
    EXPECT_EQ(show(cb.emit()), "(REFER_LOCAL 2 REFER_FREE 0)");
}

TEST(IformAnalysis, UniqueByIdentity)
{
    // The first occurrence decides the place and the order is then reversed: a, b, a, c keeps a,
    // b, c and returns "(c b a)".
    EXPECT_EQ(show(uniqueByIdentity(list({sym("a"), sym("b"), sym("a"), sym("c")}))), "(c b a)");
    EXPECT_EQ(show(uniqueByIdentity(EmptyList)), "()");
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

TEST(IformAnalysis, UniqueByIdentityPastTheLinearLimit)
{
    // 40 distinct symbols, each three times: the result keeps the reverse
    // order of first occurrence whichever way duplicates are found.
    Object l = EmptyList;
    // Consing from 39 down to 0 makes each round read s0 to s39 from the front, and the three
    // rounds stand one after another. Interning makes repeats of a name the same object, which is
    // what identity comparison needs.
    for (int round = 0; round < 3; round++)
        for (int i = 39; i >= 0; i--) l = cons(test::sym(std::string("s").append(std::to_string(i)).c_str()), l);
    Object r = uniqueByIdentity(l);
    int n = 0;
    // The reversed result starts with s39 and ends with s0, so position n must hold s(39 - n). The
    // count of 40 afterwards catches both a lost symbol and a duplicate left in.
    for (Object p = r; p.isPair(); p = p.cdr(), ++n)
        EXPECT_EQ(p.car(), test::sym(std::string("s").append(std::to_string(39 - n)).c_str()));
    EXPECT_EQ(n, 40);
}

}  // namespace
}  // namespace scheme
