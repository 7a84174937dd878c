// Label fix-up (pass 4): turns the word stream of pass 3, where $LABEL
// iforms mark jump targets and stand as jump operands, into final code with
// relative offsets, then shortens chains of jumps.
//
// The stream is walked by instruction boundaries: an Instruction word is
// followed by exactly its operand count of operands (InstructionList.h),
// which are copied untouched unless they are the instruction's label
// operand. So a quoted constant shaped like a label marker (a vector whose
// element 0 is the fixnum 15) is never taken for one. A label marker is
// recognised only where an instruction could start.
//
// Offsets are measured from the operand's own position: an operand at p
// whose label was followed by the word at t becomes the fixnum t - p.
// The result has the input's length; removed markers leave NOP words at
// the end.
#ifndef SCHEME_COMPILER_LABELFIXUP_H
#define SCHEME_COMPILER_LABELFIXUP_H

#include "core/Object.h"

namespace scheme {

struct FixupError {
    const char* message = nullptr;
    Object irritants = EmptyList;
    bool failed() const { return message != nullptr; }
};

// code: a Vector of words. Returns the new Vector, or FalseValue with
// *error set (a label operand with no marker, an instruction cut short).
Object fixupLabels(Object code, FixupError* error);

// Whether w has the shape of a label marker.
bool isLabelMarker(Object w);

}  // namespace scheme

#endif  // SCHEME_COMPILER_LABELFIXUP_H
