#include "core/Lists.h"

#include "core/Collector.h"

namespace scheme {

Object makePairWithSourceInfo(Object car, Object cdr, Object sourceInfo)
{
    Pair* p = static_cast<Pair*>(allocateScanned(sizeof(Pair)));
    p->car = car;
    p->cdr = cdr;
    p->sourceInfo = sourceInfo;
    return Object::fromPointer(p);
}

Object cons(Object car, Object cdr) { return makePairWithSourceInfo(car, cdr, FalseValue); }

Object makeList1(Object a) { return cons(a, EmptyList); }
Object makeList2(Object a, Object b) { return cons(a, cons(b, EmptyList)); }
Object makeList3(Object a, Object b, Object c) { return cons(a, cons(b, cons(c, EmptyList))); }
Object makeList4(Object a, Object b, Object c, Object d) { return cons(a, cons(b, cons(c, cons(d, EmptyList)))); }

int64_t listLength(Object list)
{
    if (!list.isPair()) return 0;
    int64_t count = 1;
    for (Object p = list.cdr();; p = p.cdr()) {
        if (p.isNil()) return count;
        if (!p.isPair()) return -1;
        ++count;
    }
}

Object appendTwoLists(Object list, Object tail)
{
    if (!list.isPair()) return tail;
    Object head = cons(list.car(), tail);
    Object last = head;
    for (Object p = list.cdr(); p.isPair(); p = p.cdr()) {
        Object next = cons(p.car(), tail);
        last.toPair()->cdr = next;
        last = next;
    }
    return head;
}

bool isCircular(Object list)
{
    Object slow = list, fast = list;
    for (;;) {
        if (!fast.isPair()) return false;
        fast = fast.cdr();
        if (!fast.isPair()) return false;
        fast = fast.cdr();
        slow = slow.cdr();
        if (fast == slow) return true;
    }
}

Object reverseList(Object list)
{
    Object result = EmptyList;
    for (Object p = list; p.isPair(); p = p.cdr()) result = cons(p.car(), result);
    return result;
}

bool Object::isList() const
{
    Object obj = *this;
    if (obj.isNil()) return true;
    if (!obj.isPair()) return false;
    Object slow = obj.cdr();
    if (slow.isNil()) return true;
    if (!slow.isPair()) return false;
    Object fast = slow.cdr();
    if (fast == slow) return false;
    for (;;) {
        if (fast.isNil()) return true;
        if (!fast.isPair()) return false;
        fast = fast.cdr();
        if (fast.isNil()) return true;
        if (!fast.isPair()) return false;
        fast = fast.cdr();
        slow = slow.cdr();
        if (fast == slow) return false;
    }
}

}  // namespace scheme
