// Closure and SavedStack: the two payloads the run loop builds itself.
//
// A Closure is a compiled procedure, a `let` display (made by DISPLAY only to
// hold free variables; never called) or a continuation (seven threaded words
// over a SavedStack). The run loop fills every field; nothing else writes
// them except `set-source-info!`, which may store any object as source
// information (the run loop never interprets it).
//
// A closure is one block: its header word, these fields, then its free
// variables (and, for a continuation, its seven code words after them), so
// a free variable is one load from the closure's address.
//
// Invariants:
//   - body points at threaded code (handler references, not Instruction
//     words); a display has no body (null);
//   - free[0] is the value that was pushed last before CLOSURE/DISPLAY;
//   - required counts the rest parameter when optional is set;
//   - a display keeps the dc it replaced where a procedure keeps its source
//     information (previousDisplay()).
#ifndef SCHEME_CORE_CLOSURE_H
#define SCHEME_CORE_CLOSURE_H

#include "core/Object.h"

namespace scheme {

class Closure {
public:
    Object* body;            // first threaded code word; null for a display
    int32_t size;            // CLOSURE size operand; 7 for continuations; 0 for displays
    int32_t required;        // argument count, rest parameter included
    int32_t freeCount;
    int32_t maxStack;        // words the body may use above its arguments
    Object sourceInfo;       // ((file line) name . formals) or FalseValue; a display's previous display
    bool optional;           // takes a rest list
    Object free[];           // free variables, free[0] pushed last

    Object referFree(int i) const { return free[i]; }
    // The dc a display replaced; FalseValue for a procedure.
    Object previousDisplay() const { return body ? FalseValue : sourceInfo; }
};

// The stack of a continuation: a private copy of the words from the stack
// base to sp at the moment of capture. Saved frame pointers inside it are
// stack offsets (see VM.h), so a copy stays valid after the stack moves.
//
// An escape-only continuation copies no stack. It keeps the height of sp at
// the capture and a copy of the frame words it will return through, and is
// valid while those words are still on the stack (so capturing it costs the
// same at any depth; full continuations are for call/cc).
class SavedStack {
public:
    Object* words;       // the stack copy (after these fields); for an escape, the frame words
    int32_t count;       // words copied; for an escape, the height of sp
    int32_t runDepth;    // the run of the loop it was captured in (RunLevel)
    uint32_t runSerial;
    int32_t frameAt;     // escape: the offset of the frame words; -1 otherwise
    int32_t frameWords;  // escape: how many frame words are kept
};

// A closure object with room for freeCount free variables and extraWords
// more words after them, all fields cleared but freeCount.
Object makeClosureObject(int freeCount, int extraWords = 0);
Object makeSavedStack(const Object* from, int count);
// The escape-only continuation of the height `height` above base, whose
// return drops `dropped` words and then returns through the frame below.
Object makeEscapeStack(const Object* base, int height, int dropped);
// Gives the frame that escape returns through a return address of its own,
// the four words of code at trampoline (in the escape's closure).
void claimEscapeFrame(Object* base, int height, int dropped, Object* trampoline);
// Whether that frame is still on the stack of the given base and sp.
bool isEscapeLive(const SavedStack* s, const Object* base, const Object* sp);

}  // namespace scheme

#endif  // SCHEME_CORE_CLOSURE_H
