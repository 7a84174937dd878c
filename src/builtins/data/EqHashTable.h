// EqHashTable: keys compared by identity; 389 buckets when new. The VM
// namespace (Symbol -> GlobalCell) and the visited sets of equal? are such
// tables, so ref and set allocate nothing beyond a new node.
#ifndef SCHEME_BUILTINS_DATA_EQHASHTABLE_H
#define SCHEME_BUILTINS_DATA_EQHASHTABLE_H

#include "builtins/data/HashTable.h"

namespace scheme {

class EqHashTable : public HashTable {
public:
    static constexpr uint32_t InitialBuckets = 389;

    EqHashTable() : map_(InitialBuckets), mutable_(true) {}
    uint32_t size() const override { return map_.size(); }
    Object ref(Object key, Object fallback) override;
    void set(Object key, Object value) override { map_.set(key, value); }
    void deleteKey(Object key) override { map_.erase(key); }
    void clear() override { map_.clear(); }
    bool contains(Object key) override { return map_.find(key) != nullptr; }
    Object copy(bool mutableCopy) override;
    Object keys() override;
    Object hashFunction() override { return FalseValue; }
    // The eq? procedure itself (the one programs see).
    Object equivalenceFunction() override;
    bool isMutable() const override { return mutable_; }

    const EqHashMap& map() const { return map_; }

private:
    EqHashMap map_;
    bool mutable_;
};

Object makeEqHashTable();

// A Vector of the map's keys in bucket order (shared by all three classes).
template <class Map>
Object hashMapKeys(const Map& map);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_DATA_EQHASHTABLE_H
