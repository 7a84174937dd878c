// Numeric tower benchmark: the generic operations on the workloads that
// exercise fixnum overflow into Bignums, exact rationals and powers.
//
//   fact     (fact 1000), computed 1000 times with numberMul
//   harmonic the sum of 1/k for k = 1 .. 10^4 in exact rationals
//   expt     (expt 3 100000) with numberExpt
//
// Usage: bench_numeric [repetitions of the whole set, default 1]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/Runtime.h"
#include "numeric/Numeric.h"

using namespace scheme;

namespace {

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Object factorial(int n)
{
    Object acc = Object::makeFixnum(1);
    for (int k = 2; k <= n; k++) acc = numberMul(acc, Object::makeFixnum(k));
    return acc;
}

Object harmonic(int n)
{
    Object sum = Object::makeFixnum(0);
    bool divisionByZero = false;
    for (int k = 1; k <= n; k++)
        sum = numberAdd(sum, numberDiv(Object::makeFixnum(1), Object::makeFixnum(k), &divisionByZero));
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    initRuntime();
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 1;
    for (int r = 0; r < repetitions; r++) {
        auto start = std::chrono::steady_clock::now();
        Object f;
        for (int i = 0; i < 1000; i++) f = factorial(1000);
        const double factTime = seconds(start);
        std::printf("fact     (fact 1000) x 1000: %8.3f s  (%zu digits)\n", factTime, numberToText(f).size());

        start = std::chrono::steady_clock::now();
        const Object h = harmonic(10000);
        const double harmonicTime = seconds(start);
        std::printf("harmonic sum 1/k, k <= 10^4: %8.3f s  (denominator %zu digits, ~%.6f)\n", harmonicTime,
                    numberToText(numberDenominator(h)).size(), numberToDouble(h));

        start = std::chrono::steady_clock::now();
        const Object p = numberExpt(Object::makeFixnum(3), Object::makeFixnum(100000));
        const double exptTime = seconds(start);
        std::printf("expt     (expt 3 100000):    %8.3f ms (%zu digits)\n", exptTime * 1000, numberToText(p).size());
    }
    return 0;
}
