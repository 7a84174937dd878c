// Conditions: records whose type descends from the type bound to
// "&condition-rtd", and compound conditions (kind 111) that group them.
//
// A compound never contains a compound: construction flattens nested ones.
// Members are not validated.
//
// The native raisers build their conditions from the constructor
// descriptors of the standard condition types. The first descriptor made for
// each condition type name is kept here (conditionRcd), so a program that
// later defines its own type named &message cannot change what native
// errors build.
#ifndef SCHEME_BUILTINS_DATA_CONDITION_H
#define SCHEME_BUILTINS_DATA_CONDITION_H

#include <vector>

#include <gc/gc_allocator.h>

#include "core/Object.h"

namespace scheme {

class CompoundCondition {
public:
    using Members = std::vector<Object, gc_allocator<Object>>;
    CompoundCondition(int count, const Object* objects);

    const Members& conditions() const { return members_; }
    size_t size() const { return members_.size(); }
    Object toList() const;  // a new list of the members in order

private:
    Members members_;
};

Object makeCompoundCondition(int count, const Object* objects);
Object makeCompoundConditionFromList(Object properList);

// The rtd descends from the type bound to "&condition-rtd". The root is
// looked up until it is first found bound, then kept.
bool isConditionRtd(VM* vm, Object rtd);

// The constructor descriptor kept for a condition type name ("&who-rcd"
// style global name), or FalseValue when none has been made yet.
Object conditionRcd(VM* vm, const char* rcdGlobalName);
// Remembers the rcd of the condition type named typeName under
// "<typeName>-rcd", unless one is kept already.
void keepConditionRcd(VM* vm, Object typeName, Object rcd);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_DATA_CONDITION_H
