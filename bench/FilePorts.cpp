// Benchmark of the file ports: bytes put one at a time (as the transcoded
// ports deliver them) and in blocks, read back byte by byte and in bulk.
//   bench_FilePorts [megabytes]   (default 64; files go to $TMPDIR or /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Runtime.h"
#include "io/FilePorts.h"
#include "platform/OsText.h"

using namespace scheme;

// Times several ways of moving the same number of bytes through file ports and prints MB/s for
// each. All stages use one temporary path, so their order matters: the readers consume what the
// last writer left, and the file is removed only after the last port is closed. Each close happens
// inside the timed lambda, so its cost counts.
template <class F>
static void timed(const char* what, double megabytes, F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-44s %8.3f s %9.1f MB/s\n", what, s, megabytes / s);
}

int main(int argc, char** argv)
{
    initRuntime();
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 64;
    // A megabyte is 2^20 bytes here, so the default 64 gives 67,108,864.
    const long n = megabytes << 20;
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps two benchmarks running at once from using the same file.
    const std::string file = std::string(tmp ? tmp : "/tmp") + "/kelp-bench-fileports-" + std::to_string(getpid());
    const CodePointString path = utf8ToCodePointString(file.c_str());
    std::vector<uint8_t> block(65536);
    // 7 is odd, so any 256 consecutive bytes hold each value once, and a block sums to 8,355,840.
    for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<uint8_t>(i * 7);

    timed("block port, putU8 one byte at a time", megabytes, [&] {
        BlockBufferedFileBinaryOutputPort p(path, 32);
        for (long i = 0; i < n; i++) p.putU8(static_cast<uint8_t>(i));
        p.close();
    });
    timed("line port, putU8 one byte at a time", megabytes, [&] {
        LineBufferedFileBinaryOutputPort p(path, 32);
        for (long i = 0; i < n; i++) p.putU8(static_cast<uint8_t>(i));
        p.close();
    });
    timed("block port, putBytes in 64 KiB blocks", megabytes, [&] {
        BlockBufferedFileBinaryOutputPort p(path, 32);
        // n is a multiple of 2^20, so whole blocks fill it exactly, 16 to the megabyte.
        for (long i = 0; i < n; i += 65536) p.putBytes(block.data(), 65536);
        p.close();
    });
    long sum = 0;
    timed("buffered input, getU8 one byte at a time", megabytes, [&] {
        BufferedFileBinaryInputPort p(path);
        // b must be an int: -1 marks the end and has to stay distinct from byte 255.
        for (int b; (b = p.getU8()) != -1;) sum += b;
        p.close();
    });
    timed("buffered input, readAll", megabytes, [&] {
        BufferedFileBinaryInputPort p(path);
        uint8_t* data;
        bool error = false;
        sum += p.readAll(&data, error);
        p.close();
    });
    timed("buffered input/output, getU8 one byte at a time", megabytes, [&] {
        BlockBufferedFileBinaryInputOutputPort p(path, 0);
        for (int b; (b = p.getU8()) != -1;) sum += b;
        p.close();
    });
    unlink(file.c_str());
    std::printf("(checksum %ld)\n", sum);
    return 0;
}
