// Helpers shared by the port tests: byte and text conversions.
#ifndef KELP_TESTS_IO_IOTESTSUPPORT_H
#define KELP_TESTS_IO_IOTESTSUPPORT_H

#include <string>
#include <vector>

#include "io/IoText.h"

namespace scheme::iotest {

using Bytes = std::vector<uint8_t>;
using Chars = std::vector<CodePoint>;

inline CodePointString text(const char* s) { return ioTextFromAscii(s); }

inline CodePointString text(const Chars& cs)
{
    CodePointString out;
    for (CodePoint c : cs) out.push_back(c);
    return out;
}

// ASCII rendering of a text for comparisons; other characters as <hex>.
inline std::string ascii(const CodePointString& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        const CodePoint c = s[i];
        if (c >= 0 && c < 128) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "<%x>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

}  // namespace scheme::iotest

#endif
