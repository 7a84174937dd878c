// Reader: the datum reader behind read and get-datum, and the number reader
// behind string->number.
//
// readDatum reads one datum from a textual input port:
// - characters are taken with getChar only as the datum needs them (at most
//   one character beyond a token, more only to decide between an identifier
//   and what follows it), so a read from a terminal or a pipe never waits
//   for input the datum does not need; every character read but not used is
//   given back with unGetChar, last first, so the port stands directly behind
//   the datum afterwards;
// - a syntax error stores one message on the port (setError):
//     "<message> near [<text>] at <port name>:<line>. "
//   where <text> is what the reader had taken from the token that failed
//   onwards; a failing number token stores the number's own message first,
//   and the datum message then carries it as a prefix ("<first>: <message>
//   near ..."). Messages of earlier reads are not repeated.
// - proper lists carry (port name, line) in the source word of their first
//   pair, the line being the port's line when the closing parenthesis was
//   read; dotted lists, abbreviations and vectors carry FalseValue.
// - all reader state lives in the call and in the port's own Scanner, so a
//   read on one port never reports into another and a nested read (from a
//   custom port's procedure, say) cannot corrupt the outer one. Nesting depth
//   is bounded by memory only: the parser keeps its own stack on the heap.
#ifndef SCHEME_READER_READER_H
#define SCHEME_READER_READER_H

#include "core/CodePointString.h"
#include "core/Object.h"
#include "reader/NumberValue.h"

namespace scheme {

class TextualInputPort;

// The next datum, EofObject at the end of input; on a syntax error the flag
// is set, the message stored on the port and the result UnspecifiedValue.
Object readDatum(TextualInputPort* port, bool* errorOccured);
// The same; after a read that failed on a number token, *numberFailure
// tells why (NumberStatus::TooLarge: the caller raises
// &implementation-restriction rather than a lexical violation). It stays
// NumberStatus::Ok for every other outcome.
Object readDatum(TextualInputPort* port, bool* errorOccured, NumberStatus* numberFailure);

// The number the whole text denotes (radix 10 unless the text has a
// prefix), EofObject for the empty text; on failure the flag is set and the
// result is UnspecifiedValue.
Object readNumberFromString(const CodePointString& text, bool* errorOccured);

// string->number: the number the whole text denotes in the given radix (2,
// 8, 10 or 16; a radix prefix in the text takes precedence), else FalseValue
// (also for the empty text). *status tells why a text gave FalseValue: a
// caller raises &implementation-restriction for NumberStatus::TooLarge.
Object stringToNumberOrFalse(const CodePointString& text, int radix, NumberStatus* status = nullptr);

}  // namespace scheme

#endif  // SCHEME_READER_READER_H
