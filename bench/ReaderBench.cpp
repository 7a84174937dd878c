// Reader benchmark: reads a generated 10 MB text of mixed data (lists,
// vectors, strings, numbers, symbols, characters) and reports MB/s, once
// through a string port (the reader alone) and once through a UTF-8
// transcoded port over the bytes (the path a source file takes).
//
//   bench_ReaderBench [megabytes]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/CodePointString.h"
#include "core/Runtime.h"
#include "io/Port.h"
#include "io/PortMakers.h"
#include "reader/Reader.h"

using namespace scheme;

namespace {

// Generates random Scheme text and parses the same text twice, through two kinds of port. The
// generator starts from a fixed seed, so a given size yields the same text on each run and results
// can be compared. datum and atom advance this shared state with each draw, so adding or
// reordering a draw changes all the text after it. run then reads a port to its end, counting
// top-level data.
uint64_t state = 88172645463325252ull;
// A xorshift generator: each step can be undone, so a nonzero state never reaches zero. A zero
// seed would return zero for ever.
uint64_t nextRandom()
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

const char* const Words[] = {"define", "lambda", "let*", "car", "vector-ref", "string->symbol", "x", "acc",
                             "call-with-current-continuation", "λ", "list->string", "+", "-", "..."};

void atom(std::string& out)
{
    char buf[64];
    switch (nextRandom() % 8) {
    case 0: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(nextRandom() % 100000)); out += buf; break;
    // The quotient runs from 0 to about 1003, so no exponent appears. Multiples of 997 print
    // without a decimal point: 1994 gives "2".
    case 1: std::snprintf(buf, sizeof buf, "%.6g", (nextRandom() % 1000000) / 997.0); out += buf; break;
    case 2: out += "\"a string with \\\"escapes\\\" and \\x3bb; text\""; break;
    case 3: out += Words[nextRandom() % (sizeof Words / sizeof Words[0])]; break;
    case 4: out += "#\\a"; break;
    // At 30 digits this exceeds 64 bits, so the reader must build a bignum.
    case 5: out += "123456789012345678901234567890"; break;
    case 6: out += "1/3"; break;
    default: out += "#t"; break;
    }
}

void datum(std::string& out, int depth)
{
    const uint64_t r = nextRandom() % 10;
    // Half the draws end in an atom. Depth 5 always does, which bounds the recursion to five
    // nested lists or vectors.
    if (depth > 4 || r < 5) {
        atom(out);
        return;
    }
    // One to six elements, so an empty list is never generated. The single ")" below closes all
    // three openings.
    const int n = 1 + static_cast<int>(nextRandom() % 6);
    out += r == 9 ? "#(" : r == 8 ? "'(" : "(";
    for (int i = 0; i < n; ++i) {
        if (i) out += ' ';
        datum(out, depth + 1);
    }
    out += ")";
}

// Wall-clock seconds; *cpu gets the process CPU seconds, which a loaded
// machine disturbs less.
double run(TextualInputPort* port, size_t* count, double* cpu)
{
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    size_t n = 0;
    for (;;) {
        bool error = false;
        const Object d = readDatum(port, &error);
        // The error test comes before the end test, so a failed read is not counted or taken for a
        // datum.
        if (error) {
            std::fprintf(stderr, "read error after %zu data\n", n);
            std::exit(1);
        }
        if (d == EofObject) break;
        ++n;
    }
    *count = n;
    *cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv)
{
    initRuntime();
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::string text;
    const size_t target = static_cast<size_t>(megabytes * 1024 * 1024);
    while (text.size() < target) {
        datum(text, 0);
        // The newline separates top-level data; without it two neighbouring atoms such as 12 and
        // 1/3 would read as one token.
        text += '\n';
    }
    // The last datum usually overshoots the target, so the rates use the real size.
    const double mb = static_cast<double>(text.size()) / (1024 * 1024);

    size_t count = 0;
    double cpu = 0;
    // The port is made before run starts its clocks, so building the string is not measured. The
    // second run overwrites count and cpu, so they must be printed first.
    const double stringSeconds =
        run(makeStringInputPort(CodePointString::fromCString(text.c_str())).toTextualInputPort(), &count, &cpu);
    std::printf("string port: %.1f MB, %zu data, %.3f s (%.3f s CPU), %.1f MB/s (%.1f MB/s CPU)\n", mb, count,
                stringSeconds, cpu, mb / stringSeconds, mb / cpu);
    const double utf8Seconds = run(makeUtf8InputPortFromBytes(reinterpret_cast<const uint8_t*>(text.data()),
                                                             static_cast<int64_t>(text.size()))
                                       .toTextualInputPort(),
                                   &count, &cpu);
    std::printf("UTF-8 port:  %.1f MB, %zu data, %.3f s (%.3f s CPU), %.1f MB/s (%.1f MB/s CPU)\n", mb, count,
                utf8Seconds, cpu, mb / utf8Seconds, mb / cpu);
    return 0;
}
