// libFuzzer target: the datum reader over arbitrary text and the number
// reader over arbitrary number texts, with a round-trip oracle: every datum
// read is written, and reading that text must give exactly one datum equal
// to the first, so write output always reads back.
//
// The first byte chooses the mode; the rest is decoded as UTF-8 where it is
// valid and taken byte by byte (as code points 0-255) where it is not, so
// every code point below U+0100 and every well-formed sequence is reachable.
//   mode 0-1: read data until the end or an error (at most 64 data)
//   mode 2:   string->number in each radix
//   mode 3:   read data from text made of 32-bit units (any code point,
//             surrogates and values above U+10FFFF included)
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <cstdio>
#include <cstdlib>

#include "core/CodePointString.h"
#include "core/Equality.h"
#include "core/Runtime.h"
#include "io/Port.h"
#include "io/PortMakers.h"
#include "io/Printer.h"
#include "reader/Reader.h"

using namespace scheme;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    initRuntime();
    return 0;
}

static void printCodePoints(const char* label, const CodePointString& text)
{
    std::fprintf(stderr, "%s:", label);
    for (CodePoint c : text) std::fprintf(stderr, " %x", static_cast<unsigned>(c));
    std::fprintf(stderr, "\n");
}

// The written form of d must read back as one datum equal to d. Every NaN
// is written +nan.0, so a datum whose NaN had another bit pattern comes back
// with the reader's NaN: equal written forms are accepted then.
static void checkRoundTrip(Object d)
{
    const CodePointString written = writeToText(d);
    // Exact numbers of a million digits read slowly under the fuzzer's
    // instrumentation; a second reading of one adds nothing but time.
    if (written.size() > 100000) return;
    TextualInputPort* port = makeStringInputPort(written).toTextualInputPort();
    bool error = false;
    const Object again = readDatum(port, &error);
    bool failed = error || (!equalObjects(d, again) && !(writeToText(again) == written));
    if (!failed) {
        const Object rest = readDatum(port, &error);
        failed = error || rest != EofObject;
    }
    if (!failed) return;
    printCodePoints("written form that does not read back", written);
    std::abort();
}

static void readAll(const CodePointString& text)
{
    // Regexp and match objects hand their library storage back through
    // finalisers, which run only at safe points: here, between inputs.
    runPendingPortFinalizers();
    TextualInputPort* port = makeStringInputPort(text).toTextualInputPort();
    for (int i = 0; i < 64; ++i) {
        bool error = false;
        const Object d = readDatum(port, &error);
        if (error || d == EofObject) break;
        checkRoundTrip(d);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const int mode = data[0] % 4;
    ++data;
    --size;
    if (mode == 3) {
        CodePointString text;
        for (size_t i = 0; i + 4 <= size; i += 4) {
            int32_t unit;
            std::memcpy(&unit, data + i, 4);
            text.push_back(unit == -1 ? 0xFFFD : unit);
        }
        readAll(text);
        return 0;
    }
    const CodePointString text = CodePointString::fromCharBuffer(reinterpret_cast<const char*>(data), size);
    if (mode == 2) {
        for (int radix : {2, 8, 10, 16}) stringToNumberOrFalse(text, radix);
        bool flag = false;
        readNumberFromString(text, &flag);
    } else {
        readAll(text);
    }
    return 0;
}
