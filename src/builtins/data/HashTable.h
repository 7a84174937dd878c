// HashTable: the one interface behind every hashtable of the system, and the
// chained hash map that stores them.
//
// Three classes implement it: EqHashTable (identity; the VM namespace, the
// visited sets of equal?, OS constants, fasl object tables), GenericHashTable
// (hash and equivalence are Scheme procedures) and EqvHashTable (a generic
// table fixed to eqv-hash and eqv?). The hashtable builtins reach them only
// through this interface; native code may use EqHashTable directly.
//
// The map's shape is visible to Scheme through hashtable-keys, so it is
// fixed: bucket counts come from one list of primes, a table grows before
// every insertion so that it never holds more entries than buckets, growth
// re-pushes every node onto the head of its new bucket (old buckets from 0
// up, each chain from its head), and a new entry goes to the head of its
// bucket. Keys come out bucket by bucket, each chain from head to tail.
//
// Invariants: count == number of nodes; no two nodes hold keys the table's
// equality considers equal; every node sits in its key's bucket.
//
// Storage: tables, bucket arrays and nodes are collector memory. Nothing is
// freed by hand (a removed node may still be referenced by an operation in
// progress further up the stack); the collector reclaims it.
//
// The mutable flag is not checked here; the builtins refuse writes first.
#ifndef SCHEME_BUILTINS_DATA_HASHTABLE_H
#define SCHEME_BUILTINS_DATA_HASHTABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gc/gc.h>
#include <gc/gc_allocator.h>

#include "core/Object.h"

namespace scheme {

class VM;

// The first prime of the bucket-count list not below n (the largest prime
// when n exceeds them all).
uint32_t hashTablePrimeAtLeast(uint64_t n);

struct HashNode {
    HashNode* next;
    Object key;
    Object value;
};
using HashBucketVector = std::vector<HashNode*, gc_allocator<HashNode*>>;

// Traits: static uint64_t hash(Object key); static bool equal(Object stored,
// Object probe). The bucket is hash % bucket count.
template <class Traits>
class ChainedHashMap {
public:
    explicit ChainedHashMap(uint64_t minBuckets) : buckets_(hashTablePrimeAtLeast(minBuckets), nullptr), count_(0) {}

    uint32_t size() const { return count_; }
    size_t bucketCount() const { return buckets_.size(); }

    HashNode* find(Object key) const
    {
        for (HashNode* n = buckets_[bucketOf(key)]; n; n = n->next)
            if (Traits::equal(n->key, key)) return n;
        return nullptr;
    }

    void set(Object key, Object value)
    {
        growFor(static_cast<uint64_t>(count_) + 1);
        size_t b = bucketOf(key);
        for (HashNode* n = buckets_[b]; n; n = n->next) {
            if (Traits::equal(n->key, key)) {
                n->value = value;
                return;
            }
        }
        HashNode* node = static_cast<HashNode*>(GC_MALLOC(sizeof(HashNode)));
        node->next = buckets_[b];
        node->key = key;
        node->value = value;
        buckets_[b] = node;
        ++count_;
    }

    void erase(Object key)
    {
        size_t b = bucketOf(key);
        HashNode* head = buckets_[b];
        if (!head) return;
        // The nodes after the head are tried first, in chain order, the
        // head last: the order in which a Scheme equivalence is called is
        // visible, so it is kept fixed.
        for (HashNode* prev = head; prev->next; prev = prev->next) {
            if (Traits::equal(prev->next->key, key)) {
                prev->next = prev->next->next;
                --count_;
                return;
            }
        }
        if (Traits::equal(head->key, key)) {
            buckets_[b] = head->next;
            --count_;
        }
    }

    void clear()
    {
        for (auto& b : buckets_) b = nullptr;
        count_ = 0;
    }

    // Calls f(node) bucket by bucket, each chain from head to tail.
    template <class F>
    void forEach(F f) const
    {
        for (HashNode* head : buckets_)
            for (HashNode* n = head; n; n = n->next) f(n);
    }

    // Node-for-node copy: same bucket count, same chains in the same order.
    void copyFrom(const ChainedHashMap& other)
    {
        buckets_.assign(other.buckets_.size(), nullptr);
        for (size_t b = 0; b < other.buckets_.size(); ++b) {
            HashNode** tail = &buckets_[b];
            for (HashNode* n = other.buckets_[b]; n; n = n->next) {
                HashNode* c = static_cast<HashNode*>(GC_MALLOC(sizeof(HashNode)));
                c->next = nullptr;
                c->key = n->key;
                c->value = n->value;
                *tail = c;
                tail = &c->next;
            }
        }
        count_ = other.count_;
    }

private:
    size_t bucketOf(Object key) const { return Traits::hash(key) % buckets_.size(); }

    void growFor(uint64_t n)
    {
        if (n <= buckets_.size()) return;
        uint32_t next = hashTablePrimeAtLeast(n);
        if (next <= buckets_.size()) return;
        // Every new bucket is computed before any node moves: a generic
        // hash procedure that fails part-way leaves the table as it was.
        std::vector<size_t, gc_allocator<size_t>> targets;
        targets.reserve(count_);
        forEach([&](HashNode* node) { targets.push_back(Traits::hash(node->key) % next); });
        HashBucketVector fresh(next, nullptr);
        size_t i = 0;
        for (HashNode* head : buckets_) {
            for (HashNode* node = head; node;) {
                HashNode* following = node->next;
                size_t b = targets[i++];
                node->next = fresh[b];
                fresh[b] = node;
                node = following;
            }
        }
        buckets_.swap(fresh);
    }

    HashBucketVector buckets_;
    uint32_t count_;
};

// Identity: the key's word, read as unsigned, modulo the bucket count.
// The collector never moves objects, so an address is a stable hash.
struct EqHashTraits {
    static uint64_t hash(Object key) { return key.raw(); }
    static bool equal(Object stored, Object probe) { return stored == probe; }
};
using EqHashMap = ChainedHashMap<EqHashTraits>;

// Hash and equivalence through the Scheme procedures installed in the
// functor state (see GenericHashTable.h).
struct GenericHashTraits {
    static uint64_t hash(Object key);
    static bool equal(Object stored, Object probe);
};
using GenericHashMap = ChainedHashMap<GenericHashTraits>;

class HashTable {
public:
    virtual ~HashTable() {}
    virtual uint32_t size() const = 0;
    virtual Object ref(Object key, Object fallback) = 0;
    virtual void set(Object key, Object value) = 0;
    virtual void deleteKey(Object key) = 0;
    virtual void clear() = 0;
    virtual bool contains(Object key) = 0;
    // A new table cell holding a copy; keys and values are shared.
    virtual Object copy(bool mutableCopy) = 0;
    // A new Vector of the keys in bucket order.
    virtual Object keys() = 0;
    virtual Object hashFunction() = 0;
    virtual Object equivalenceFunction() = 0;
    virtual bool isMutable() const = 0;

    static void* operator new(size_t bytes) { return GC_MALLOC(bytes); }
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void* p) { GC_FREE(p); }
};

// What eqv-hash, equal-hash, string-hash (of a string) and symbol-hash (of
// a symbol) answer, before the cut to 29 bits.
uint32_t eqvHashValue(Object o);
uint32_t equalHashValue(Object o);
uint32_t stringHashValue(Object s);
uint32_t symbolHashValue(Object s);

// The table of a cell of kind EqHashTable, EqvHashTable or GenericHashTable;
// null for any other object.
HashTable* toHashTable(Object table);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_DATA_HASHTABLE_H
