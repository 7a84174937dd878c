// TEMPORARY weak definitions of the reader hooks of Port.h; the reader's
// strong definitions replace them.
#include "io/Port.h"

namespace scheme {

__attribute__((weak)) Object readDatum(TextualInputPort*, bool* errorOccured)
{
    *errorOccured = true;
    return UnspecifiedValue;
}
__attribute__((weak)) Scanner* makeScanner() { return nullptr; }
__attribute__((weak)) NumberScanner* makeNumberScanner() { return nullptr; }

}  // namespace scheme
