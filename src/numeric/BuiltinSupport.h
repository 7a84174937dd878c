// BuiltinSupport: the argument checks of the numeric builtins, private to
// the numeric tower. Each answers true when the argument is fine and
// otherwise raises the wrong-type condition (who, type word, the object,
// empty irritants) and answers false, for use with KELP_CHECK.
#ifndef SCHEME_NUMERIC_BUILTINSUPPORT_H
#define SCHEME_NUMERIC_BUILTINSUPPORT_H

#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Number.h"

namespace scheme::numeric_detail {

inline bool checkReal(VM* vm, const char* who, Object x) { return checkType(vm, who, "real", x, objectIsReal(x)); }

inline bool checkAnyNumber(VM* vm, const char* who, Object x)
{
    return checkType(vm, who, "number", x, objectIsNumber(x));
}

inline bool checkRationalNumber(VM* vm, const char* who, Object x)
{
    return checkType(vm, who, "rational number", x, objectIsRational(x));
}

inline bool checkIntegerValued(VM* vm, const char* who, Object x)
{
    return checkType(vm, who, "integer", x, objectIsNumber(x) && numberIsIntegerValued(x));
}

inline bool checkExactInteger(VM* vm, const char* who, Object x)
{
    return checkType(vm, who, "exact integer", x, objectIsExactInteger(x));
}

inline bool checkFlonum(VM* vm, const char* who, Object x) { return checkType(vm, who, "flonum", x, x.isFlonum()); }

inline bool checkFixnumArgument(VM* vm, const char* who, Object x)
{
    return checkType(vm, who, "fixnum", x, x.isFixnum());
}

// The list of all arguments, for "out of range" irritants.
inline Object argumentList(int argc, const Object* argv)
{
    Object list = EmptyList;
    for (int i = argc; i-- > 0;) list = cons(argv[i], list);
    return list;
}

}  // namespace scheme::numeric_detail

#endif  // SCHEME_NUMERIC_BUILTINSUPPORT_H
