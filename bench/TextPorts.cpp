// Benchmark of the text layer: characters through a UTF-8 transcoder into a
// bytevector port and back, and the printer writing a long list and a deep
// one into a string port.
//   bench_TextPorts [million characters]   (default 16)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/Lists.h"
#include "core/Runtime.h"
#include "io/MemoryPorts.h"
#include "io/Printer.h"
#include "io/TranscodedPorts.h"

using namespace scheme;

// Measures character encoding and decoding, then the printer on two extreme list shapes and a
// short format call. The first two stages are linked: the encoder fills the byte port, and the
// decoder reads those bytes back and checks the character count. The lists are built before their
// timers start, so only printing is measured.
template <class F>
static void timed(const char* what, double millions, F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-48s %8.3f s %9.1f M/s\n", what, s, millions / s);
}

int main(int argc, char** argv)
{
    initRuntime();
    const long millions = argc > 1 ? std::atol(argv[1]) : 16;
    const long n = millions * 1000000;
    // Declared outside the lambdas because its contents must outlive the first one.
    ByteArrayBinaryOutputPort bytes;
    Transcoder transcoder(new UTF8Codec(), EolLf, ReplaceErrorMode);

    timed("putChar through UTF-8 (mixed widths)", static_cast<double>(millions), [&] {
        TranscodedTextualOutputPort out(&bytes, &transcoder);
        // One character in eight is U+03BB, two bytes in UTF-8, and the others are ASCII, so 8
        // characters take 9 bytes. No line ends occur.
        for (long i = 0; i < n; i++) out.putChar((i & 7) == 0 ? 0x3BB : 'a' + (i % 26));
    });
    timed("getChar through UTF-8", static_cast<double>(millions), [&] {
        ByteArrayBinaryInputPort in(bytes.data(), bytes.size());
        TranscodedTextualInputPort text(&in, &transcoder);
        long count = 0;
        while (text.getChar() != -1) count++;
        if (count != n) std::printf("count mismatch %ld\n", count);
    });

    const long elements = n / 8;
    Object list = EmptyList;
    for (long i = 0; i < elements; i++) list = cons(Object::makeFixnum(i), list);
    timed("write a long list of fixnums (elements)", elements / 1e6, [&] {
        StringTextualOutputPort out;
        out.write(list);
    });
    Object deep = EmptyList;
    // Each turn wraps the previous value in a one-element list: three turns give (((()))). By
    // default the nesting reaches 2,000,000 levels, which tests how the printer handles depth in
    // the car.
    for (long i = 0; i < elements; i++) deep = cons(deep, EmptyList);
    timed("write a list nested in its car (levels)", elements / 1e6, [&] {
        StringTextualOutputPort out;
        out.write(deep);
    });
    // The count is fixed at one million calls, whatever the command line says.
    timed("formatToString of a short message (calls)", 1.0, [&] {
        const Object args = makeList2(Object::makeFixnum(3), Object::makeFixnum(4));
        for (int i = 0; i < 1000000; i++) formatToString("wrong number of arguments (required ~d, got ~d)", args);
    });
    return 0;
}
