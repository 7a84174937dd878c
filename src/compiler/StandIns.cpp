// TEMPORARY weak number makers (see StandIns.h).
#include "compiler/StandIns.h"

#include "core/Collector.h"

namespace scheme {

__attribute__((weak)) Object makeFlonum(double d)
{
    Flonum* f = static_cast<Flonum*>(allocateAtomic(sizeof(Flonum)));
    f->value = d;
    return makeHeapCell(HeapKind::Flonum, f);
}

// Weak, so an ordinary definition elsewhere takes its place at link time.
__attribute__((weak)) Object makeIntegerFromInt64(int64_t v) { return faslIntegerFromInt64(v); }

Object faslIntegerFromInt64(int64_t v)
{
    // Values in fixnum range are returned as fixnums, and a Bignum is allocated only for those
    // outside it, so each integer gets a single representation here.
    if (Object::fitsFixnum(v)) return Object::makeFixnum(v);
    Bignum* b = static_cast<Bignum*>(allocateScanned(sizeof(Bignum)));
    mpz_init_set_si(b->value, static_cast<long>(v));
    return makeHeapCell(HeapKind::Bignum, b);
}

}  // namespace scheme
