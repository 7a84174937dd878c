// TEMPORARY stand-ins for the numeric kernels, so the
// object model links and its tests run before the numeric tower lands.
// Every definition is weak: the numeric subsystem's strong definitions
// replace them. Delete this file once those have landed.
#include <cmath>
#include <cstring>

#include "core/NumericServices.h"

namespace scheme {

// The flonum payload is one separately allocated double.
static double standInDouble(Object o) { return *static_cast<const double*>(o.heapPayload()); }

__attribute__((weak)) bool numberEqual(Object a, Object b)
{
    if (a.isFixnum() && b.isFixnum()) return a == b;
    if (a.isFlonum() && b.isFlonum()) return standInDouble(a) == standInDouble(b);
    return false;
}

__attribute__((weak)) bool numberIsExact(Object n)
{
    return n.isFixnum() || n.isBignum() || n.isRationalNumber();
}

__attribute__((weak)) bool numberIsExactZero(Object n) { return n == Object::makeFixnum(0); }

__attribute__((weak)) bool numberIsInteger(Object n)
{
    if (n.isFixnum() || n.isBignum()) return true;
    if (n.isFlonum()) {
        double d = standInDouble(n);
        return std::isfinite(d) && d == std::floor(d);
    }
    return false;
}

__attribute__((weak)) bool numberIsIntegerValued(Object n) { return numberIsInteger(n); }

}  // namespace scheme
