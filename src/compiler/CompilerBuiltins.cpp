// The builtins behind the code builder, the iform analyses and the label
// fix-up. The compiler image is their main caller, but programs can reach
// them too, so each checks its argument count and the shapes it walks and
// raises an &assertion instead of reading outside an object.
#include "compiler/CodeBuilder.h"
#include "compiler/IformAnalysis.h"
#include "compiler/Iform.h"
#include "compiler/LabelFixup.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"

namespace scheme {

namespace {

// The methods below call toCodeBuilder only after this test has passed, since the conversion is
// meaningful only for an object that really holds a builder.
bool checkCodeBuilder(VM* vm, const char* who, Object x)
{
    return checkType(vm, who, "code-builder", x, x.isCodeBuilder());
}

// code-builder-put-extraN!: the builder, then N words put in order.
Object putExtras(VM* vm, const char* who, int argc, Object* argv, int n)
{
    // The builder itself counts as an argument, so three words mean argc must be 4. The loop below
    // then reads argv[1] to argv[3] and stays inside the argument array.
    KELP_CHECK(checkArgumentCount(vm, who, argc, n + 1));
    KELP_CHECK(checkCodeBuilder(vm, who, argv[0]));
    CodeBuilder* cb = argv[0].toCodeBuilder();
    // The words reach the builder one by one in argument order, and that is the order in which
    // they will stand in the code. Nothing here tests what kind of object each word is.
    for (int i = 1; i <= n; i++) cb->putExtra(argv[i]);
    return UnspecifiedValue;
}

}  // namespace

Object makeCodeBuilderEx(VM* vm, int argc, Object* argv)
{
    return makeCodeBuilder();
}

// This and the four builtins after it fix the word count and the name to report, and leave all
// checking to putExtras.
Object codeBuilderPutExtra1BangEx(VM* vm, int argc, Object* argv)
{
    return putExtras(vm, "code-builder-put1!", argc, argv, 1);
}

Object codeBuilderPutExtra2BangEx(VM* vm, int argc, Object* argv)
{
    return putExtras(vm, "code-builder-put2!", argc, argv, 2);
}

Object codeBuilderPutExtra3BangEx(VM* vm, int argc, Object* argv)
{
    return putExtras(vm, "code-builder-put3!", argc, argv, 3);
}

Object codeBuilderPutExtra4BangEx(VM* vm, int argc, Object* argv)
{
    return putExtras(vm, "code-builder-put4!", argc, argv, 4);
}

Object codeBuilderPutExtra5BangEx(VM* vm, int argc, Object* argv)
{
    return putExtras(vm, "code-builder-put5!", argc, argv, 5);
}

// Instructions go through their own entry points, apart from the extra words, because the builder
// tries to fuse an arriving instruction with the pending one. The number in the name counts
// operands only, so argc is that number plus two, for the builder and the instruction.
Object codeBuilderPutInsnArg0BangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "code-builder-put-insn-arg0!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkCodeBuilder(vm, who, argv[0]));
    argv[0].toCodeBuilder()->putInstruction0(argv[1]);
    return UnspecifiedValue;
}

Object codeBuilderPutInsnArg1BangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "code-builder-put-insn-arg1!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 3));
    KELP_CHECK(checkCodeBuilder(vm, who, argv[0]));
    argv[0].toCodeBuilder()->putInstruction1(argv[1], argv[2]);
    return UnspecifiedValue;
}

Object codeBuilderPutInsnArg2BangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "code-builder-put-insn-arg2!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 4));
    KELP_CHECK(checkCodeBuilder(vm, who, argv[0]));
    argv[0].toCodeBuilder()->putInstruction2(argv[1], argv[2], argv[3]);
    return UnspecifiedValue;
}

// Both arguments are checked before either builder changes, so a wrong second argument leaves the
// first one as it was. Words put into the second builder later do not show up in the first.
Object codeBuilderAppendBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "code-builder-append!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkCodeBuilder(vm, who, argv[0]));
    KELP_CHECK(checkCodeBuilder(vm, who, argv[1]));
    argv[0].toCodeBuilder()->append(argv[1].toCodeBuilder());
    return UnspecifiedValue;
}

// The builder stays usable after this call: more code can be added and emitted again, and a list
// handed out earlier is not extended by it.
Object codeBuilderEmitEx(VM* vm, int argc, Object* argv)
{
    const char* who = "code-builder-emit2";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkCodeBuilder(vm, who, argv[0]));
    return argv[0].toCodeBuilder()->emit();
}

