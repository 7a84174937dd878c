// GenericHashTable: hash and equivalence are Scheme procedures, called
// through the VM in nested runs; 193 buckets when new. EqvHashTable is a
// generic table over the eqv-hash and eqv? procedures that programs see.
//
// Functor state: the map's hash and equality reach the procedures through
// three process-wide variables, which every operation that hashes or
// compares installs for its own table first (installFunctorState). They are
// not saved around the Scheme calls, so a hash or equivalence procedure must
// not itself work on generic or eqv tables (eqv-hash and eqv? never do).
//
// A condition raised inside the hash procedure travels the VM's error path
// from the nested call; an escape inside the equivalence procedure ends the
// process (VM::callWith2Guarded). The operation is then left unfinished.
#ifndef SCHEME_BUILTINS_DATA_GENERICHASHTABLE_H
#define SCHEME_BUILTINS_DATA_GENERICHASHTABLE_H

#include "builtins/data/HashTable.h"

namespace scheme {

extern Object functorHashProcedure;
extern Object functorEquivalenceProcedure;
extern VM* functorVM;

class GenericHashTable : public HashTable {
public:
    static constexpr uint32_t InitialBuckets = 193;

    GenericHashTable(VM* vm, Object hashProcedure, Object equivalenceProcedure);
    uint32_t size() const override { return map_.size(); }
    Object ref(Object key, Object fallback) override;
    void set(Object key, Object value) override;
    void deleteKey(Object key) override;
    void clear() override;
    bool contains(Object key) override;
    Object copy(bool mutableCopy) override;
    Object keys() override;
    Object hashFunction() override { return hashProcedure_; }
    Object equivalenceFunction() override { return equivalenceProcedure_; }
    bool isMutable() const override { return mutable_; }

    // The procedures a generic operation hashes and compares with. An
    // operation installs its table's state and puts the previous one back
    // when it ends, so a hash or equivalence procedure may itself use
    // another generic table.
    struct FunctorState {
        Object hashProcedure;
        Object equivalenceProcedure;
        VM* vm;
    };
    FunctorState installFunctorState();
    static void restoreFunctorState(const FunctorState& saved);
    const GenericHashMap& map() const { return map_; }
    VM* vm() const { return vm_; }

protected:
    VM* vm_;
    GenericHashMap map_;
    Object hashProcedure_;
    Object equivalenceProcedure_;
    bool mutable_;
};

class EqvHashTable : public GenericHashTable {
public:
    explicit EqvHashTable(VM* vm);
    // The eqv-hash procedure is installed as the hash, but not reported.
    Object hashFunction() override { return FalseValue; }
    // A copy is an eqv table too.
    Object copy(bool mutableCopy) override;
};

// No checks: make-hashtable tests the procedures.
Object makeGenericHashTable(VM* vm, Object hashProcedure, Object equivalenceProcedure);
Object makeEqvHashTable(VM* vm);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_DATA_GENERICHASHTABLE_H
