// Numeric: the whole numeric tower in one include, for callers outside it.
#ifndef SCHEME_NUMERIC_NUMERIC_H
#define SCHEME_NUMERIC_NUMERIC_H

#include "numeric/Arithmetic.h"
#include "numeric/Bitwise.h"
#include "numeric/Number.h"
#include "numeric/NumberText.h"
#include "numeric/Transcendental.h"

#endif  // SCHEME_NUMERIC_NUMERIC_H
