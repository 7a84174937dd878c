// TEMPORARY weak definitions behind StandIns.h and the reader hooks of
// Port.h; the owners' strong definitions replace them.
#include "io/Port.h"
#include "io/StandIns.h"

namespace scheme {

__attribute__((weak)) Object makeStringFromCString(const char*) { return FalseValue; }
__attribute__((weak)) Object makeStringFromCodePointString(const CodePointString&) { return FalseValue; }

__attribute__((weak)) Object internSymbol(const CodePoint*) { return FalseValue; }
__attribute__((weak)) Object makeIntegerFromInt64(int64_t n) { return Object::makeFixnum(n); }

__attribute__((weak)) Object readDatum(TextualInputPort*, bool* errorOccured)
{
    *errorOccured = true;
    return UnspecifiedValue;
}
__attribute__((weak)) Scanner* makeScanner() { return nullptr; }
__attribute__((weak)) NumberScanner* makeNumberScanner() { return nullptr; }

}  // namespace scheme
