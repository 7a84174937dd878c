/*
 * Turns Scheme objects into the C++ port parts that builtins work on, and turns port failures into
 * conditions. The as... functions only convert, answering null for the wrong kind; the ...Argument
 * functions pass that answer through portArgument, which raises for a wrong kind and, on request,
 * for a closed port. After a null or false from a checking function the condition is already
 * raised, so the caller must return at once. Reading a datum and closing a port run under a
 * port-error site, so a failure underneath is raised under the builtin's name. The remaining
 * functions serve file opening: spotting exhausted descriptors, freeing unreachable ports and
 * choosing the condition for a failed open.
 */
#include "builtins/io/PortArguments.h"

#include "core/HeapObjects.h"
#include <cerrno>

#include <gc/gc.h>

#include "core/Lists.h"
#include "core/Raise.h"
#include "core/VM.h"
#include "platform/File.h"
#include "reader/Reader.h"

namespace scheme {

TextualInputPort* asTextualInputPort(Object o)
{
    if (o.isTextualInputPort()) return o.toTextualInputPort();
    // The conversion yields the input base of the combined port, which need not have the same
    // address as the combined object, so the result must not be cast back blindly.
    if (o.isTextualInputOutputPort()) return o.toTextualInputOutputPort();
    return nullptr;
}

TextualOutputPort* asTextualOutputPort(Object o)
{
    if (o.isTextualOutputPort()) return o.toTextualOutputPort();
    if (o.isTextualInputOutputPort()) return o.toTextualInputOutputPort();
    return nullptr;
}

BinaryInputPort* asBinaryInputPort(Object o)
{
    if (o.isBinaryInputPort()) return o.toBinaryInputPort();
    if (o.isBinaryInputOutputPort()) return o.toBinaryInputOutputPort();
    return nullptr;
}

BinaryOutputPort* asBinaryOutputPort(Object o)
{
    if (o.isBinaryOutputPort()) return o.toBinaryOutputPort();
    if (o.isBinaryInputOutputPort()) return o.toBinaryInputOutputPort();
    return nullptr;
}

Port* asPort(Object o)
{
    if (o.isTextualInputPort()) return o.toTextualInputPort();
    if (o.isTextualOutputPort()) return o.toTextualOutputPort();
    // A combined port reaches Port through two bases, so the cast has to name one: the output side
    // for textual ports here, the input side for binary ports below.
    if (o.isTextualInputOutputPort()) return static_cast<TextualOutputPort*>(o.toTextualInputOutputPort());
    if (o.isBinaryInputPort()) return o.toBinaryInputPort();
    if (o.isBinaryOutputPort()) return o.toBinaryOutputPort();
    if (o.isBinaryInputOutputPort()) return static_cast<BinaryInputPort*>(o.toBinaryInputOutputPort());
    return nullptr;
}

bool checkNotClosed(VM* vm, const char* who, Object portObject, Port* port)
{
    if (!port->isClosed()) return true;
    // The raise's own result is dropped; false tells the caller that a condition is pending.
    raiseIoPortClosed(vm, portObject, makeStringFromCString(who));
    return false;
}

namespace {

template <class P>
P* portArgument(VM* vm, const char* who, const char* expected, Object o, Closed closed, P* port)
{
    // The kind test comes first because the closed test needs a port to ask.
    if (!port) {
        raiseWrongArgumentType(vm, who, expected, o, EmptyList);
        return nullptr;
    }
    if (closed == Closed::Test && !checkNotClosed(vm, who, o, port)) return nullptr;
    return port;
}

}  // namespace

TextualInputPort* textualInputPortArgument(VM* vm, const char* who, Object o, Closed closed)
{
    return portArgument(vm, who, "textual-input-port", o, closed, asTextualInputPort(o));
}

TextualOutputPort* textualOutputPortArgument(VM* vm, const char* who, Object o, Closed closed)
{
    return portArgument(vm, who, "textual-output-port", o, closed, asTextualOutputPort(o));
}

BinaryInputPort* binaryInputPortArgument(VM* vm, const char* who, Object o, Closed closed)
{
    return portArgument(vm, who, "binary-input-port", o, closed, asBinaryInputPort(o));
}

BinaryOutputPort* binaryOutputPortArgument(VM* vm, const char* who, Object o, Closed closed)
{
    return portArgument(vm, who, "binary-output-port", o, closed, asBinaryOutputPort(o));
}

Object readDatumRaising(VM* vm, const char* who, Object portObject, TextualInputPort* port)
{
    bool errorOccured = false;
    NumberStatus status = NumberStatus::Ok;
    // The block runs when the reader fails inside the port. It uses only the parameters, which do
    // not change after the site is armed, and not the locals that readDatum writes.
    KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, portObject, who); }
    const Object datum = readDatum(port, &errorOccured, &status);
    // Disarmed before the raises below as well as before the normal return, since the site belongs
    // to this frame and must not outlive it.
    site.disarm();
    if (!errorOccured) return datum;
    // A number that is well formed but too large to build is a limit of the implementation, not a
    // syntax error, so it is told apart before the general case.
    if (status == NumberStatus::TooLarge) {
        return raiseImplementationRestriction(vm, makeStringFromCString(who), port->error(), EmptyList);
    }
    return raiseLexicalViolation(vm, makeStringFromCString(who), port->error(), EmptyList);
}

