// Evaluation and control builtins: values, apply, eval, eval-compiled,
// vm/apply, macroexpand-1, load, exit, procedure?, symbol-value,
// set-symbol-value!, make-instruction, make-compiler-instruction,
// %get-closure-name, get-remaining-input-string; and the error builtins
// throw, error, assertion-violation.
//
// apply, eval and eval-compiled do no evaluation themselves: they schedule
// a call on the VM and return, and the run loop makes it after they have
// returned, in the same run. vm/apply, macroexpand-1 and load call back into
// Scheme in a nested run.
#include <cstdlib>

#include "builtins/data/EqHashTable.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

namespace scheme {

Object valuesEx(VM* vm, int argc, Object* argv) { return vm->setValues(argc, argv); }

Object applyEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, "apply", argc, 2));
    KELP_CHECK(checkProcedure(vm, "apply", argv[0]));
    KELP_CHECK(checkList(vm, "apply", argv[argc - 1]));
    // (p a1 ... ak L): p is called with a1 ... ak and L's elements, in
    // place of apply (a tail call).
    vm->scheduleApply(argc);
    return UnspecifiedValue;
}

Object evalEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "eval", argc, 2));
    // The environment argument is ignored: one global namespace.
    vm->scheduleEval(argv[0]);
    return UnspecifiedValue;
}

Object evalCompiledEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "eval-compiled", argc, 1));
    KELP_CHECK(checkVector(vm, "eval-compiled", argv[0]));
    return vm->scheduleEvalCompiled(argv[0]);
}

Object vmSlashApplyEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "vm-apply", argc, 2));
    KELP_CHECK(checkList(vm, "vm-apply", argv[0]));
    KELP_CHECK(checkList(vm, "vm-apply", argv[1]));
    return vm->vmApply(argv[0], argv[1]);
}

Object macroexpand1Ex(VM* vm, int argc, Object* argv)
{
    static Object macroexpand = Object();
    KELP_CHECK(checkArgumentCount(vm, "macroexpand1", argc, 1));
    if (macroexpand == Object()) macroexpand = internLiteral("pass1/macroexpand");
    return vm->callGlobalWith1(macroexpand, argv[0]);
}

Object loadEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "load", argc, 1));
    KELP_CHECK(checkString(vm, "load", argv[0]));
    if (!vm->loadFile(argv[0])) {
        return raiseIoFileDoesNotExist(vm, argv[0], makeStringFromCString("load"),
                                       makeStringFromCString("cannot open file"), makeList1(argv[0]));
    }
    return UnspecifiedValue;
}

// The exit status of an (exit obj) argument: #t 0, #f 1, a fixnum its value
// (but a failure whose low eight bits are 0 must not read as success).
static int exitStatusOf(Object argument)
{
    if (argument == TrueValue) return 0;
    if (!argument.isFixnum()) return 1;
    const int64_t n = argument.toFixnum();
    if (n != 0 && (n & 0xff) == 0) return 1;
    return static_cast<int>(n);
}

Object exitEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCountBetween(vm, "exit", argc, 0, 1));
    vm->exitWithStatus(argc == 0 ? 0 : exitStatusOf(argv[0]));
    return UnspecifiedValue;  // not reached
}

Object procedurePEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "procedure", argc, 1));
    return makeBoolean(argv[0].isProcedure());
}

Object symbolValueEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "symbol-value", argc, 1));
    KELP_CHECK(checkSymbol(vm, "symbol-value", argv[0]));
    return vm->globalValue(argv[0]);
}

Object setSymbolValueBangEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "set-symbol-value", argc, 2));
    KELP_CHECK(checkSymbol(vm, "set-symbol-value", argv[0]));
    // Updates an existing cell, so code that resolved it sees the value.
    vm->defineGlobal(argv[0], argv[1]);
    return UnspecifiedValue;
}

Object makeInstructionEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "make-instruction", argc, 1));
    KELP_CHECK(checkFixnum(vm, "make-instruction", argv[0]));
    return Object::makeInstruction(static_cast<word>(argv[0].toFixnum()));
}

Object makeCompilerInstructionEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "make-compiler-instruction", argc, 1));
    KELP_CHECK(checkFixnum(vm, "make-compiler-instruction", argv[0]));
    return Object::makeCompilerInstruction(static_cast<word>(argv[0].toFixnum()));
}

Object internalGetClosureNameEx(VM*, int, Object*) { return makeStringFromCString("<unknown>"); }

Object getRemainingInputStringEx(VM* vm, int, Object*)
{
    return raiseNotImplemented(vm, "get-remaning-input-string", EmptyList);
}

// --- Errors ----------------------------------------------------------------------

Object throwEx(VM* vm, int argc, Object* argv)
{
    if (argc != 1) return raiseWrongArgumentCount(vm, "throw", 1, argc, EmptyList);
    vm->throwWithStackTrace(argv[0]);
    return UnspecifiedValue;  // not reached
}

namespace {
Object raiseFromScheme(VM* vm, int argc, Object* argv, const char* who, bool isError)
{
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 2));
    const Object w = argv[0];
    KELP_CHECK(checkType(vm, who, "symbol, string or #f", w, w == FalseValue || w.isString() || w.isSymbol()));
    KELP_CHECK(checkString(vm, who, argv[1]));
    Object irritants = EmptyList;
    for (int i = argc - 1; i >= 2; i--) irritants = cons(argv[i], irritants);
    return isError ? raiseSimpleCondition(vm, "&error-rcd", "&error", 0, w, argv[1], irritants)
                   : raiseSimpleCondition(vm, "&assertion-rcd", "&assertion", 0, w, argv[1], irritants);
}
}  // namespace

Object errorEx(VM* vm, int argc, Object* argv) { return raiseFromScheme(vm, argc, argv, "error", true); }

Object assertionViolationEx(VM* vm, int argc, Object* argv)
{
    return raiseFromScheme(vm, argc, argv, "assertion-violation", false);
}

}  // namespace scheme
