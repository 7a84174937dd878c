// The R6RS input procedures: bytes, characters, strings, lines and data.
//
// Every builtin arms a port-error site after its checks, so a port that
// fails underneath (a socket, a decoding error in mode raise) is raised
// under the builtin's name with the port argument.
#include <algorithm>
#include <vector>

#include <gc/gc.h>

#include "builtins/io/ByteReading.h"
#include "builtins/io/PortArguments.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/Number.h"

namespace scheme {

namespace {

// The ports report the end of data as -1, which no byte or character can equal, so a zero byte is
// still returned as 0.
Object charOrEof(CodePoint c) { return c == -1 ? EofObject : Object::makeChar(c); }
Object byteOrEof(int b) { return b == -1 ? EofObject : Object::makeFixnum(b); }
// An empty string counts as the end of input. A caller that can be asked for zero characters must
// therefore answer before coming here, as getStringNEx does.
Object stringOrEof(const CodePointString& s) { return s.empty() ? EofObject : makeStringFromCodePointString(s); }

}  // namespace

Object getU8Ex(VM* vm, int argc, Object* argv)
{
    const char* who = "get-u8";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    BinaryInputPort* port = binaryInputPortArgument(vm, who, argv[0], Closed::Test);
    // The condition has already been raised by the argument check; the value returned here only
    // ends the builtin.
    if (!port) return UnspecifiedValue;
    // The braces run when the port fails during the read below. Each way out after a successful
    // read must pass disarm() first.
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    const int b = port->getU8();
    site.disarm();
    return byteOrEof(b);
}

Object lookaheadU8Ex(VM* vm, int argc, Object* argv)
{
    const char* who = "lookahead-u8";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    BinaryInputPort* port = binaryInputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    // Differs from get-u8 only in this call, which under R6RS leaves the byte in place for the
    // next read.
    const int b = port->lookaheadU8();
    site.disarm();
    return byteOrEof(b);
}

Object getBytevectorNEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-bytevector-n";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    BinaryInputPort* port = binaryInputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    KELP_CHECK(checkExactInteger(vm, who, argv[1]));
    // checkExactInteger lets negative numbers and bignums through, so the range is tested before
    // conversion: -1 and 4294967296 both raise here.
    if (!numberFitsUint32(argv[1])) return raiseAssertionViolation(vm, who, "value out of range", makeList1(argv[1]));
    const int64_t count = numberToUint32(argv[1]);
    // Zero bytes are always there to read, also at the end of the data.
    if (count == 0) return makeByteVector(0);
    // Both are declared outside the lambda and filled by reference, because its return value only
    // says whether the read came back at all.
    ByteBlock block;
    bool failed = false;
    const Object landed = withPortErrorSite(vm, argv[0], who, [&] {
        block = readByteBlock(port, count, failed);
        return TrueValue;
    });
    // There are two kinds of failure. One jumps out to the error site and lands here; the other
    // returns normally with failed set, and the bytes read before it are then handed to the
    // condition.
    if (landed != TrueValue) return landed;
    if (failed) return raiseReadFailure(vm, who, argv[0], port, block.data, block.count);
    // At least one byte was asked for, so an empty block can only mean the end of the data.
    return bytesOrEof(block.data, block.count);
}

Object getBytevectorNBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-bytevector-n!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 4));
    BinaryInputPort* port = binaryInputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    KELP_CHECK(checkByteVector(vm, who, argv[1]));
    KELP_CHECK(checkExactInteger(vm, who, argv[2]));
    KELP_CHECK(checkExactInteger(vm, who, argv[3]));
    if (!numberFitsUint32(argv[2])) return raiseAssertionViolation(vm, who, "start value out of range", makeList1(argv[2]));
    if (!numberFitsUint32(argv[3])) return raiseAssertionViolation(vm, who, "count value out of range", makeList1(argv[3]));
    // Held in 64 bits so that the sum below cannot wrap. With start 4294967295 and count 1, 32-bit
    // arithmetic would give 0 and pass the bounds test.
    const uint64_t start = numberToUint32(argv[2]);
    const uint64_t count = numberToUint32(argv[3]);
    ByteVector* bv = argv[1].toByteVector();
    // The end may coincide with the length: for 10 bytes, start 8 with count 2 is accepted and
    // count 3 is refused. The write through data() + start relies on this test.
    if (start + count > bv->length()) {
        return raiseAssertionViolation(vm, who, "bytevector must be a bytevector with at least start + count elements.",
                                       makeList2(argv[2], argv[3]));
    }
    // Answered without reading, since a count of 0 would otherwise be taken for the end of the
    // data further down. Start may equal the length here.
    if (count == 0) return Object::makeFixnum(0);
    bool failed = false;
    int64_t n = 0;
    const Object landed = withPortErrorSite(vm, argv[0], who, [&] {
        // Reads straight into the caller's bytevector, so no second copy is needed and bytes
        // outside start to start + count are left alone.
        n = readFully(port, bv->data() + start, static_cast<int64_t>(count), failed);
        return TrueValue;
    });
    if (landed != TrueValue) return landed;
    // The bytes read before a failure stay in the bytevector; their count
    // goes with the condition.
    if (failed) return raiseReadFailure(vm, who, argv[0], port, nullptr, n);
    // A short read is not an error: asking for 8 bytes when 3 remain returns 3, and only a read
    // that finds nothing gives the eof object.
    if (n <= 0) return EofObject;
    return makeIntegerFromInt64(n);
}

// Defines a whole one-argument builtin. The expression is pasted in after the site is armed, so it
// may fail like any port call, and it refers to the macro's own local by the name port; renaming
// that local breaks each use below.
#define KELP_TEXT_READER(fn, who, expression)                                      \
    Object fn(VM* vm, int argc, Object* argv)                                      \
    {                                                                              \
        KELP_CHECK(checkArgumentCount(vm, who, argc, 1));                          \
        TextualInputPort* port = textualInputPortArgument(vm, who, argv[0], Closed::Test); \
        if (!port) return UnspecifiedValue;                                        \
        KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); } \
        const Object result = (expression);                                        \
        site.disarm();                                                             \
        return result;                                                             \
    }

// Characters and strings need their end marker translated, while getLine() already answers a
// Scheme object and is passed on as it is.
KELP_TEXT_READER(getCharEx, "get-char", charOrEof(port->getChar()))
KELP_TEXT_READER(lookaheadCharEx, "lookahead-char", charOrEof(port->lookaheadChar()))
KELP_TEXT_READER(getStringAllEx, "get-string-all", stringOrEof(port->getStringAll()))
KELP_TEXT_READER(getLineEx, "get-line", port->getLine())

#undef KELP_TEXT_READER

Object getStringNEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-string-n";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    TextualInputPort* port = textualInputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    const int64_t count = argv[1].toFixnum();
    // The fixnum check admits negative numbers, so they are refused separately before anything is
    // read.
    if (count < 0) return raiseAssertionViolation(vm, who, "value out of range", makeList1(argv[1]));
    // Zero characters are always there to read, also at the end of the text.
    if (count == 0) return makeStringFromCodePointString(CodePointString());
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    const CodePointString text = port->getString(static_cast<int>(count));
    site.disarm();
    // The count is at least 1 here, so empty text means the end of the input; fewer characters
    // than asked for are returned as they are.
    return stringOrEof(text);
}

Object getDatumEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-datum";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    TextualInputPort* port = textualInputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    // No error site is armed here because readDatumRaising arms its own.
    return readDatumRaising(vm, who, argv[0], port);
}

}  // namespace scheme