Object closePortArgument(VM* vm, const char* who, Object portObject, Port* port)
{
    // Done before closing, so the port is off the active list even when close() fails and raises.
    vm->unregisterActivePort(portObject);
    return withPortErrorSite(vm, portObject, who, [port] {
        port->close();
        return UnspecifiedValue;
    });
}

bool outOfDescriptors(BinaryPort* port)
{
    File* file = port->getFile();
    // EMFILE is the limit of this process and ENFILE that of the whole system; closing ports can
    // help with either. A port without a File answers false, and openFilePort then does not retry.
    return file && (file->lastError() == EMFILE || file->lastError() == ENFILE);
}

void collectUnreachablePorts()
{
    // The collection has to come first: it is what discovers the unreachable ports whose
    // finalizers the next call runs.
    GC_gcollect();
    runPendingPortFinalizers();
}

Object raiseOpenFailure(VM* vm, const char* who, BinaryPort* port, Object filename, int options)
{
    File* file = port->getFile();
    const Object whoText = makeStringFromCString(who);
    const Object irritants = makeList1(filename);
    // The two cases that depend on the open options are tested first, as they carry their own
    // message. A missing file opened with OpenExisting gets the no-create text; without that
    // option it falls through to the system's text further down. The default options of 0 skip
    // both.
    if (file && file->lastError() == EEXIST && (options & OpenExclusive)) {
        return raiseIoFileAlreadyExists(vm, filename, whoText, makeStringFromCString("file already exists"), irritants);
    }
    if (file && file->isMissingFileError() && (options & OpenExisting)) {
        return raiseIoFileDoesNotExist(vm, filename, whoText,
                                       makeStringFromCString("file-options no-create: file not exist"), irritants);
    }
    const Object message = makeStringFromCodePointString(port->lastErrorMessage());
    if (file && file->isMissingFileError()) return raiseIoFileDoesNotExist(vm, filename, whoText, message, irritants);
    if (file && file->isReadOnlyError()) return raiseIoFileIsReadOnly(vm, filename, whoText, message, irritants);
    if (file && file->isProtectionError()) return raiseIoFileProtection(vm, filename, whoText, message, irritants);
    // Also the outcome for a port that has no File, since each test above needs one.
    return raiseIoFilename(vm, filename, whoText, message, irritants);
}

bool checkExactInteger(VM* vm, const char* who, Object o)
{
    // Accepts any size and sign, so callers must test the range before converting; an inexact 2.0
    // is refused.
    return checkType(vm, who, "exact integer", o, o.isFixnum() || o.isBignum());
}

}  // namespace scheme
