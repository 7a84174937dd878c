// TEMPORARY weak stand-ins; see StandIns.h.
#include "numeric/StandIns.h"

namespace scheme {

__attribute__((weak)) Object makeStringFromCString(const char*) { return UnspecifiedValue; }

}  // namespace scheme
