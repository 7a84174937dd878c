#include "io/QuietClose.h"

#include "io/Port.h"

namespace scheme {

// TEMPORARY: until the port-error escape lands, closing simply closes; the
// memory ports that exist so far never escape.
bool closeWithoutEscape(Port* port)
{
    port->close();
    return true;
}

}  // namespace scheme
