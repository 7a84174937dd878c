// The regexp builtins and applied match objects.
//
// A Regexp whose pattern failed to compile keeps its error; every builtin
// that would search with it raises that error instead (each time), and a
// search error raises too: nothing answers as if no match had been found.
#include <climits>

#include "builtins/data/RegexpBuiltins.h"

#include "builtins/data/Regexp.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"

namespace scheme {

namespace {

bool checkRegexp(VM* vm, const char* who, Object o) { return checkType(vm, who, "regexp", o, o.isRegexp()); }

Object raiseRecorded(VM* vm, const char* who, Object message, Object irritants)
{
    return raiseAssertionViolation(vm, makeStringFromCString(who), message, irritants);
}

// The checks that every searching builtin shares: regexp, string subject,
// and a pattern that compiled.
bool checkSearch(VM* vm, const char* who, Object re, Object subject)
{
    if (!checkRegexp(vm, who, re) || !checkString(vm, who, subject)) return false;
    Regexp* r = re.toRegexp();
    if (r->hasError()) {
        raiseRecorded(vm, who, r->errorMessage(), r->errorIrritants());
        return false;
    }
    return true;
}

// The five match accessors: #f passes through, then a RegMatch and an
// optional fixnum index; a recorded index failure is raised.
template <class Get>
Object accessMatch(VM* vm, const char* who, int argc, Object* argv, Get get)
{
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    if (argv[0] == FalseValue) return FalseValue;
    KELP_CHECK(checkType(vm, who, "regexp", argv[0], argv[0].isRegMatch()));
    int64_t k = 0;
    if (argc == 2) {
        KELP_CHECK(checkFixnum(vm, who, argv[1]));
        k = argv[1].toFixnum();
    }
    RegMatch* m = argv[0].toRegMatch();
    if (k < INT_MIN || k > INT_MAX) {
        return raiseAssertionViolation(vm, who, "submatch index out of range", makeList1(Object::makeFixnum(k)));
    }
    const Object result = get(m, static_cast<int>(k));
    if (m->hasError()) return raiseRecorded(vm, who, m->errorMessage(), m->errorIrritants());
    return result;
}

}  // namespace

Object regexpPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "regexp?", argc, 1));
    return makeBoolean(argv[0].isRegexp());
}

Object regexpToStringEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "regexp->string", argc, 1));
    KELP_CHECK(checkRegexp(vm, "regexp->string", argv[0]));
    const CodePointString& pattern = argv[0].toRegexp()->pattern();
    const size_t nul = pattern.find(0);
    return makeStringFromCodePointString(nul == CodePointString::npos ? pattern : pattern.substr(0, nul));
}

Object stringToRegexpEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "string->regexp", argc, 1));
    KELP_CHECK(checkString(vm, "string->regexp", argv[0]));
    return makeRegexp(argv[0].toString()->data());
}

Object rxmatchEx(VM* vm, int argc, Object* argv)
{
    const char* who = "rxmatch";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkSearch(vm, who, argv[0], argv[1]));
    Regexp* r = argv[0].toRegexp();
    const Object result = r->match(argv[1]);
    if (r->hasError()) return raiseRecorded(vm, who, r->errorMessage(), r->errorIrritants());
    return result;
}

namespace {

template <class Replace>
Object replaceBy(VM* vm, const char* who, int argc, Object* argv, Replace replace)
{
    KELP_CHECK(checkArgumentCount(vm, who, argc, 3));
    KELP_CHECK(checkSearch(vm, who, argv[0], argv[1]));
    KELP_CHECK(checkString(vm, who, argv[2]));
    Regexp* r = argv[0].toRegexp();
    const Object result = replace(r);
    if (r->hasError()) return raiseRecorded(vm, who, r->errorMessage(), r->errorIrritants());
    return result;
}

}  // namespace

Object regexpReplaceEx(VM* vm, int argc, Object* argv)
{
    return replaceBy(vm, "regexp-replace", argc, argv, [&](Regexp* r) { return r->replace(argv[1], argv[2]); });
}

Object regexpReplaceAllEx(VM* vm, int argc, Object* argv)
{
    return replaceBy(vm, "regexp-replace-all", argc, argv,
                     [&](Regexp* r) { return r->replaceAll(argv[1], argv[2]); });
}

Object rxmatchStartEx(VM* vm, int argc, Object* argv)
{
    return accessMatch(vm, "rxmatxh-start", argc, argv,
                       [](RegMatch* m, int k) { return Object::makeFixnum(m->start(k)); });
}

Object rxmatchEndEx(VM* vm, int argc, Object* argv)
{
    return accessMatch(vm, "rxmatch-end", argc, argv, [](RegMatch* m, int k) { return Object::makeFixnum(m->end(k)); });
}

Object rxmatchBeforeEx(VM* vm, int argc, Object* argv)
{
    return accessMatch(vm, "rxmatch-before", argc, argv, [](RegMatch* m, int k) { return m->before(k); });
}

Object rxmatchAfterEx(VM* vm, int argc, Object* argv)
{
    return accessMatch(vm, "rxmatch-after", argc, argv, [](RegMatch* m, int k) { return m->after(k); });
}

Object rxmatchSubstringEx(VM* vm, int argc, Object* argv)
{
    return accessMatch(vm, "rxmatch-substring", argc, argv, [](RegMatch* m, int k) { return m->substring(k); });
}

// A match object in operator position: (m) the whole match, (m k) submatch
// k, (m 'after) and (m 'before) the text around the whole match.
Object applyRegMatch(VM* vm, int argc, Object* argv)
{
    if (argc == 2 && argv[1] == internLiteral("after")) return rxmatchAfterEx(vm, 1, argv);
    if (argc == 2 && argv[1] == internLiteral("before")) return rxmatchBeforeEx(vm, 1, argv);
    return rxmatchSubstringEx(vm, argc, argv);
}

}  // namespace scheme
