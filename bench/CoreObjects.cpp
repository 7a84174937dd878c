// Benchmark of the object model's hot paths: interning, identity tables (the
// VM namespace), structural equality and string copies.
//   bench_CoreObjects
#include <chrono>
#include <cstdio>
#include <string>

#include "builtins/data/EqHashTable.h"
#include "core/CodePointString.h"
#include "core/Equality.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Runtime.h"
#include "core/SymbolTable.h"

using namespace scheme;

// Runs each workload once between two steady_clock readings and prints its total time and the
// nanoseconds per operation. The caller passes the operation count, which must match what the
// lambda really does. The stages share state: the second interning pass needs the symbols left by
// the first, and the lookups need the table filled before them. Results gather in found and same,
// which are printed at the end so that the loops have a visible effect.
template <class F>
static void timed(const char* what, long operations, F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-40s %10ld ops %8.3f s %8.1f ns/op\n", what, operations, s, s * 1e9 / operations);
}

int main()
{
    initRuntime();
    const long symbols = 200000;
    // The collector scans this vector's storage, so collected memory that only these strings point
    // to stays reachable.
    std::vector<CodePointString, gc_allocator<CodePointString>> names;
    for (long i = 0; i < symbols; ++i) names.push_back(CodePointString::fromCString(("symbol-" + std::to_string(i)).c_str()));
    timed("intern new symbols", symbols, [&] {
        for (const auto& n : names) internSymbol(n);
    });
    timed("intern existing symbols", symbols, [&] {
        for (const auto& n : names) internSymbol(n);
    });

    const long keys = 1000000;
    Object table = makeEqHashTable();
    EqHashTable* t = table.toEqHashTable();
    timed("EqHashTable set (fixnum keys)", keys, [&] {
        for (long i = 0; i < keys; ++i) t->set(Object::makeFixnum(i), Object::makeFixnum(i));
    });
    long found = 0;
    timed("EqHashTable ref", keys, [&] {
        // Key 0 maps to fixnum 0, which differs from FalseValue, so it counts as found too. A full
        // table adds 1,000,000.
        for (long i = 0; i < keys; ++i) found += t->ref(Object::makeFixnum(i), FalseValue) != FalseValue;
    });

    Object a = EmptyList, b = EmptyList;
    const long length = 200000;  // 400000 pairs: under the budget for a table
    // Each turn makes an outer pair and an inner one for both lists, hence 2 * length operations.
    // The lists share no pairs, so identity cannot settle the comparison early.
    for (long i = 0; i < length; ++i) {
        a = cons(makeList1(Object::makeFixnum(i)), a);
        b = cons(makeList1(Object::makeFixnum(i)), b);
    }
    bool same = false;
    timed("equal?, 200000 one-element lists", 2 * length, [&] { same = equalObjects(a, b); });
    // Creating the table is part of the measured time. If the previous comparison gave false, the
    // && skips this one and the time means nothing.
    timed("equalWithVisited, the same lists", 2 * length, [&] { same = same && equalWithVisited(a, b, makeEqHashTable()); });
    Object small1 = makeList3(Object::makeFixnum(1), makeList1(Object::makeFixnum(2)), makeStringFilled(3, 'a'));
    Object small2 = makeList3(Object::makeFixnum(1), makeList1(Object::makeFixnum(2)), makeStringFilled(3, 'a'));
    const long smallRuns = 1000000;
    timed("equal? on a small list", smallRuns, [&] {
        for (long i = 0; i < smallRuns; ++i) same = same && equalObjects(small1, small2);
    });

    CodePointString text(1000, 'x');
    long copies = 1000000;
    timed("CodePointString copy (shared)", copies, [&] {
        for (long i = 0; i < copies; ++i) {
            CodePointString c = text;
            found += c.size();
        }
    });
    std::printf("(checks: %ld %d)\n", found, same);
    return 0;
}
