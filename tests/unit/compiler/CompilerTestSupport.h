// Small helpers for the compiler-support tests: building data and showing
// it as text (a tiny printer of its own, so these tests do not depend on
// the port layer).
#ifndef KELP_TESTS_COMPILER_SUPPORT_H
#define KELP_TESTS_COMPILER_SUPPORT_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gmp.h>

#include <cstdio>

#include "core/Instructions.h"
#include "core/ByteVector.h"
#include "core/Collector.h"
#include "numeric/Number.h"
#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/SymbolTable.h"

namespace scheme::test {

// Turns C++ values into Scheme data and Scheme data back into text, so a test can state its input
// and its expected result in a line each. The builders at the top feed the code under test, and
// show prints what comes back, calling itself for the parts of pairs and vectors. Kinds it has no
// case for print as #<object>, so two different ones look the same in a comparison.
inline Object fx(int64_t n) { return Object::makeFixnum(n); }
inline Object sym(const char* name) { return internSymbol(CodePointString::fromCString(name)); }
inline Object str(const char* text) { return makeStringFromCString(text); }
inline Object insn(Op op) { return instructionWord(op); }

inline Object list(std::initializer_list<Object> items)
{
    // The copy is in storage the collector scans, which keeps the items alive while cons
    // allocates. The loop tests before it decrements, so an empty list gives () without the
    // unsigned index wrapping.
    std::vector<Object, gc_allocator<Object>> v(items);
    Object l = EmptyList;
    for (size_t i = v.size(); i-- > 0;) l = cons(v[i], l);
    return l;
}

inline Object vec(std::initializer_list<Object> items)
{
    Object v = makeVector(items.size());
    size_t i = 0;
    for (Object x : items) v.toVector()->set(i++, x);
    return v;
}

inline const char* opName(word opcode)
{
    // The instruction list is included with OP defined to yield just the name, so the names stand
    // in list order and the opcode is the index.
    static const char* names[] = {
#define OP(name, operands) #name,
#include "core/InstructionList.h"
#undef OP
    };
    // The limit must not exceed the number of names, or the lookup would read past the table.
    return opcode < 103 ? names[opcode] : "?";
}

inline std::string narrow(const CodePoint* s)
{
    std::string out;
    for (; *s; ++s) out += *s < 128 ? static_cast<char>(*s) : '?';
    return out;
}

// Instructions by name, symbols by name, strings in quotes, vectors as
// #(...), label markers (vectors starting with 15) as L<n> when named.
inline std::string show(Object x)
{
    if (x.isFixnum()) return std::to_string(x.toFixnum());
    if (x == EmptyList) return "()";
    if (x == TrueValue) return "#t";
    if (x == FalseValue) return "#f";
    if (x == UnspecifiedValue) return "#<unspecified>";
    if (x.isInstruction()) return opName(x.instructionOpcode());
    // The prefix keeps a compiler instruction apart from the plain instruction with the same
    // opcode.
    if (x.isCompilerInstruction()) return std::string("c:") + opName(x.instructionOpcode());
    if (x.isChar()) return "#\\" + std::to_string(x.toChar());
    if (x.isFlonum()) {
        char text[64];
        // Seventeen significant digits tell any two doubles apart; 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.17g", flonumValue(x));
        return text;
    }
    if (x.isBignum()) {
        char* digits = mpz_get_str(nullptr, 10, bignumValue(x));
        return digits;
    }
    if (x.isByteVector()) {
        std::string out = "#vu8(";
        for (size_t i = 0; i < x.toByteVector()->length(); i++) {
            if (i) out += " ";
            out += std::to_string(x.toByteVector()->u8Ref(i));
        }
        return out + ")";
    }
    if (x.isSymbol()) return narrow(x.toSymbol()->name());
    if (x.isString()) {
        std::string out = "\"";
        for (CodePoint c : x.toString()->data()) out += c < 128 ? static_cast<char>(c) : '?';
        return out + "\"";
    }
    if (x.isPair()) {
        std::string out = "(";
        Object p = x;
        bool first = true;
        // Only the car recurses, so a long list does not deepen the stack; a circular one would
        // never end.
        for (; p.isPair(); p = p.cdr()) {
            if (!first) out += " ";
            out += show(p.car());
            first = false;
        }
        // A tail other than () is printed after a dot, as in (1 . 2).
        if (p != EmptyList) out += " . " + show(p);
        return out + ")";
    }
    if (x.isVector()) {
        std::string out = "#(";
        for (size_t i = 0; i < x.toVector()->length(); i++) {
            if (i) out += " ";
            out += show(x.toVector()->ref(i));
        }
        return out + ")";
    }
    return "#<object>";
}

}  // namespace scheme::test

#endif  // KELP_TESTS_COMPILER_SUPPORT_H
