// Codec: one character to the bytes of a text encoding and back.
//
// A codec encodes one CodePoint into a caller's buffer of at least 4 bytes
// and decodes one from a BinaryInputPort, one getU8 call per byte. It keeps
// no stream state: what a stream's earlier bytes decide (the byte order a
// UTF-16 byte-order mark names, a unit carried to the next character) is in
// the CodecReadState of the stream's reader. Codecs are shared freely and
// allocate nothing on the normal path.
//
// Byte-order marks, looked for on the first read of a stream only: a UTF-8
// mark is skipped; a UTF-16 codec without a fixed order takes its order for
// that stream from a mark (big-endian without one). Output never depends on
// what was read: a UTF-16 codec without a fixed order writes big-endian.
//
// UTF-8 output writes the code points U+DC80-U+DCFF, which the platform
// layer makes for bytes of file names and environment values that are not
// UTF-8, as those original bytes; every other surrogate is an encoding
// error.
//
// Error-handling mode, passed on every call: 0 ignore, 1 raise, 2 replace
// (any other value is ignore). In mode raise the codec leaves through
// escapeWithIoError (kind 0 decoding, 1 encoding); the armed site raises.
//
// Decoding is strict: UTF-8 tests every continuation byte before consuming
// it, so a bad sequence never swallows the good bytes after it; UTF-16
// pairs only a high surrogate followed by a low one; UTF-32 accepts only
// Unicode scalar values. No decoder returns -1 for data: -1 means the port
// was at its end before the first byte of a character.
#ifndef SCHEME_IO_CODEC_H
#define SCHEME_IO_CODEC_H

#include <gc/gc_cpp.h>

#include "core/Object.h"
#include "io/IoText.h"

namespace scheme {

class BinaryInputPort;
class BinaryOutputPort;

enum ErrorHandlingMode { IgnoreErrorMode = 0, RaiseErrorMode = 1, ReplaceErrorMode = 2 };

inline constexpr CodePoint ReplacementCharacter = 0xFFFD;

// What a decoder may carry from one character to the next of one stream: a
// UTF-16 unit read after a high surrogate that turned out not to pair with
// it is kept here and decoded next, not swallowed. Owned by the reader of
// the stream (a transcoded port's read state), never by the shared codec.
struct CodecReadState {
    int32_t pendingUnit = -1;
    int8_t byteOrder = -1;  // UTF-16 without a fixed order: -1 not known yet, 0 big, 1 little
    bool keepsUtf8Mark = false;  // a leading UTF-8 mark is text (utf8->string), not skipped
};

class Codec : public gc {
public:
    enum Kind { Utf8 = 0, Utf16 = 1, Utf32 = 2, Latin1 = 3 };
    // Result of detectByteOrderMark.
    enum ByteOrderMark { BigEndianMark = 0, LittleEndianMark = 1, NoMark = 2 };

    virtual ~Codec() {}
    // Encodes c into buf (room for 4 bytes); returns the byte count, 0-4.
    virtual int putChar(uint8_t* buf, CodePoint c, int mode) = 0;
    // Decodes one character; -1 when the port is at its end before the first
    // byte. checkByteOrderMark is honoured by a UTF-16 codec without fixed order.
    virtual CodePoint getChar(BinaryInputPort* port, int mode, bool checkByteOrderMark, CodecReadState& state) = 0;
    // The same for a caller that keeps no state between characters.
    CodePoint getChar(BinaryInputPort* port, int mode, bool checkByteOrderMark = false)
    {
        CodecReadState state;
        return getChar(port, mode, checkByteOrderMark, state);
    }
    virtual CodePointString getCodecName() = 0;
    virtual int getCodecKind() = 0;

    // Encodes c and hands the bytes to the port's putBytes (also a count of
    // 0). The buffer belongs to this call: putBytes may re-enter the codec.
    void putCharToPort(BinaryOutputPort* port, CodePoint c, int mode);
};

class UTF8Codec : public Codec {
public:
    int putChar(uint8_t* buf, CodePoint c, int mode) override;
    using Codec::getChar;
    CodePoint getChar(BinaryInputPort* port, int mode, bool checkByteOrderMark, CodecReadState& state) override;
    CodePointString getCodecName() override { return ioTextFromAscii("utf-8-codec"); }
    int getCodecKind() override { return Utf8; }
};

class UTF16Codec : public Codec {
public:
    // Byte order per stream from a byte-order mark on its first read,
    // big-endian without one; output big-endian.
    UTF16Codec();
    // Fixed byte order: little-endian for 1, big-endian for anything else.
    explicit UTF16Codec(int order);

    int putChar(uint8_t* buf, CodePoint c, int mode) override;
    using Codec::getChar;
    CodePoint getChar(BinaryInputPort* port, int mode, bool checkByteOrderMark, CodecReadState& state) override;
    CodePointString getCodecName() override { return ioTextFromAscii("<utf-16-codec>"); }
    int getCodecKind() override { return Utf16; }
    // The order of output (and of input without a mark).
    bool isLittleEndian() const { return isLittleEndian_; }

    // Looks at the first bytes only: FE FF big, FF FE little, else none.
    static int detectByteOrderMark(const uint8_t* data, int64_t length);
    static int detectByteOrderMark(const ByteVector* bv);

private:
    bool isLittleEndian_;  // fixed order, or big-endian for a codec without one
    bool isByteOrderFixed_;
};

class UTF32Codec : public Codec {
public:
    // Little-endian, named "utf-32-codec".
    UTF32Codec();
    // Little-endian exactly for 1; named "utf-32-codec(big)" for 0,
    // "utf-32-codec" for 1, "" otherwise.
    explicit UTF32Codec(int order);

    int putChar(uint8_t* buf, CodePoint c, int mode) override;
    using Codec::getChar;
    CodePoint getChar(BinaryInputPort* port, int mode, bool checkByteOrderMark, CodecReadState& state) override;
    CodePointString getCodecName() override { return name_; }
    int getCodecKind() override { return Utf32; }

    // 00 00 FE FF big, FF FE 00 00 little, else none.
    static int detectByteOrderMark(const uint8_t* data, int64_t length);
    static int detectByteOrderMark(const ByteVector* bv);

private:
    bool isLittleEndian_;
    CodePointString name_;
};

class Latin1Codec : public Codec {
public:
    int putChar(uint8_t* buf, CodePoint c, int mode) override;
    using Codec::getChar;
    CodePoint getChar(BinaryInputPort* port, int mode, bool checkByteOrderMark, CodecReadState& state) override;
    CodePointString getCodecName() override { return ioTextFromAscii("latin-1-codec"); }
    int getCodecKind() override { return Latin1; }
};

}  // namespace scheme

#endif  // SCHEME_IO_CODEC_H
