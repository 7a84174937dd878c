// Scanner: the reader's per-port character buffer.
//
// Every textual input port owns one Scanner (made on first use through
// makeScanner) and one NumberScanner. Between reads the buffer holds nothing:
// each read gives back what it did not use. The buffer only grows (a long
// string literal enlarges it once) and is reused by later reads of the port.
// A read that finds the buffer in use (a nested read on the same port)
// works in a private buffer instead, so neither read disturbs the other.
#ifndef SCHEME_READER_SCANNER_H
#define SCHEME_READER_SCANNER_H

#include <cstddef>

#include "core/Object.h"

namespace scheme {

class Scanner {
public:
    CodePoint* buffer = nullptr;  // pointer-free collector memory
    size_t capacity = 0;
    bool inUse = false;
    // No datum has been read from the port yet: a first line starting "#!/"
    // or "#! " is a script's interpreter line.
    bool atPortStart = true;
};

// The number reader works on token texts, never on a port; the port's
// NumberScanner has no state and exists for the port interface.
class NumberScanner {};

Scanner* makeScanner();
NumberScanner* makeNumberScanner();

}  // namespace scheme

#endif  // SCHEME_READER_SCANNER_H
