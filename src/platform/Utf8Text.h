// Utf8Text: UTF-8 <-> code points for text that crosses the OS boundary
// (argv, environment values, file names, error texts).
//
// Decoding never fails and never loses a byte: a byte that does not start a
// valid, shortest-form sequence of a scalar value is kept as the code point
// U+DC00 + byte (U+DC80 .. U+DCFF), a lone-surrogate range that valid UTF-8
// can never produce. Encoding turns those code points back into the same
// single bytes, so every OS name round-trips. Encoding for the OS refuses
// U+0000, which no OS name can hold.
//
// Pure functions over caller buffers: no allocation, no system headers.
#ifndef SCHEME_PLATFORM_UTF8TEXT_H
#define SCHEME_PLATFORM_UTF8TEXT_H

#include <cstddef>
#include <cstdint>

namespace scheme {

using CodePoint = int32_t;

inline constexpr CodePoint ByteEscapeBase = 0xDC00;

// Decodes n bytes into out (room for n code points is always enough);
// returns the number of code points written.
size_t utf8Decode(const unsigned char* bytes, size_t n, CodePoint* out);

// Bytes that encoding c needs (1..4); an escaped byte needs 1. Code points
// outside 0 .. 0x10FFFF encode as U+FFFD.
size_t utf8EncodedLength(CodePoint c);
// Writes the encoding of c to out (room for 4 bytes); returns the count.
size_t utf8Encode(CodePoint c, unsigned char* out);

}  // namespace scheme

#endif  // SCHEME_PLATFORM_UTF8TEXT_H
