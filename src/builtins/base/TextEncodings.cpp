// string->utf8/16/32 and utf8/16/32->string.
//
// Text conversions keep every character as it is: no end-of-line folding
// (a CR LF in the bytes stays CR LF in the string). Malformed input decodes
// to U+FFFD. The UTF-16 and UTF-32 decoders look for a byte-order mark
// unless the endianness is mandatory (a true third argument).
#include "builtins/io/TextConversion.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "io/Codec.h"
#include "io/PortMakers.h"
#include "io/Transcoder.h"

namespace scheme {

namespace {

Object conversionTranscoder(Codec* codec) { return makeTranscoder(codec, EolNone, ReplaceErrorMode); }

// 1 for little, 0 for big; -1 after raising.
int endiannessOf(VM* vm, const char* who, Object endianness)
{
    // A failed check has already raised by the time -1 comes back, so callers just return and must
    // not raise again.
    if (!checkSymbol(vm, who, endianness)) return -1;
    if (endianness == LittleSymbol) return 1;
    if (endianness == BigSymbol) return 0;
    raiseAssertionViolation(vm, who, "endianness should be little or big", makeList1(endianness));
    return -1;
}

// Shared by string->utf16 and string->utf32, which differ only in the codec that makeCodec builds.
// Without a second argument the order stays 0, so the text is written big-endian.
template <class MakeCodec>
Object encodeWithOrder(VM* vm, const char* who, int argc, Object* argv, MakeCodec makeCodec)
{
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    int order = 0;
    if (argc == 2) {
        order = endiannessOf(vm, who, argv[1]);
        if (order < 0) return UnspecifiedValue;
    }
    // From here on errors are reported as string->bytevector, while count and endianness errors
    // carry the builtin's own name. The endianness is checked before the string, so when both are
    // bad the endianness is what gets reported.
    const char* convert = "string->bytevector";
    KELP_CHECK(checkString(vm, convert, argv[0]));
    return encodeStringToBytevector(vm, convert, argv[0], conversionTranscoder(makeCodec(order)));
}

template <class MakeCodec, class DetectMark>
Object decodeWithOrder(VM* vm, const char* who, int argc, Object* argv, int markSize, MakeCodec makeCodec,
                       DetectMark detect)
{
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 2, 3));
    KELP_CHECK(checkByteVector(vm, who, argv[0]));
    // Any third argument except #f counts as true. No mark is looked for then and skip stays 0, so
    // mark bytes at the start are decoded like the rest.
    const bool mandatory = argc == 3 && argv[2] != FalseValue;
    int order = -1;
    int64_t skip = 0;
    if (!mandatory) {
        // A mark outranks the endianness argument. For utf16->string on the bytes FE FF 00 41 with
        // little, the big-endian mark sets order 0 and skip 2, and 00 41 decodes to "A".
        const int mark = detect(argv[0].toByteVector());
        if (mark != Codec::NoMark) {
            order = mark == Codec::LittleEndianMark ? 1 : 0;
            skip = markSize;
        }
    }
    // Reached with -1 when no mark was found or the endianness is mandatory. Only on this path is
    // argv[1] examined.
    if (order < 0) {
        order = endiannessOf(vm, who, argv[1]);
        if (order < 0) return UnspecifiedValue;
    }
    return decodeBytevectorToString(vm, who, argv[0], skip, conversionTranscoder(makeCodec(order)));
}

// Both makers see only 0 or 1, since the callers return early on a negative order.
Codec* utf16(int order) { return new UTF16Codec(order == 1 ? 1 : 0); }
Codec* utf32(int order) { return new UTF32Codec(order == 1 ? 1 : 0); }

}  // namespace

Object stringToUtf8Ex(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "string->utf8", argc, 1));
    KELP_CHECK(checkString(vm, "string->bytevector", argv[0]));
    return encodeStringToBytevector(vm, "string->bytevector", argv[0], conversionTranscoder(new UTF8Codec()));
}

Object stringToUtf16Ex(VM* vm, int argc, Object* argv) { return encodeWithOrder(vm, "string->utf16", argc, argv, utf16); }

Object stringToUtf32Ex(VM* vm, int argc, Object* argv) { return encodeWithOrder(vm, "string->utf32", argc, argv, utf32); }

// UTF-8 has no byte order to settle, so no mark is looked for and decoding starts at byte 0.
Object utf8ToStringEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "utf8->string", argc, 1));
    KELP_CHECK(checkByteVector(vm, "bytevector->string", argv[0]));
    return decodeBytevectorToString(vm, "bytevector->string", argv[0], 0, conversionTranscoder(new UTF8Codec()));
}

Object utf16ToStringEx(VM* vm, int argc, Object* argv)
{
    return decodeWithOrder(vm, "utf16->string", argc, argv, 2, utf16,
                           [](const ByteVector* b) { return UTF16Codec::detectByteOrderMark(b); });
}

Object utf32ToStringEx(VM* vm, int argc, Object* argv)
{
    return decodeWithOrder(vm, "utf32->string", argc, argv, 4, utf32,
                           [](const ByteVector* b) { return UTF32Codec::detectByteOrderMark(b); });
}

}  // namespace scheme
