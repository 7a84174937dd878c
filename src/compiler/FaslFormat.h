// The fasl format: the one serialised object format of the system (boot
// images, fasl-read/fasl-write, compiled-library cache files).
//
// A stream holds one object:
//
//   u32 table size      number of uids (table slots), records included
//   u32 entry count     entries that follow (table size minus records);
//                       0 or a value with the top bit set means none
//   entries             u8 kind, u32 uid, u32 length, length characters
//                       (1 byte each in the narrow kinds, u32 in the wide)
//   object              one tagged item
//
// Every multi-byte number is little-endian. Symbols, strings, record-type
// descriptors and records live in the table and are shared by identity;
// every other object is written once per occurrence.
#ifndef SCHEME_COMPILER_FASLFORMAT_H
#define SCHEME_COMPILER_FASLFORMAT_H

#include <cstdint>

namespace scheme {

namespace fasl {

// Table entry kinds.
enum EntryKind : uint8_t {
    KindWideSymbol = 12,
    KindWideString = 13,
    KindString = 18,
    KindSymbol = 19,
    KindRecordTypeDescriptor = 21,  // resolved through the global "<name>-rtd$"
    KindUninternedSymbol = 27,
    KindWideUninternedSymbol = 28,
};

// Object tags.
enum Tag : uint8_t {
    TagLookup = 1,           // u32 uid
    TagFixnum = 2,           // i32
    TagList = 3,             // u32 n, n items, last element first
    TagImproperList = 4,     // u32 n, tail item, n items, last element first
    TagVector = 5,           // u32 n, n items in order
    TagByteVector = 6,       // u32 len, len bytes
    TagRegexp = 7,           // u32 n, n u32 code points
    TagChar = 8,             // u32 code point
    TagNil = 9,
    TagTrue = 10,
    TagFalse = 11,
    TagInstruction = 14,          // u8 opcode
    TagCompilerInstruction = 15,  // u32 opcode
    TagFlonum = 16,          // 8 bytes IEEE-754
    TagShortFixnum = 17,     // u8 (2..255)
    TagRecord = 22,          // uid item, descriptor item, field count item, fields
    TagEqHashTable = 23,     // entry count item, key and value items
    TagInt64 = 24,           // i64, low 32-bit word first
    TagMediumFixnum = 20,    // u16 (256..65535)
    TagFixnum0 = 25,
    TagFixnum1 = 26,
};

// Nesting the reader accepts and the writer produces (items inside items:
// lists, vectors, records, hashtables). Both sides recurse natively on it.
inline constexpr int MaxDepth = 10000;

// Largest code point either side carries in text and characters.
inline constexpr uint32_t MaxCodePoint = 0x10FFFF;

}  // namespace fasl

}  // namespace scheme

#endif  // SCHEME_COMPILER_FASLFORMAT_H
