// TEMPORARY: declarations of the services the port layer uses from other
// subsystems that have not landed yet. Each has a weak definition in
// StandIns.cpp that the owner's real definition replaces at link time; this
// file shrinks to nothing as the owners' headers land.
#ifndef SCHEME_IO_STANDINS_H
#define SCHEME_IO_STANDINS_H

#include "core/Object.h"
#include "io/IoText.h"
#include "core/Raise.h"

namespace scheme {

// Object model (foundation).
Object makeStringFromCString(const char* s);
Object makeStringFromCodePointString(const CodePointString& s);
// The unique symbol of a zero-terminated name that stays allocated for ever.
Object internSymbol(const CodePoint* name);

// Numeric tower (numeric): a Fixnum when the value fits 30 bits, else a Bignum.
Object makeIntegerFromInt64(int64_t n);


}  // namespace scheme

#endif  // SCHEME_IO_STANDINS_H
