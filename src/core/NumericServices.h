// NumericServices: the numeric kernels that the object model calls
// (eqv?, the number predicates, makeComplexNumber's zero test).
//
// The numeric subsystem defines them. Until it does, weak stand-ins in
// core/NumericStandIns.cpp cover fixnums and identity only; the real
// definitions override them at link time. Keep these signatures in step
// with the numeric headers.
#ifndef SCHEME_CORE_NUMERICSERVICES_H
#define SCHEME_CORE_NUMERICSERVICES_H

#include "core/Object.h"

namespace scheme {

bool numberEqual(Object a, Object b);  // numeric =; false for a non-number
bool numberIsExact(Object n);
bool numberIsExactZero(Object n);
bool numberIsInteger(Object n);
bool numberIsIntegerValued(Object n);

}  // namespace scheme

#endif  // SCHEME_CORE_NUMERICSERVICES_H
