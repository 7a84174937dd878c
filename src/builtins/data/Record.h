// Records: record-type descriptors (kind 103), records (kind 99) and
// record-constructor descriptors (kind 107).
//
// A record's field array holds the fields of every level of its type, the
// root ancestor's first: the field a type declares at own position k lives
// at absolute index parentFieldCount + k. Field specifiers are checked
// when a type is made (each is (mutable name) or (immutable name)), so the
// accessors below can trust them.
//
// Every new type becomes a global of the VM: "&condition-rtd" for the type
// named &condition, "<name>-rtd" for a condition type, "<name>-rtd$" for
// any other record type. Non-generative types (a uid symbol) are kept in a
// process-wide table for the life of the process.
//
// The record procedures (constructors, predicates, accessors, mutators) are
// Callables; a constructor is a chain of RecordInitializers, one per level
// of the type, curried level by level, with the protocols applied root
// first (the R6RS protocol contract).
#ifndef SCHEME_BUILTINS_DATA_RECORD_H
#define SCHEME_BUILTINS_DATA_RECORD_H

#include <cstddef>

#include "core/Callable.h"
#include "core/Object.h"

namespace scheme {

class RecordTypeDescriptor {
public:
    RecordTypeDescriptor(Object name, Object parent, Object uid, bool sealed, bool opaque, Object fields);

    Object name() const { return name_; }
    Object parent() const { return parent_; }
    Object uid() const { return uid_; }
    Object fields() const { return fields_; }
    bool isSealed() const { return sealed_; }
    bool isOpaque() const { return opaque_; }
    bool isGenerative() const { return uid_ == FalseValue; }
    int fieldCount() const { return fieldCount_; }
    int parentFieldCount() const;
    int totalFieldCount() const { return fieldCount_ + parentFieldCount(); }
    // This type is `other` or one of its descendants.
    bool isA(const RecordTypeDescriptor* other) const;
    Object fieldNames() const;  // a new Vector of the own field names
    bool isFieldMutable(int k) const;

private:
    Object name_;
    Object parent_;
    Object uid_;
    bool sealed_;
    bool opaque_;
    Object fields_;
    int fieldCount_;
};

class Record {
public:
    Record(Object rtd, const Object* values, int count);

    Object rtd() const { return rtd_; }
    RecordTypeDescriptor* recordTypeDescriptor() const { return rtd_.toRecordTypeDescriptor(); }
    Object fieldAt(int i) const { return fields_[i]; }
    void setFieldAt(int i, Object v) { fields_[i] = v; }
    int fieldCount() const { return count_; }
    bool isInstanceOf(const RecordTypeDescriptor* type) const { return recordTypeDescriptor()->isA(type); }

private:
    Object rtd_;
    Object* fields_;
    int count_;
};

class RecordConstructorDescriptor {
public:
    RecordConstructorDescriptor(VM* vm, Object rtd, Object parentRcd, Object protocol)
        : vm_(vm), rtd_(rtd), parentRcd_(parentRcd), protocol_(protocol) {}

    Object rtd() const { return rtd_; }
    Object parentRcd() const { return parentRcd_; }
    Object protocol() const { return protocol_; }
    // The constructor procedure; protocols run through nested VM calls.
    Object makeConstructor();

private:
    VM* vm_;
    Object rtd_;
    Object parentRcd_;
    Object protocol_;
};

// Makers: no checks (the builtins check).
Object makeRecordTypeDescriptor(Object name, Object parent, Object uid, Object sealed, Object opaque,
                                Object fields);
Object makeRecord(Object rtd, const Object* values, int count);
Object makeRecordConstructorDescriptor(VM* vm, Object rtd, Object parentRcd, Object protocol);

// Binds the global "<name of symbol><suffix>" to value, replacing any binding.
void defineRecordGlobal(VM* vm, Object nameSymbol, const char* suffix, Object value);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_DATA_RECORD_H
