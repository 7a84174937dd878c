// fasl-read and fasl-write: one fasl stream from or to a binary port.
//
// Both go through the port's single-byte operations, so they work over
// file, memory, custom and socket ports alike, and neither closes nor
// flushes the port. A failing port operation (a socket receive or a
// buffered write-out) long-jumps to the port-error site armed here.
#include "compiler/FaslReader.h"
#include "compiler/FaslWriter.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "io/Port.h"

namespace scheme {

namespace {

class PortFaslInput final : public FaslInput {
public:
    explicit PortFaslInput(BinaryInputPort* port) : FaslInput(nullptr, nullptr), port_(port) {}

private:
    int more() override { return port_->getU8(); }
    BinaryInputPort* port_;
};

class PortFaslOutput final : public FaslOutput {
public:
    explicit PortFaslOutput(BinaryOutputPort* port) : port_(port) {}
    void put(uint8_t byte) override { port_->putU8(byte); }

private:
    BinaryOutputPort* port_;
};

BinaryInputPort* binaryInputPortOf(Object x)
{
    if (x.isBinaryInputPort()) return x.toBinaryInputPort();
    if (x.isBinaryInputOutputPort()) return x.toBinaryInputOutputPort();
    return nullptr;
}

BinaryOutputPort* binaryOutputPortOf(Object x)
{
    if (x.isBinaryOutputPort()) return x.toBinaryOutputPort();
    if (x.isBinaryInputOutputPort()) return x.toBinaryInputOutputPort();
    return nullptr;
}

}  // namespace

Object faslReadEx(VM* vm, int argc, Object* argv)
{
    const char* who = "fasl-read";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    BinaryInputPort* port = binaryInputPortOf(argv[0]);
    KELP_CHECK(checkType(vm, who, "binary-input-port", argv[0], port != nullptr));
    if (port->isClosed()) return raiseIoPortClosed(vm, argv[0], makeStringFromCString(who));
    PortFaslInput input(port);
    FaslReader reader(vm, &input);
    Object result;
    {
        KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[0], who); }
        result = reader.get();
    }
    if (reader.failed()) {
        return raisePendingIoError(vm, IoErrorRead, argv[0], makeStringFromCString(who),
                                   makeStringFromCString(reader.errorMessage()),
                                   makeList1(Object::makeFixnum(static_cast<int64_t>(reader.errorOffset()))));
    }
    return result;
}

Object faslWriteEx(VM* vm, int argc, Object* argv)
{
    const char* who = "fasl-write";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    BinaryOutputPort* port = binaryOutputPortOf(argv[1]);
    KELP_CHECK(checkType(vm, who, "binary-output-port", argv[1], port != nullptr));
    if (port->isClosed()) return raiseIoPortClosed(vm, argv[1], makeStringFromCString(who));
    PortFaslOutput output(port);
    FaslWriter writer(&output);
    bool written;
    {
        KELP_IO_ERROR_SITE(site) { return raisePendingIoError(vm, argv[1], who); }
        written = writer.put(argv[0]);
    }
    if (!written) {
        // Refused before a single byte reached the port.
        return raisePendingIoError(vm, IoErrorWrite, argv[1], makeStringFromCString(who),
                                   makeStringFromCString("not supported serialization"),
                                   makeList1(writer.refused()));
    }
    return UnspecifiedValue;
}

}  // namespace scheme
