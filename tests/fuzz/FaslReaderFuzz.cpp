// Fuzz target for the fasl reader: any byte string must read as an object,
// the end-of-file object, or an error; never a crash, a hang or a huge
// allocation. What reads successfully and can be written again must read
// back, and writing that gives a stream of the same length (not always the
// same bytes: an eq-hashtable's key order follows object addresses).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "builtins/data/Record.h"
#include "compiler/FaslReader.h"
#include "compiler/FaslWriter.h"
#include "core/ByteVector.h"
#include "core/Collector.h"
#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Runtime.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

using namespace scheme;

namespace {

VM* fuzzVM = nullptr;

Object sym(const char* name) { return internSymbol(CodePointString::fromCString(name)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    initRuntime();
    fuzzVM = new (GC_MALLOC_UNCOLLECTABLE(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    // One record type the streams can name ("p" with two fields).
    Object fields = makeVector(2);
    fields.toVector()->set(0, makeList2(sym("mutable"), sym("x")));
    fields.toVector()->set(1, makeList2(sym("mutable"), sym("y")));
    Object rtd = makeRecordTypeDescriptor(sym("p"), FalseValue, FalseValue, FalseValue, FalseValue, fields);
    fuzzVM->defineGlobal(sym("p-rtd$"), rtd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* error = nullptr;
    Object x = faslReadBytes(fuzzVM, data, size, &error);
    if (error) return 0;
    Object first = faslWriteToByteVector(x, nullptr);
    if (first == FalseValue) return 0;  // cycles through records, for one
    const ByteVector* a = first.toByteVector();
    Object y = faslReadBytes(fuzzVM, a->data(), a->length(), &error);
    if (error) std::abort();
    Object second = faslWriteToByteVector(y, nullptr);
    if (second == FalseValue) std::abort();
    const ByteVector* b = second.toByteVector();
    if (a->length() != b->length()) std::abort();
    return 0;
}
