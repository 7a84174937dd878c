// The four codecs. Decoders read one byte at a time with getU8, and test a
// continuation byte with lookaheadU8 before consuming it.
#include "io/Codec.h"

#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "io/Port.h"

namespace scheme {

namespace {

// Does not return, so the decoders can test the other modes straight after the call without an
// else.
[[noreturn]] void decodingError(const char* message)
{
    escapeWithIoError(0, makeStringFromCString(message), EmptyList);
}

// Passes on the character that could not be written as a one-element list, where a decoding error
// has an empty list.
[[noreturn]] void encodingError(const char* message, CodePoint c)
{
    escapeWithIoError(1, makeStringFromCString(message), makeList1(Object::makeChar(c)));
}

// What the UTF-8 encoder cannot write: the replacement character (EF BF BD)
// in mode replace, nothing in mode ignore.
int utf8EncodingFailure(uint8_t* buf, CodePoint c, int mode)
{
    // Raise mode leaves here. Of the remaining modes only replace writes something; the length 0
    // tells the caller that buf holds nothing.
    if (mode == RaiseErrorMode) encodingError("invalid utf-8 char byte sequence", c);
    if (mode != ReplaceErrorMode) return 0;
    buf[0] = 0xEF;
    buf[1] = 0xBF;
    buf[2] = 0xBD;
    return 3;
}

}  // namespace

void Codec::putCharToPort(BinaryOutputPort* port, CodePoint c, int mode)
{
    // Four bytes are the longest form that the codecs here produce. In ignore mode n can be 0, and
    // then no byte is written.
    uint8_t buf[4];
    const int n = putChar(buf, c, mode);
    port->putBytes(buf, static_cast<int64_t>(n));
}

// UTF-8 -----------------------------------------------------------------

int UTF8Codec::putChar(uint8_t* buf, CodePoint c, int mode)
{
    if (c <= 0x7F) {
        buf[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
        // This range must be tested before the general surrogate failure. The subtraction restores
        // the single byte: U+DCE9 is written as E9.
        if (c >= 0xDC80 && c <= 0xDCFF) {  // a platform byte that was not UTF-8
            buf[0] = static_cast<uint8_t>(c - 0xDC00);
            return 1;
        }
        return utf8EncodingFailure(buf, c, mode);
    }
    // Five bits go in the lead byte and six in the next: U+00E9 gives C3 A9.
    if (c <= 0x7FF) {
        buf[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        buf[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    // Surrogates have already been dealt with above, so this branch never encodes one.
    if (c <= 0xFFFF) {
        buf[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
        buf[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        buf[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    // U+1F600 gives F0 9F 98 80. Values above U+10FFFF fall through to the failure handling.
    if (c <= 0x10FFFF) {
        buf[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
        buf[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        buf[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        buf[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 4;
    }
    return utf8EncodingFailure(buf, c, mode);
}

// A lead byte fixes how many continuation bytes follow and the range of the
// first one (which excludes overlong forms, surrogates and values above
// U+10FFFF); the others are 80-BF. A byte that fails its test is left in the
// port, so it starts the next character.
CodePoint UTF8Codec::getChar(BinaryInputPort* port, int mode, bool checkByteOrderMark, CodecReadState& state)
{
    // When the state asks to keep the mark, EF BB BF is decoded like other bytes and comes out as
    // U+FEFF.
    if (state.keepsUtf8Mark) checkByteOrderMark = false;
    for (;;) {
        const int b = port->getU8();
        if (b == -1) return -1;
        if (checkByteOrderMark) {
            // Cleared before the test, so at most one mark is skipped; a second one in a row is
            // returned as a character.
            checkByteOrderMark = false;
            // EF BB BF: a mark to skip. Bytes taken from a mark that turns
            // out incomplete are what the decoder below would take anyway.
            if (b == 0xEF && port->lookaheadU8() == 0xBB) {
                port->getU8();
                if (port->lookaheadU8() == 0xBF) {
                    port->getU8();
                    continue;
                }
                if (mode == RaiseErrorMode) decodingError("invalid utf-8 byte sequence");
                if (mode == ReplaceErrorMode) return ReplacementCharacter;
                continue;
            }
        }
        if (b < 0x80) return b;
        // A count still at 0 after the tests marks a byte that cannot start a character: 80 to C1,
        // or F5 to FF.
        int count = 0;
        int low = 0x80;
        int high = 0xBF;
        CodePoint value = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            count = 1;
            value = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            count = 2;
            value = b & 0x0F;
            // E0 9F BF would be an overlong form of U+07FF, and ED A0 80 would be the surrogate
            // U+D800; the narrowed range stops both at the second byte.
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            count = 3;
            value = b & 0x07;
            // F0 8F BF BF would be an overlong U+FFFF, and F4 90 80 80 would be 110000, just past
            // the last code point.
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        }
        bool isValid = count > 0;
        for (int i = 0; isValid && i < count; i++) {
            const int c = port->lookaheadU8();
            // A negative result at the end of input is below low as well, so a sequence cut short
            // fails here.
            if (c < low || c > high) {
                isValid = false;
                break;
            }
            port->getU8();
            // Each byte adds six bits: for E2 82 AC the value goes from 2 to 82 to 20AC (hex).
            value = (value << 6) | (c & 0x3F);
            // Only the first continuation byte has a special range, so the full one is restored
            // for the rest.
            low = 0x80;
            high = 0xBF;
        }
        if (isValid) return value;
        if (mode == RaiseErrorMode) decodingError("invalid utf-8 byte sequence");
        // In ignore mode the loop goes on with the next unread byte and returns the first
        // character that decodes.
        if (mode == ReplaceErrorMode) return ReplacementCharacter;
    }
}

// UTF-16 ----------------------------------------------------------------

UTF16Codec::UTF16Codec() : isLittleEndian_(false), isByteOrderFixed_(false) {}

// Order 1 means little-endian and other values big-endian. A fixed order is changed neither by a
// mark in the input nor by the read state.
UTF16Codec::UTF16Codec(int order) : isLittleEndian_(order == 1), isByteOrderFixed_(true) {}

int UTF16Codec::putChar(uint8_t* buf, CodePoint c, int mode)
{
    auto putUnit = [this](uint8_t* p, uint32_t u) {
        if (isLittleEndian_) {
            p[0] = static_cast<uint8_t>(u);
            p[1] = static_cast<uint8_t>(u >> 8);
        } else {
            p[0] = static_cast<uint8_t>(u >> 8);
            p[1] = static_cast<uint8_t>(u);
        }
    };
    if (c <= 0xFFFF) {
        putUnit(buf, static_cast<uint32_t>(c) & 0xFFFF);
        return 2;
    }
    if (c <= 0x10FFFF) {
        // Above U+FFFF the offset from 10000 is split into two halves of ten bits: U+1F600 leaves
        // F600, which becomes D83D and DE00.
        const uint32_t v = static_cast<uint32_t>(c - 0x10000);
        putUnit(buf, 0xD800 + (v >> 10));
        putUnit(buf + 2, 0xDC00 + (v & 0x3FF));
        return 4;
    }
    if (mode == RaiseErrorMode) encodingError("character out of utf16 range", c);
    if (mode == ReplaceErrorMode) {
        putUnit(buf, ReplacementCharacter);
        return 2;
    }
    return 0;
}

// Units come from the carried unit first, then from two bytes of the port.
// A high surrogate pairs only with a following low surrogate; when the next
// unit is anything else it is carried to the next call instead of lost.
CodePoint UTF16Codec::getChar(BinaryInputPort* port, int mode, bool checkByteOrderMark, CodecReadState& state)
{
    enum { End = -1, Truncated = -2 };
    // A fixed order wins. Otherwise the order recorded in the state by an earlier call is used,
    // and a negative byteOrder means that none has been recorded yet.
    bool isLittleEndian = isByteOrderFixed_ || state.byteOrder < 0 ? isLittleEndian_ : state.byteOrder == 1;
    // Takes isLittleEndian by reference, so an order found by the mark test below applies to the
    // units read after it. A carried unit was already assembled and is returned as it is.
    auto readUnit = [&]() -> int32_t {
        if (state.pendingUnit >= 0) {
            const int32_t u = state.pendingUnit;
            state.pendingUnit = -1;
            return u;
        }
        const int b1 = port->getU8();
        if (b1 == -1) return End;
        const int b2 = port->getU8();
        // An odd last byte is kept apart from a proper end, so it is handled as invalid input; End
        // is only for input that stops between units.
        if (b2 == -1) return Truncated;
        return isLittleEndian ? (b1 | (b2 << 8)) : ((b1 << 8) | b2);
    };
    for (;;) {
        int32_t u;
        // A carried unit precedes the bytes still in the port, so looking for a mark then would
        // take units out of order.
        if (checkByteOrderMark && !isByteOrderFixed_ && state.pendingUnit < 0) {
            checkByteOrderMark = false;
            const int b1 = port->getU8();
            if (b1 == -1) return -1;
            const int b2 = port->getU8();
            if (b2 == -1) {
                u = Truncated;
            } else if (b1 == 0xFE && b2 == 0xFF) {
                // The order goes into the state as well as the local variable, because later calls
                // start again from the state.
                state.byteOrder = 0;
                isLittleEndian = false;
                continue;
            } else if (b1 == 0xFF && b2 == 0xFE) {
                state.byteOrder = 1;
                isLittleEndian = true;
                continue;
            } else {
                // Without a mark the text is read as big-endian. The two bytes are already
                // consumed, so they are used as the first unit.
                state.byteOrder = 0;
                isLittleEndian = false;
                u = (b1 << 8) | b2;
            }
        } else {
            u = readUnit();
        }
        if (u == End) return -1;
        if (u >= 0) {
            if (u < 0xD800 || u > 0xDFFF) return u;
            if (u <= 0xDBFF) {
                const int32_t v = readUnit();
                // D83D followed by DE00 gives 10000 + F400 + 200, which is U+1F600.
                if (v >= 0xDC00 && v <= 0xDFFF) return 0x10000 + ((u & 0x3FF) << 10) + (v & 0x3FF);
                // Only a real unit is carried. End and Truncated are negative and are dropped; the
                // high surrogate before them is still reported as invalid.
                if (v >= 0) state.pendingUnit = v;
            }
        }
        // Reached by a lone low surrogate, a high surrogate without its partner and an odd last
        // byte. Ignore mode loops and tries the next unit.
        if (mode == RaiseErrorMode) decodingError("invalid utf-16 byte sequence");
        if (mode == ReplaceErrorMode) return ReplacementCharacter;
    }
}

// Looks at a buffer and consumes nothing; fewer than two bytes cannot hold a mark.
int UTF16Codec::detectByteOrderMark(const uint8_t* data, int64_t length)
{
    if (length < 2) return NoMark;
    if (data[0] == 0xFE && data[1] == 0xFF) return BigEndianMark;
    if (data[0] == 0xFF && data[1] == 0xFE) return LittleEndianMark;
    return NoMark;
}

int UTF16Codec::detectByteOrderMark(const ByteVector* bv)
{
    return detectByteOrderMark(bv->data(), static_cast<int64_t>(bv->length()));
}

// UTF-32 ----------------------------------------------------------------

UTF32Codec::UTF32Codec() : isLittleEndian_(true), name_(ioTextFromAscii("utf-32-codec")) {}

UTF32Codec::UTF32Codec(int order)
    : isLittleEndian_(order == 1),
      name_(ioTextFromAscii(order == 0 ? "utf-32-codec(big)" : order == 1 ? "utf-32-codec" : "")) {}

// The mode has no name because no value is refused here: all 32 bits are written. U+1F600 is 00 F6
// 01 00 in little-endian order and 00 01 F6 00 in big-endian order.
int UTF32Codec::putChar(uint8_t* buf, CodePoint c, int)
{
    const uint32_t u = static_cast<uint32_t>(c);
    for (int i = 0; i < 4; i++) {
        const int shift = isLittleEndian_ ? 8 * i : 8 * (3 - i);
        buf[i] = static_cast<uint8_t>(u >> shift);
    }
    return 4;
}

// Neither the mark flag nor the state is used: the order is fixed by the constructor, and a
// leading mark in that order is returned as U+FEFF.
CodePoint UTF32Codec::getChar(BinaryInputPort* port, int mode, bool, CodecReadState&)
{
    for (;;) {
        int b[4];
        b[0] = port->getU8();
        if (b[0] == -1) return -1;
        bool isValid = true;
        for (int i = 1; i < 4; i++) {
            b[i] = port->getU8();
            if (b[i] == -1) {
                // The end of input counts as a normal end only before the first byte; after one to
                // three bytes the unit is invalid.
                isValid = false;
                break;
            }
        }
        if (isValid) {
            // The bytes are widened to unsigned before the shift, so a top byte of 80 or more does
            // not run into the sign bit of an int.
            const uint32_t u = isLittleEndian_
                                   ? (uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24))
                                   : ((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]));
            if (u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF)) return static_cast<CodePoint>(u);
        }
        if (mode == RaiseErrorMode) decodingError("invalid utf-32 byte sequence");
        if (mode == ReplaceErrorMode) return ReplacementCharacter;
    }
}

// The little-endian mark begins with FF FE, which is also the whole UTF-16 little-endian mark, so
// a caller that tries both detectors must ask this one first.
int UTF32Codec::detectByteOrderMark(const uint8_t* data, int64_t length)
{
    if (length < 4) return NoMark;
    if (data[0] == 0x00 && data[1] == 0x00 && data[2] == 0xFE && data[3] == 0xFF) return BigEndianMark;
    if (data[0] == 0xFF && data[1] == 0xFE && data[2] == 0x00 && data[3] == 0x00) return LittleEndianMark;
    return NoMark;
}

int UTF32Codec::detectByteOrderMark(const ByteVector* bv)
{
    return detectByteOrderMark(bv->data(), static_cast<int64_t>(bv->length()));
}

// Latin-1 ---------------------------------------------------------------

int Latin1Codec::putChar(uint8_t* buf, CodePoint c, int mode)
{
    // The first 256 code points have the same numbers as the Latin-1 bytes, so no table is needed.
    if (c < 256) {
        buf[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (mode == RaiseErrorMode) encodingError("invalid latin-1 char byte sequence", c);
    if (mode == ReplaceErrorMode) {
        // U+FFFD has no Latin-1 byte, so the question mark takes its place.
        buf[0] = '?';
        return 1;
    }
    return 0;
}

// Each byte is a valid character with the same number, so the mode does not matter, and the -1 at
// the end of input passes through as the end marker.
CodePoint Latin1Codec::getChar(BinaryInputPort* port, int, bool, CodecReadState&)
{
    return port->getU8();
}

}  // namespace scheme
