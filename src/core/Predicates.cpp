/*
 * Answers the broader type questions on Object by or-ing narrower tests, so a kind none of them
 * matches gets false; regexps and regexp matches count as procedures, not just closures and subrs.
 */
#include "core/Object.h"

namespace scheme {

bool Object::isProcedure() const
{
    return isClosure() || isSubr() || isRegexp() || isRegMatch() || isCallable();
}

bool Object::isTextualPort() const
{
    return isTextualInputPort() || isTextualOutputPort() || isTextualInputOutputPort();
}

bool Object::isBinaryPort() const
{
    return isBinaryInputPort() || isBinaryOutputPort() || isBinaryInputOutputPort();
}

bool Object::isPort() const { return isTextualPort() || isBinaryPort(); }

bool Object::isHashTable() const { return isEqHashTable() || isEqvHashTable() || isGenericHashTable(); }

}  // namespace scheme
