// Closure and SavedStack: the two payloads the run loop builds itself.
//
// A Closure is a compiled procedure, a `let` display (made by DISPLAY only to
// hold free variables; never called) or a continuation (seven threaded words
// over a SavedStack). The run loop fills every field; nothing else writes
// them except `set-source-info!`, which may store any object as source
// information (the run loop never interprets it).
//
// Invariants:
//   - body points at threaded code (handler references, not Instruction words);
//   - free[0] is the value that was pushed last before CLOSURE/DISPLAY;
//   - required counts the rest parameter when optional is set;
//   - previousDisplay is FalseValue except for displays.
#ifndef SCHEME_CORE_CLOSURE_H
#define SCHEME_CORE_CLOSURE_H

#include "core/Object.h"

namespace scheme {

class Closure {
public:
    Object* body;            // first threaded code word
    int32_t size;            // CLOSURE size operand; 7 for continuations; 0 for displays
    int32_t required;        // argument count, rest parameter included
    bool optional;           // takes a rest list
    Object* free;            // free variables, free[0] pushed last
    int32_t freeCount;
    int32_t maxStack;        // words the body may use above its arguments
    Object sourceInfo;       // ((file line) name . formals) or FalseValue
    Object previousDisplay;  // the dc a display replaced, else FalseValue

    Object referFree(int i) const { return free[i]; }
};

// The stack of a continuation: a private copy of the words from the stack
// base to sp at the moment of capture. Saved frame pointers inside it are
// stack offsets (see VM.h), so a copy stays valid after the stack moves.
class SavedStack {
public:
    Object* words;
    int32_t count;
    int32_t runDepth;    // the run of the loop it was captured in (RunLevel)
    uint32_t runSerial;
};

// Both are pointer-bearing: allocate with GC_malloc.
Object makeClosureCell(Closure* payload);
Object makeSavedStack(const Object* from, int count);

}  // namespace scheme

#endif  // SCHEME_CORE_CLOSURE_H
