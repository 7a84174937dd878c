// A VM and call helpers for the port builtin tests.
#ifndef KELP_TESTS_PORTBUILTINS_SUPPORT_H
#define KELP_TESTS_PORTBUILTINS_SUPPORT_H

#include <gc/gc.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "builtins/data/ByteVectorHelpers.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "io/PortMakers.h"
#include "numeric/Number.h"

namespace scheme {

// Lets a test call builtins as plain C++ functions, without evaluating Scheme code. Each test gets
// its own VM with string ports for input and output. Small helpers turn C++ values into Objects
// for call, and contents, text and shown turn results back into values that gtest can compare and
// print.
class PortBuiltinsTest : public ::testing::Test {
protected:
    // Placed in collected memory, so the collector scans the VM's fields and keeps what they refer
    // to. The fixture does not delete it.
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, makeStringOutputPort(), makeStringOutputPort(),
                                            makeStringInputPort(CodePointString()), false);

    Object call(BuiltinFunction f, std::initializer_list<Object> args)
    {
        // Room for eight arguments. The count is not checked, so a test must not pass more.
        Object argv[8];
        int n = 0;
        for (Object a : args) argv[n++] = a;
        return f(vm, n, argv);
    }
    static Object fx(int64_t n) { return Object::makeFixnum(n); }
    static Object str(const char* s) { return makeStringFromCString(s); }
    static Object sym(const char* s) { return internLiteral(s); }
    static Object bytes(std::initializer_list<int> bs)
    {
        Object list = EmptyList;
        // Goes backwards because cons builds the list from its end.
        for (auto it = std::rbegin(bs); it != std::rend(bs); ++it) list = cons(Object::makeFixnum(*it), list);
        return u8ListToByteVector(list);
    }
    static std::vector<int> contents(Object bv)
    {
        std::vector<int> out;
        // -1 cannot be a byte, so a wrong type shows up as a plain mismatch.
        if (!bv.isByteVector()) return {-1};
        for (size_t i = 0; i < bv.toByteVector()->length(); i++) out.push_back(bv.toByteVector()->u8Ref(i));
        return out;
    }
    static std::string text(Object s)
    {
        if (!s.isString()) return "<not a string>";
        std::string out;
        for (CodePoint c : s.toString()->data()) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += "\\u" + std::to_string(c);
            }
        }
        return out;
    }
    static std::string shown(Object o, const std::string& recorded) { return o.isString() ? text(o) : recorded; }
};

}  // namespace scheme

#endif
