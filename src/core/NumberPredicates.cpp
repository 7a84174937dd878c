// The number predicates of Object, over the numeric kernels. They read the
// shared payload layouts directly: a Flonum points at one double, a
// ComplexNumber at {real part, imaginary part}.
#include <cmath>

#include "core/NumericServices.h"

namespace scheme {

static double flonumValue(Object o) { return *static_cast<const double*>(o.heapPayload()); }
static Object imaginaryPart(Object c) { return static_cast<const Object*>(c.heapPayload())[1]; }

bool Object::isNumber() const { return isReal() || isComplexNumber(); }

bool Object::isReal() const
{
    if (isFixnum() || isFlonum() || isBignum() || isRationalNumber()) return true;
    if (!isComplexNumber()) return false;
    Object im = imaginaryPart(*this);
    return numberIsExact(im) && numberEqual(im, Object::makeFixnum(0));
}

bool Object::isRational() const
{
    if (isFixnum() || isBignum() || isRationalNumber()) return true;
    return isFlonum() && std::isfinite(flonumValue(*this));
}

bool Object::isInteger() const
{
    if (isFixnum() || isBignum()) return true;
    if (isRationalNumber() || isFlonum() || isComplexNumber()) return numberIsInteger(*this);
    return false;
}

bool Object::isIntegerValued() const { return isNumber() && numberIsIntegerValued(*this); }

}  // namespace scheme
