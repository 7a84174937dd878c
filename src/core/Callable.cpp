/*
 * Boxes a native callable in a heap cell of its kind.
 */
#include "core/Callable.h"

#include "core/Collector.h"

namespace scheme {

Object wrapCallable(Callable* callable) { return makeHeapCell(HeapKind::Callable, callable); }

}  // namespace scheme
