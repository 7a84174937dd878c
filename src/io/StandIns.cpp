// TEMPORARY weak definitions behind StandIns.h and the reader hooks of
// Port.h; the owners' strong definitions replace them.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "io/Port.h"
#include "io/StandIns.h"

namespace scheme {

__attribute__((weak)) Object makeIntegerFromInt64(int64_t n) { return Object::makeFixnum(n); }

// Fixnums and flonums only: enough for the port layer's own tests.
__attribute__((weak)) std::string numberToText(Object n, int)
{
    char buf[64];
    if (n.isFixnum()) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n.toFixnum()));
        return buf;
    }
    if (!n.isFlonum()) return "#<number>";
    const double d = *static_cast<const double*>(n.heapPayload());
    if (std::isnan(d)) return "+nan.0";
    if (std::isinf(d)) return d > 0 ? "+inf.0" : "-inf.0";
    for (int precision = 1; precision <= 17; precision++) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    std::string text(buf);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

__attribute__((weak)) Object readDatum(TextualInputPort*, bool* errorOccured)
{
    *errorOccured = true;
    return UnspecifiedValue;
}
__attribute__((weak)) Scanner* makeScanner() { return nullptr; }
__attribute__((weak)) NumberScanner* makeNumberScanner() { return nullptr; }

}  // namespace scheme
