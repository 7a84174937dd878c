// Opening file ports with R6RS file options, buffer modes and transcoders;
// close-port; make-transcoder and the standard binary ports.
//
// Every argument is checked before anything is opened, so a rejected call
// never creates or truncates a file.
#include "builtins/data/Record.h"
#include "builtins/io/PortArguments.h"
#include "core/Builtin.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "io/FilePorts.h"
#include "io/PortMakers.h"
#include "io/StandardPorts.h"
#include "io/Transcoder.h"
#include "platform/File.h"
#include "platform/OsServices.h"

namespace scheme {

namespace {

enum class Mode { Block, Line, None };

bool isMember(Object list, Object symbol)
{
    for (Object p = list; p.isPair(); p = p.cdr()) {
        if (p.car() == symbol) return true;
    }
    return false;
}

// The file options' member list: the second field of the enum-set record.
Object optionMembers(Object options)
{
    Record* r = options.toRecord();
    return r->fieldCount() >= 2 ? r->fieldAt(1) : EmptyList;
}

bool checkOptions(VM* vm, const char* who, Object options)
{
    return checkType(vm, who, "record", options, options.isRecord() && options.toRecord()->fieldCount() >= 2);
}

// The buffer mode argument (argument 3), block when absent.
bool bufferModeArgument(VM* vm, const char* who, int argc, Object* argv, Mode& mode)
{
    mode = Mode::Block;
    if (argc < 3) return true;
    if (!checkSymbol(vm, who, argv[2])) return false;
    if (argv[2] == BlockSymbol) return true;
    if (argv[2] == LineSymbol) {
        mode = Mode::Line;
        return true;
    }
    if (argv[2] == NoneSymbol) {
        mode = Mode::None;
        return true;
    }
    raiseError(vm, makeStringFromCString(who), makeStringFromCString("invalid buffer-mode option"), makeList1(argv[2]));
    return false;
}

bool transcoderArgument(VM* vm, const char* who, int argc, Object* argv, Transcoder*& transcoder)
{
    transcoder = nullptr;
    if (argc < 4) return true;
    if (!checkType(vm, who, "transcoder or #f", argv[3], argv[3] == FalseValue || argv[3].isTranscoder())) return false;
    if (argv[3] != FalseValue) transcoder = argv[3].toTranscoder();
    return true;
}

// The file-option decision of the output and input/output openers: the
// open modifiers to use (truncate, and exclusive where the file must not
// exist or existing-only where it must not be created, so that the check
// and the open are one step), or false after raising.
bool decideOpenOptions(VM* vm, const char* who, int argc, Object* argv, int& options)
{
    const Object filename = argv[0];
    const bool exists = fileExists(filename.toString()->data());
    const Object whoText = makeStringFromCString(who);
    auto alreadyExists = [&](const char* message) {
        raiseIoFileAlreadyExists(vm, filename, whoText, makeStringFromCString(message), makeList1(filename));
        return false;
    };
    options = 0;
    if (argc == 1) {
        if (exists) return alreadyExists("file already exists");
        options = OpenExclusive;
        return true;
    }
    const Object members = optionMembers(argv[1]);
    const bool noCreate = isMember(members, NoCreateSymbol);
    const bool noFail = isMember(members, NoFailSymbol);
    const bool noTruncate = isMember(members, NoTruncateSymbol);
    if (members == EmptyList) {
        if (exists) return alreadyExists("file already exists");
        options = OpenExclusive;
        return true;
    }
    if (noCreate) {
        if (!exists) {
            raiseIoFileDoesNotExist(vm, filename, whoText, makeStringFromCString("file-options no-create: file not exist"),
                                    makeList1(filename));
            return false;
        }
        options = OpenExisting | (noTruncate ? 0 : OpenTruncate);
        return true;
    }
    if (noFail) {
        options = (noTruncate && exists) ? 0 : OpenTruncate;
        return true;
    }
    if (noTruncate) {
        if (exists) return alreadyExists("file-options no-trucate: file already exists");
        options = OpenTruncate | OpenExclusive;
    }
    return true;
}

// The checks shared by the three openers, in argument order.
bool checkOpenArguments(VM* vm, const char* who, int argc, Object* argv, Mode& mode, Transcoder*& transcoder)
{
    if (!checkArgumentCountBetween(vm, who, argc, 1, 4)) return false;
    if (!checkString(vm, who, argv[0])) return false;
    if (argc >= 2 && !checkOptions(vm, who, argv[1])) return false;
    if (!bufferModeArgument(vm, who, argc, argv, mode)) return false;
    return transcoderArgument(vm, who, argc, argv, transcoder);
}

}  // namespace

Object openFileInputPortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "open-file-input-port";
    Mode mode;
    Transcoder* transcoder;
    KELP_CHECK(checkOpenArguments(vm, who, argc, argv, mode, transcoder));
    const CodePointString& path = argv[0].toString()->data();
    BinaryInputPort* port = openFilePort([&]() -> BinaryInputPort* {
        if (mode == Mode::None) return new FileBinaryInputPort(path);
        return new BufferedFileBinaryInputPort(path);
    });
    if (port->hasInvalidHandle()) return raiseOpenFailure(vm, who, port, argv[0]);
    return transcoder ? makeTranscodedTextualInputPort(port, transcoder) : wrapBinaryInputPort(port);
}

