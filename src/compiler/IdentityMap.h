// IdentityMap: a small open-addressing map from object identity (the raw
// word) to a word, for the native compiler support: the fasl writer's uid
// table and cycle guard, the sparse part of the fasl reader's table, the
// duplicate filter of the analyses.
//
// - Keys are Object words compared by value; the word 0 is never a key (no
//   Scheme value is 0), it marks an empty slot.
// - Storage is scanned collector memory, so values may be Objects. The
//   class is trivially destructible: an instance may be passed over by the
//   port-error long jump without leaking or running anything.
// - Linear probing, load kept at most one half; never shrinks. erase uses
//   backward-shift deletion, so no tombstones pile up.
#ifndef SCHEME_COMPILER_IDENTITYMAP_H
#define SCHEME_COMPILER_IDENTITYMAP_H

#include <cstddef>
#include <cstdint>

#include "core/Object.h"

namespace scheme {

class IdentityMap {
public:
    IdentityMap() : keys_(nullptr), values_(nullptr), capacity_(0), count_(0) {}

    size_t size() const { return count_; }
    // True and *value set when key is present.
    bool find(word key, word* value) const;
    bool contains(word key) const { return find(key, nullptr); }
    // Inserts or replaces.
    void set(word key, word value);
    // True when the key was absent (and is now inserted with value).
    bool insert(word key, word value);
    void erase(word key);

private:
    size_t slotOf(word key) const;
    void grow();

    word* keys_;
    word* values_;
    size_t capacity_;  // 0 or a power of two
    size_t count_;
};

}  // namespace scheme

#endif  // SCHEME_COMPILER_IDENTITYMAP_H
