// TEMPORARY: declarations of the services the port layer uses from other
// subsystems that have not landed yet. Each has a weak definition in
// StandIns.cpp that the owner's real definition replaces at link time; this
// file shrinks to nothing as the owners' headers land.
#ifndef SCHEME_IO_STANDINS_H
#define SCHEME_IO_STANDINS_H

#include <string>

#include "core/Object.h"
#include "io/IoText.h"

namespace scheme {

// Numeric tower (numeric): a Fixnum when the value fits 30 bits, else a Bignum.
Object makeIntegerFromInt64(int64_t n);
// The text of any number: shortest round-trip flonums, "1-2i" complexes.
std::string numberToText(Object n, int radix);

}  // namespace scheme

#endif  // SCHEME_IO_STANDINS_H