namespace {

// The output and input/output openers differ only in their port classes
// and their wrappers; the checks, the file-option decision and the failure
// handling are one.
//
// File ports are not active ports of the VM: the file-port exit list, which
// holds no port alive, writes out their buffers at exit, so a port the
// program drops is reclaimed (its descriptor and buffer with it) and its
// output still reaches the file.
template <class Base, class Line, class Unbuffered, class Block, class Wrap, class Transcode>
Object openWritable(VM* vm, const char* who, int argc, Object* argv, Wrap wrap, Transcode transcode)
{
    Mode mode;
    Transcoder* transcoder;
    KELP_CHECK(checkOpenArguments(vm, who, argc, argv, mode, transcoder));
    int openOptions;
    KELP_CHECK(decideOpenOptions(vm, who, argc, argv, openOptions));
    const CodePointString& path = argv[0].toString()->data();
    Base* port = openFilePort([&]() -> Base* {
        switch (mode) {
        case Mode::Line:
            return new Line(path, openOptions);
        case Mode::None:
            return new Unbuffered(path, openOptions);
        default:
            return new Block(path, openOptions);
        }
    });
    if (port->hasInvalidHandle()) return raiseOpenFailure(vm, who, port, argv[0], openOptions);
    return transcoder ? transcode(port, transcoder) : wrap(port);
}

}  // namespace

Object openFileOutputPortEx(VM* vm, int argc, Object* argv)
{
    return openWritable<BinaryOutputPort, LineBufferedFileBinaryOutputPort, FileBinaryOutputPort,
                        BlockBufferedFileBinaryOutputPort>(vm, "open-file-output-port", argc, argv,
                                                           wrapBinaryOutputPort, makeTranscodedTextualOutputPort);
}

Object openFileInputSlashOutputPortEx(VM* vm, int argc, Object* argv)
{
    return openWritable<BinaryInputOutputPort, LineBufferedFileBinaryInputOutputPort, FileBinaryInputOutputPort,
                        BlockBufferedFileBinaryInputOutputPort>(vm, "open-file-input/output-port", argc, argv,
                                                                wrapBinaryInputOutputPort,
                                                                makeTranscodedTextualInputOutputPort);
}

Object openOutputFileEx(VM* vm, int argc, Object* argv)
{
    const char* who = "open-output-file";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    KELP_CHECK(checkString(vm, who, argv[0]));
    Transcoder* transcoder = makeUtf8Transcoder();
    // Truncated: rewriting a file with shorter text must not leave the old tail.
    BinaryOutputPort* port = openFilePort([&] { return new BlockBufferedFileBinaryOutputPort(argv[0].toString()->data(), OpenTruncate); });
    if (port->hasInvalidHandle()) return raiseOpenFailure(vm, who, port, argv[0]);
    return makeTranscodedTextualOutputPort(port, transcoder);
}

Object closePortEx(VM* vm, int argc, Object* argv)
{
    const char* who = "close-port";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 1));
    const Object o = argv[0];
    Port* port = asPort(o);
    if (!port) return raiseWrongArgumentType(vm, who, "port", o, EmptyList);
    return closePortArgument(vm, who, o, port);
}

Object makeTranscoderEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-transcoder";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 3));
    KELP_CHECK(checkType(vm, who, "codec", argv[0], argv[0].isCodec()));
    Codec* codec = argv[0].toCodec();
    if (argc == 1) return makeTranscoderFromCodec(codec);
    KELP_CHECK(checkSymbol(vm, who, argv[1]));
    int style;
    if (!Transcoder::eolStyleFromSymbol(argv[1], style)) {
        return raiseAssertionViolation(vm, who, "invalid eol-style", makeList1(argv[1]));
    }
    if (argc == 2) return makeTranscoderWithEolStyle(codec, style);
    KELP_CHECK(checkSymbol(vm, who, argv[2]));
    int mode;
    if (!Transcoder::errorHandlingModeFromSymbol(argv[2], mode)) {
        return raiseAssertionViolation(vm, who, "invalid error-handling-mode", makeList1(argv[2]));
    }
    return makeTranscoder(codec, style, mode);
}

Object nativeEolStyleEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "native-eol-style", argc, 0));
    return LfSymbol;
}

Object standardInputPortEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "starndard-input-port", argc, 0));
    return standardBinaryInputPortObject();
}

Object standardOutputPortEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "starndard-output-port", argc, 0));
    return standardBinaryOutputPortObject();
}

Object standardErrorPortEx(VM* vm, int argc, Object*)
{
    KELP_CHECK(checkArgumentCount(vm, "starndard-error-port", argc, 0));
    return standardBinaryErrorPortObject();
}

}  // namespace scheme
