// Fasl and pass-4 throughput on an image-shaped datum: one code vector of
// 100,000 words mixing instructions, fixnums, 2,000 distinct symbols and
// 800 strings, as the compiler image is. Prints the stream size and the
// time to write, read and fix up.
#include <chrono>
#include <cstdio>
#include <string>

#include "compiler/CodeBuilder.h"
#include "compiler/FaslReader.h"
#include "compiler/FaslWriter.h"
#include "compiler/LabelFixup.h"
#include "core/Instructions.h"
#include "core/ByteVector.h"
#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Runtime.h"
#include "core/SymbolTable.h"

using namespace scheme;

namespace {

// Times serialization, deserialization and label fixup, each averaged over the same number of
// rounds. The stages form a chain: the synthetic code vector is written to bytes, and the last
// round's bytes are what the reader parses. The fixup stage is separate and works on a jump stream
// built through CodeBuilder. Building the inputs stays outside the timed loops.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    initRuntime();
    constexpr int Words = 100000;
    Object code = makeVector(Words);
    Object symbols[2000];
    Object strings[800];
    for (int i = 0; i < 2000; i++) symbols[i] = internSymbol(CodePointString::fromCString(("global-name-" + std::to_string(i)).c_str()));
    for (int i = 0; i < 800; i++) strings[i] = makeStringFromCString(("message text number " + std::to_string(i)).c_str());
    for (int i = 0; i < Words; i++) {
        Object w;
        // The remainder picks the word's type, and the last case splits again: i = 3 stores
        // strings[3], while i = 7 stores a new list of 7 and symbols[7].
        switch (i % 4) {
        // Here i is a multiple of 4, so the op numbers run 0, 4, ... 96. The vector is only
        // written out and never executed, so the order of instructions need not make sense.
        case 0: w = instructionWord(static_cast<Op>(i % 100)); break;
        case 1: w = Object::makeFixnum(i % 300); break;
        case 2: w = symbols[(i * 7) % 2000]; break;
        default: w = (i % 8 == 3) ? strings[i % 800] : makeList2(Object::makeFixnum(i), symbols[i % 2000]); break;
        }
        code.toVector()->set(i, w);
    }

    const int rounds = 20;
    auto start = std::chrono::steady_clock::now();
    Object bytes = FalseValue;
    for (int r = 0; r < rounds; r++) bytes = faslWriteToByteVector(code, nullptr);
    const double writeTime = secondsSince(start) / rounds;
    const ByteVector* bv = bytes.toByteVector();

    start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++) {
        // The pointer is reset each round, and a non-null value after the call means failure. The
        // first failure ends the program with status 1.
        const char* error = nullptr;
        faslReadBytes(nullptr, bv->data(), bv->length(), &error);
        if (error) {
            std::printf("read failed: %s\n", error);
            return 1;
        }
    }
    const double readTime = secondsSince(start) / rounds;

    // Pass 4 over a stream of jumps and labels of the same length.
    CodeBuilder cb;
    // Each turn hands the builder 8 words: two each for FRAME, CONSTANT and UNFIXED_JUMP, one for
    // PUSH and one for the label. 12,500 turns thus hand over 100,000.
    for (int i = 0; i < Words / 8; i++) {
        // A fresh label per turn keeps the targets distinct. FRAME refers to it before it is
        // placed and UNFIXED_JUMP after, so the fixup meets both forward and backward references.
        Object label = makeVector(3, FalseValue);
        label.toVector()->set(0, Object::makeFixnum(15));
        cb.putInstruction1(instructionWord(Op::FRAME), label);
        cb.putInstruction1(instructionWord(Op::CONSTANT), Object::makeFixnum(i));
        cb.putInstruction0(instructionWord(Op::PUSH));
        cb.putExtra(label);
        cb.putInstruction1(instructionWord(Op::UNFIXED_JUMP), label);
    }
    Object stream = makeVectorFromList(cb.emit());
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++) {
        FixupError error;
        fixupLabels(stream, &error);
    }
    const double fixupTime = secondsSince(start) / rounds;

    std::printf("fasl stream: %zu bytes for %d words\n", bv->length(), Words);
    std::printf("write: %.2f ms   read: %.2f ms (%.0f MB/s)   fixup of %zu words: %.2f ms\n", writeTime * 1e3,
                readTime * 1e3, bv->length() / readTime / 1e6, stream.toVector()->length(), fixupTime * 1e3);
    return 0;
}