// The analysis reports a malformed iform through error instead of raising, so failed() must be
// tested before the result is used.
Object pass3SlashFindFreeEx(VM* vm, int argc, Object* argv)
{
    const char* who = "find-free";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 3));
    AnalysisError error;
    Object result = findFreeVariables(argv[0], argv[1], argv[2], &error);
    if (error.failed()) return raiseAssertionViolation(vm, who, error.message, error.irritants);
    return result;
}

Object pass3SlashFindSetsEx(VM* vm, int argc, Object* argv)
{
    const char* who = "pass3/find-sets";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    AnalysisError error;
    Object result = findAssignedVariables(argv[0], argv[1], &error);
    if (error.failed()) return raiseAssertionViolation(vm, who, error.message, error.irritants);
    return result;
}

// Both lists are checked to be proper before compileRefer gets them. A false return from it means
// the variable could not be resolved and becomes an assertion naming that variable; success yields
// the fixnum 0.
Object pass3SlashCompileReferEx(VM* vm, int argc, Object* argv)
{
    const char* who = "pass3/compile-refer";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 4));
    KELP_CHECK(checkCodeBuilder(vm, who, argv[0]));
    KELP_CHECK(checkType(vm, who, "list", argv[2], properListLength(argv[2]) >= 0));
    KELP_CHECK(checkType(vm, who, "list", argv[3], properListLength(argv[3]) >= 0));
    if (!compileRefer(argv[0].toCodeBuilder(), argv[1], argv[2], argv[3]))
        return raiseAssertionViolation(vm, who, "bug? Unknown lvar", makeList1(argv[1]));
    return Object::makeFixnum(0);
}

// Builds a reference node and counts the reference in the variable itself. With a count of 2, the
// lvar is changed in place to 3 and the result is a two-element vector of the tag and that same
// lvar, not a copy.
Object dollarLocalRefEx(VM* vm, int argc, Object* argv)
{
    const char* who = "$localRefEx";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    Object lvar = argv[0];
    // The order of the tests matters: the length must be known to be sufficient before the count
    // slot is read.
    const bool shaped = lvar.isVector() && lvar.toVector()->length() >= iform::LvarLength &&
                        lvar.toVector()->ref(iform::LvarRefCount).isFixnum();
    KELP_CHECK(checkType(vm, who, "lvar", lvar, shaped));
    Vector* v = lvar.toVector();
    const int64_t count = v->ref(iform::LvarRefCount).toFixnum() + 1;
    // A count that has reached the largest fixnum stays there instead of overflowing; the
    // reference node is still made.
    if (Object::fitsFixnum(count)) v->set(iform::LvarRefCount, Object::makeFixnum(count));
    Object ref = makeVector(2);
    ref.toVector()->set(0, Object::makeFixnum(IformLocalRef));
    ref.toVector()->set(1, lvar);
    return ref;
}

Object dollarLabelEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "$label", argc, 1));
    Object label = makeVector(iform::LabelLength);
    label.toVector()->set(0, Object::makeFixnum(IformLabel));
    label.toVector()->set(1, argv[0]);
    label.toVector()->set(2, FalseValue);
    return label;
}

// Scans from the front and returns the first lvar whose symbol is the identical object, so an
// earlier binding hides a later one of the same name. Elements are checked as they are reached, so
// a malformed one behind the match goes unnoticed. No match gives #f.
Object pass1SlashFindSymbolInLvarsEx(VM* vm, int argc, Object* argv)
{
    const char* who = "pass1/find-symbol-in-lvars";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkType(vm, who, "list", argv[1], properListLength(argv[1]) >= 0));
    for (Object p = argv[1]; p.isPair(); p = p.cdr()) {
        Object lvar = p.car();
        const bool shaped = lvar.isVector() && lvar.toVector()->length() > static_cast<size_t>(iform::LvarSym);
        KELP_CHECK(checkType(vm, who, "lvar", lvar, shaped));
        if (lvar.toVector()->ref(iform::LvarSym) == argv[0]) return lvar;
    }
    return FalseValue;
}

// Only the outer vector is checked here; trouble found inside the code comes back through error
// and is raised under this builtin's name.
Object pass4SlashFixupLabelsEx(VM* vm, int argc, Object* argv)
{
    const char* who = "pass4/fixup-labels";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkVector(vm, who, argv[0]));
    FixupError error;
    Object result = fixupLabels(argv[0], &error);
    if (error.failed()) return raiseAssertionViolation(vm, who, error.message, error.irritants);
    return result;
}

}  // namespace scheme
