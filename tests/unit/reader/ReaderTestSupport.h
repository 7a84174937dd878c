// Helpers shared by the reader, bytevector and regexp tests.
#ifndef KELP_TESTS_READER_READERTESTSUPPORT_H
#define KELP_TESTS_READER_READERTESTSUPPORT_H

#include <gc/gc.h>

#include <cstdio>
#include <new>
#include <string>

#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/VM.h"
#include "io/Printer.h"

namespace scheme::readertest {

inline CodePointString text(const char* utf8) { return CodePointString::fromCString(utf8); }

// Code points as UTF-8 (tests compare against UTF-8 literals).
inline std::string utf8(const CodePointString& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // Unsigned, so that the range tests and right shifts below work on the plain code point
        // value.
        const uint32_t c = static_cast<uint32_t>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits. For λ, U+03BB, the high part 0x0E gives 0xCE and the low
            // part 0x3B gives 0xBB.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Four bytes carry 3 + 6 + 6 + 6 bits; U+1F600 becomes F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The written form of any object.
inline std::string show(Object o) { return utf8(writeToText(o)); }

// Makes a Scheme string object, for calls that take an Object; text() gives the bare
// CodePointString that the parsing and regexp constructors take.
inline Object str(const char* utf8text) { return makeStringFromCodePointString(text(utf8text)); }

// The VM is built in collector memory so that the collector scans its fields and keeps what they
// refer to alive. It is not to be passed to delete; the collector reclaims the memory.
inline VM* newVM()
{
    return new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
}

}  // namespace scheme::readertest

#endif
