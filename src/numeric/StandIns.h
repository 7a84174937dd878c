// TEMPORARY: services of other subsystems that the numeric tower uses and
// whose owners have not landed them yet. Each has a weak definition in
// StandIns.cpp that the owner's real definition replaces at link time;
// delete an entry once its owner's header is on main.
#ifndef SCHEME_NUMERIC_STANDINS_H
#define SCHEME_NUMERIC_STANDINS_H

#include "core/Object.h"

namespace scheme {

// Object model: a new String of the narrow text, byte per code point.
Object makeStringFromCString(const char* text);

}  // namespace scheme

#endif  // SCHEME_NUMERIC_STANDINS_H
