/*
 * Builds pairs, attaches source information to them and provides the basic list walks. Information
 * sits either in a third word of the pair's own block or, for plain pairs, in a chained hash table
 * that does not keep its pairs alive. Reading and setting try the block first and the table
 * second. Dead table entries are removed lazily, during lookups and rehashes, so the entry count
 * may include pairs already collected.
 */
#include "core/Lists.h"

#include "core/Collector.h"

namespace scheme {

namespace {

// A pair with source information: a Pair followed by the information, in a
// block of the source-pair kind, which is how it is told from a plain pair.
struct AnnotatedPair {
    // Must stay first: the Object points at this member, and annotated() casts that same address
    // back to the whole struct.
    Pair pair;
    Object sourceInfo;
};
static_assert(sizeof(AnnotatedPair) > sizeof(Pair));

AnnotatedPair* annotated(Object pair)
{
    void* p = pair.toPair();
    if (!isSourcePairBlock(p)) return nullptr;
    return static_cast<AnnotatedPair*>(p);
}

// Information attached to plain pairs: chained entries whose key is the
// pair's hidden address, cleared by the collector when the pair dies (a
// disappearing link); cleared entries are dropped as the table is walked.
struct SourceInfoEntry {
    GC_hidden_pointer key;
    Object sourceInfo;
    SourceInfoEntry* next;
};

SourceInfoEntry** sourceInfoBuckets;  // static storage: a root
size_t sourceInfoBucketCount;
size_t sourceInfoEntryCount;

// The mask works only when count is a power of two, which starting at 256 and doubling guarantees.
// The shift drops low address bits that alignment makes alike.
size_t bucketOf(GC_hidden_pointer key, size_t count)
{
    return static_cast<size_t>(((key >> 4) * 0x9e3779b97f4a7c15u) >> 32) & (count - 1);
}

SourceInfoEntry* findEntry(Object pair)
{
    if (sourceInfoBucketCount == 0) return nullptr;
    const GC_hidden_pointer key = GC_HIDE_POINTER(pair.toPair());
    SourceInfoEntry** link = &sourceInfoBuckets[bucketOf(key, sourceInfoBucketCount)];
    while (SourceInfoEntry* e = *link) {
        // The collector zeroes the key, so a new pair at a reused address cannot inherit the old
        // information. Unlinking through link needs no special case for the chain's head.
        if (e->key == 0) {  // its pair is gone
            *link = e->next;
            --sourceInfoEntryCount;
            continue;
        }
        if (e->key == key) return e;
        link = &e->next;
    }
    return nullptr;
}

void rehashSourceInfo(size_t count)
{
    auto** buckets = static_cast<SourceInfoEntry**>(allocateScanned(count * sizeof(SourceInfoEntry*)));
    size_t live = 0;
    for (size_t b = 0; b < sourceInfoBucketCount; ++b) {
        for (SourceInfoEntry* e = sourceInfoBuckets[b]; e;) {
            SourceInfoEntry* next = e->next;
            if (e->key != 0) {
                SourceInfoEntry** head = &buckets[bucketOf(e->key, count)];
                // Entries are relinked, not copied: the collector holds the address of each live
                // entry's key and will clear it there.
                e->next = *head;
                *head = e;
                ++live;
            }
            e = next;
        }
    }
    sourceInfoBuckets = buckets;
    sourceInfoBucketCount = count;
    sourceInfoEntryCount = live;
}

}  // namespace

Object makePairWithSourceInfo(Object car, Object cdr, Object sourceInfo)
{
    auto* p = static_cast<AnnotatedPair*>(allocateSourcePairBlock(sizeof(AnnotatedPair)));
    p->pair.car = car;
    p->pair.cdr = cdr;
    p->sourceInfo = sourceInfo;
    return Object::fromPointer(&p->pair);
}

Object cons(Object car, Object cdr)
{
    Pair* p = static_cast<Pair*>(allocateScanned(sizeof(Pair)));
    p->car = car;
    p->cdr = cdr;
    return Object::fromPointer(p);
}

Object pairSourceInfo(Object pair)
{
    if (AnnotatedPair* a = annotated(pair)) return a->sourceInfo;
    const SourceInfoEntry* e = findEntry(pair);
    return e ? e->sourceInfo : FalseValue;
}

void setPairSourceInfo(Object pair, Object sourceInfo)
{
    if (AnnotatedPair* a = annotated(pair)) {
        a->sourceInfo = sourceInfo;
        return;
    }
    if (SourceInfoEntry* e = findEntry(pair)) {
        e->sourceInfo = sourceInfo;
        return;
    }
    // A pair without an entry already reads as FalseValue, so none is made for it.
    if (sourceInfo == FalseValue) return;
    // A full table is first rebuilt at its present size to learn how many entries are live. With
    // 256 buckets, 128 or more survivors double it to 512; fewer leave it at 256. The first call
    // only creates the 256 buckets. This must come before the bucket head is taken below, since
    // rehashing replaces the array.
    if (sourceInfoEntryCount >= sourceInfoBucketCount) {
        const size_t count = sourceInfoBucketCount == 0 ? 256 : sourceInfoBucketCount;
        rehashSourceInfo(count);  // drops the entries of dead pairs
        if (sourceInfoEntryCount * 2 >= count) rehashSourceInfo(count * 2);
    }
    auto* e = static_cast<SourceInfoEntry*>(allocateScanned(sizeof(SourceInfoEntry)));
    e->key = GC_HIDE_POINTER(pair.toPair());
    e->sourceInfo = sourceInfo;
    SourceInfoEntry** head = &sourceInfoBuckets[bucketOf(e->key, sourceInfoBucketCount)];
    e->next = *head;
    *head = e;
    ++sourceInfoEntryCount;
    // The key is hidden, so it does not keep the pair alive; this registration has the collector
    // zero it once the pair is unreachable.
    if (GC_general_register_disappearing_link(reinterpret_cast<void**>(&e->key), pair.toPair()) == GC_NO_MEMORY) {
        fatalOutOfMemory();
    }
}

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
        // For (1 2 . 3) the count reaches 2 before the walk meets 3 and returns -1.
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
        // Each new pair starts with tail as its cdr, so the copy is complete after every step and
        // the last pair needs no final patch. The tail is shared, not copied.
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
        // Compared only after moving, as both start on the same pair. The slow pointer needs no
        // pair check because the fast one has already passed there.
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
    // The fast pointer starts one pair ahead, so a pair whose cdr is itself is caught here. In a
    // cycle of two, the pointers meet after the first round of the loop.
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
