// The number predicates of Object, over the numeric tower's kind tests.
#include "numeric/Arithmetic.h"
#include "numeric/Number.h"

namespace scheme {

bool Object::isNumber() const { return objectIsNumber(*this); }

// A ComplexNumber counts only with an exact zero imaginary part, which the
// tower's invariants never let one have; the test stays for safety.
bool Object::isReal() const
{
    if (objectIsReal(*this)) return true;
    if (!isComplexNumber()) return false;
    Object im = complexImag(*this);
    return numberIsExact(im) && numberEqual(im, Object::makeFixnum(0));
}

bool Object::isRational() const { return objectIsRational(*this); }

bool Object::isInteger() const { return objectIsInteger(*this); }

bool Object::isIntegerValued() const { return objectIsNumber(*this) && numberIsIntegerValued(*this); }

}  // namespace scheme
