// Entry fast paths: native shortcuts for a few base-library procedures
// whose Scheme loops run one builtin call per character.
//
// After the compiler image has run, the first handler word of each such
// procedure's code is replaced by a handler of the run loop that tries the
// native form first. The native form answers only where the procedure
// would return normally (arguments of the right kinds and in range) and
// then gives the very result the Scheme code gives; otherwise it declines
// (Object()) and the procedure's own code runs from its first instruction,
// raising exactly what it always raised. The procedure stays the same
// closure (its name, source information and argument-count errors), and
// disasm reads the replaced word as the instruction it displaced.
#ifndef SCHEME_CORE_ENTRYFASTPATHS_H
#define SCHEME_CORE_ENTRYFASTPATHS_H

#include "core/Object.h"

namespace scheme {

class VM;

struct EntryForm {
    const char* name;  // the global holding the procedure
    int required;      // its CLOSURE's argument count and rest flag
    bool optional;
    Object handler;    // the run loop's fast-path handler
    Object displaced;  // the handler word it replaced; Object() until installed
};
// The run loop's table (the same array each time).
EntryForm* entryForms(int* count);

void installEntryFastPaths(VM* vm);

// The native forms; Object() declines.
Object fastSubstring(Object s, Object start, Object end);                 // (substring s start end)
Object fastStringToList(Object s, Object range);                          // (string->list s . range)
Object fastListToString(Object chars);                                    // (list->string chars)
Object fastStringCompare(Object a, Object b);                             // (string-compare a b): -1, 0, 1
Object fastDecodeIntegers(Object s);                                      // (unicode/decode-integers s)
// Case mapping and the alphabetic property for ASCII text, where every
// mapping is one letter to one letter: anything else declines.
Object fastStringUpcase(Object s);                                        // (string-upcase s)
Object fastStringDowncase(Object s);                                      // (string-downcase s), string-foldcase
Object fastCharUpcase(Object c);                                          // (char-upcase c)
Object fastCharDowncase(Object c);                                        // (char-downcase c), char-foldcase
Object fastCharAlphabeticP(Object c);                                     // (char-alphabetic? c)

}  // namespace scheme

#endif  // SCHEME_CORE_ENTRYFASTPATHS_H
