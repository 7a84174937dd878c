// Bytes through binary ports, and the small file procedures: opening a
// text file for reading, file-exists?, the installed library directory and
// sys-port-seek.
#include <gc/gc.h>

#include "builtins/io/ByteReading.h"
#include "builtins/io/PortArguments.h"
#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "io/FilePorts.h"
#include "io/PortMakers.h"
#include "io/Transcoder.h"
#include "numeric/Number.h"
#include "platform/File.h"
#include "platform/OsServices.h"

namespace scheme {

namespace {

// A bignum start or count never fits a bytevector: any value beyond int64 is
// out of range as well.
bool rangeValue(Object o, int64_t& out)
{
    // On false, out keeps its old value. Both callers test this result first in an || chain, so
    // the comparisons after it see only a value that was really converted.
    if (!numberFitsInt64(o)) return false;
    out = numberToInt64(o);
    return true;
}

}  // namespace

// The port is resolved before the octet is checked, so a call with two bad arguments is reported
// for the port. Nothing is written until both have passed.
Object putU8Ex(VM* vm, int argc, Object* argv)
{
    const char* who = "put-u8";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    BinaryOutputPort* port = binaryOutputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    KELP_CHECK(checkType(vm, who, "octet", argv[1], argv[1].isOctet()));
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    // The octet check above bounds the value to 0 through 255, so narrowing it to uint8_t loses
    // nothing.
    port->putU8(static_cast<uint8_t>(argv[1].toFixnum()));
    site.disarm();
    return UnspecifiedValue;
}

// Writes a slice of the bytevector: all of it with two arguments, from start to the end with
// three, and exactly count bytes with four. The whole range is validated before the port is
// touched, so a bad start or count raises without any partial output.
Object putBytevectorEx(VM* vm, int argc, Object* argv)
{
    const char* who = "put-bytevector";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 2, 4));
    BinaryOutputPort* port = binaryOutputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    KELP_CHECK(checkByteVector(vm, who, argv[1]));
    ByteVector* bv = argv[1].toByteVector();
    const int64_t length = static_cast<int64_t>(bv->length());
    int64_t start = 0;
    int64_t count = length;
    if (argc >= 3) {
        KELP_CHECK(checkExactInteger(vm, who, argv[2]));
        // start equal to length is accepted and leaves an empty range. For a bytevector of 10,
        // start 10 writes nothing and start 11 raises.
        if (!rangeValue(argv[2], start) || start < 0 || start > length) {
            return raiseAssertionViolation(vm, who, "start value out of range", makeList1(argv[2]));
        }
        // The default count must shrink with start, or a three-argument call would run past the
        // end: length 10 and start 4 give 6.
        count = length - start;
    }
    if (argc == 4) {
        KELP_CHECK(checkExactInteger(vm, who, argv[3]));
        // Compared with the room left instead of testing start + count, since that sum could
        // overflow int64 for a huge count. With length 10 and start 4, count 6 passes and 7
        // raises.
        if (!rangeValue(argv[3], count) || count < 0 || count > length - start) {
            return raiseAssertionViolation(vm, who, "count value out of range", makeList1(argv[3]));
        }
    }
    return withPortErrorSite(vm, argv[0], who, [&] {
        port->putByteVectorRange(bv, start, count);
        return UnspecifiedValue;
    });
}

// Returns whatever one readSome call delivers. Failure can come back in two ways: through the
// armed error site, or through the failed flag, possibly with bytes already read.
Object getBytevectorSomeEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-bytevector-some";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    BinaryInputPort* port = binaryInputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    uint8_t* data = nullptr;
    bool failed = false;
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    const int64_t n = port->readSome(&data, failed);
    site.disarm();
    // Must be tested before bytesOrEof: a failure with n equal to 0 would otherwise look like the
    // end of input. The data and n go along so that bytes read before the failure reach the
    // condition.
    if (failed) return raiseReadFailure(vm, who, argv[0], port, data, n);
    return bytesOrEof(data, n);
}

// Differs from get-bytevector-some only in calling readAll; an input with no bytes left gives the
// EOF object, not an empty bytevector.
Object getBytevectorAllEx(VM* vm, int argc, Object* argv)
{
    const char* who = "get-bytevector-all";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    BinaryInputPort* port = binaryInputPortArgument(vm, who, argv[0], Closed::Test);
    if (!port) return UnspecifiedValue;
    uint8_t* data = nullptr;
    bool failed = false;
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
    const int64_t n = port->readAll(&data, failed);
    site.disarm();
    // Bytes gathered before the failure are not returned as a short result; they travel in the
    // raised condition.
    if (failed) return raiseReadFailure(vm, who, argv[0], port, data, n);
    return bytesOrEof(data, n);
}

Object openInputFileEx(VM* vm, int argc, Object* argv)
{
    const char* who = "open-input-file";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    Transcoder* transcoder = makeUtf8Transcoder();
    // The constructor call is passed as a callable, so the opening itself happens inside
    // openFilePort. A port object comes back even when the open failed, which is why the handle is
    // examined next.
    BinaryInputPort* port = openFilePort([&] { return new BufferedFileBinaryInputPort(argv[0].toString()->data()); });
    // The port is wrapped for text only once its handle is known to be valid; otherwise the same
    // port is handed to raiseOpenFailure.
    if (!port->hasInvalidHandle()) return makeTranscodedTextualInputPort(port, transcoder);
    return raiseOpenFailure(vm, who, port, argv[0]);
}

Object fileExistsPEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "file-exists?", argc, 1));
    KELP_CHECK(checkString(vm, "file-exists?", argv[0]));
    return makeBoolean(fileExists(argv[0].toString()->data()));
}

Object standardLibraryPathEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "standard-library-path", argc, 0));
    return makeStringFromCString("/usr/local/share/kelp/0.1.0");
}

Object sysPortSeekEx(VM*, int, Object*) { return UnboundMarker; }

}  // namespace scheme
