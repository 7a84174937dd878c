/*
 * Implements an open-addressing hash map with linear probing over two parallel arrays. Lookups,
 * insertions and removals share one probe, which needs a nonzero key, allocated arrays and at
 * least one empty slot.
 */
#include "compiler/IdentityMap.h"

#include <gc/gc.h>

#include "core/Collector.h"

namespace scheme {

namespace {
inline size_t mix(word key)
{
    // Fibonacci hashing: object addresses share their low bits.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 17);
}
}  // namespace

// Gives the key's slot, or the empty slot where it would go. The half-full limit guarantees that
// the loop ends.
size_t IdentityMap::slotOf(word key) const
{
    const size_t mask = capacity_ - 1;
    size_t i = mix(key) & mask;
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask;
    return i;
}

bool IdentityMap::find(word key, word* value) const
{
    if (count_ == 0) return false;
    const size_t i = slotOf(key);
    if (keys_[i] != key) return false;
    if (value) *value = values_[i];
    return true;
}

void IdentityMap::grow()
{
    const size_t oldCapacity = capacity_;
    word* oldKeys = keys_;
    word* oldValues = values_;
    capacity_ = oldCapacity ? oldCapacity * 2 : 16;
    // Probing takes zero for empty, so the new arrays must start out zeroed.
    keys_ = static_cast<word*>(allocateScanned(capacity_ * sizeof(word)));
    values_ = static_cast<word*>(allocateScanned(capacity_ * sizeof(word)));
    for (size_t i = 0; i < oldCapacity; i++) {
        if (oldKeys[i] == 0) continue;
        const size_t j = slotOf(oldKeys[i]);
        keys_[j] = oldKeys[i];
        values_[j] = oldValues[i];
    }
}

bool IdentityMap::insert(word key, word value)
{
    // Growth comes before the probe because it moves slots. At capacity 16 the ninth key doubles
    // the table, since 18 exceeds 16.
    if ((count_ + 1) * 2 > capacity_) grow();
    const size_t i = slotOf(key);
    if (keys_[i] == key) return false;
    keys_[i] = key;
    values_[i] = value;
    ++count_;
    return true;
}

void IdentityMap::set(word key, word value)
{
    if ((count_ + 1) * 2 > capacity_) grow();
    const size_t i = slotOf(key);
    if (keys_[i] != key) {
        keys_[i] = key;
        ++count_;
    }
    values_[i] = value;
}

void IdentityMap::erase(word key)
{
    if (count_ == 0) return;
    const size_t mask = capacity_ - 1;
    size_t i = slotOf(key);
    if (keys_[i] != key) return;
    // Backward shift: move later members of the probe run into the hole.
    size_t j = i;
    // With homes 3, 3, 4 in slots 3, 4, 5, erasing slot 3 moves both later keys down one and
    // clears slot 5.
    for (;;) {
        j = (j + 1) & mask;
        if (keys_[j] == 0) break;
        const size_t home = mix(keys_[j]) & mask;
        // keys_[j] may move to i when its home is not in (i, j] cyclically.
        const bool between = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (between) continue;
        keys_[i] = keys_[j];
        values_[i] = values_[j];
        i = j;
    }
    keys_[i] = 0;
    values_[i] = 0;
    --count_;
}

}  // namespace scheme
