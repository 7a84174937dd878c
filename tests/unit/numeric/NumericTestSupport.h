// Test helpers for the numeric tower: numbers from compact texts, and the
// texts of results, so the test tables read like Scheme.
#ifndef KELP_TESTS_NUMERIC_TESTSUPPORT_H
#define KELP_TESTS_NUMERIC_TESTSUPPORT_H

#include <string>
#include <vector>

#include "core/Collector.h"
#include "core/Object.h"

namespace scheme::numeric_test {

// Objects held in collector-scanned storage, so a table of them stays alive.
using Objects = std::vector<Object, gc_allocator<Object>>;

// "12", "-3/4", "1.5", "1e21", "+inf.0", "+nan.0", "2^40", "-2^63",
// "1+2i", "1.5-2.5i", "+2i"; "#t", "#f", "()", "#\a" for non-numbers.
Object num(const std::string& text);
Objects nums(const std::vector<std::string>& texts);
// The written form: numbers as number->string writes them, lists in
// parentheses, booleans and characters as written.
std::string show(Object o);
// Kind letter for invariant checks: F B Q D Z or X.
char kindOf(Object o);
// The structural invariants of a number result; empty when all hold.
std::string invariantViolation(Object o);
Object list(const Objects& items);

}  // namespace scheme::numeric_test

#endif
