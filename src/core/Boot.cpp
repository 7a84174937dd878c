// Booting and loading: the boot images, the R6RS switch and source files
// read datum by datum and run through the compiler image's `compile`.
//
// Each entry that can be the outermost one arms a top-level escape site, so
// an error escaping from the code it runs prints the exception and ends the
// process with status -1. bootFromImages arms its site before it reads the
// first image: nothing runs without a live target.

#include "compiler/BootImages.h"
#include "compiler/FaslReader.h"
#include "core/EntryFastPaths.h"
#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "io/Port.h"
#include "io/FilePortMakers.h"
#include "io/PortMakers.h"
#include "platform/File.h"
#include "platform/OsServices.h"
#include "platform/OsText.h"

namespace scheme {

namespace {

constexpr const char* LibraryDirectory = "/usr/local/share/kelp/0.1.0";

Object readImage(VM* vm, int index)
{
    const uint8_t* bytes;
    size_t size;
    if (!bootImage(index, &bytes, &size)) {
        throwAssertionViolation(vm, "boot", "boot image is not built in", makeList1(Object::makeFixnum(index)));
    }
    Object code = readFaslImage(vm, bytes, size);
    releaseBootImage(index);
    if (!code.isVector()) {
        throwAssertionViolation(vm, "boot", "corrupt boot image", makeList1(Object::makeFixnum(index)));
    }
    return code;
}

// The file port opens whatever it is given; a file that cannot be opened
// must be an error of the loader, not an empty load.
bool isReadableFile(const char* path)
{
    File file;
    if (!file.open(path, OpenRead)) return false;
    file.close();
    return true;
}

// One datum under a port-error site. The results go through the VM-free
// out-parameters so nothing live sits in locals across the long jump.
enum class ReadResult { Datum, SyntaxError, PortError };

ReadResult readOneDatum(TextualInputPort* port, Object* datum)
{
    KELP_IO_ERROR_SITE(site) {
        return ReadResult::PortError;
    }
    bool failed = false;
    *datum = port->getDatum(failed);
    return failed ? ReadResult::SyntaxError : ReadResult::Datum;
}

}  // namespace

void VM::bootFromImages()
{
    KELP_ESCAPE_SITE(this, site);
    runCodeVector(readImage(this, 0), true);
    installEntryFastPaths(this);
    runCodeVector(readImage(this, 1), true);
    systemRaise = globalValueOrFalse(RaiseSymbol);
    systemStringFoldcase = globalValueOrFalse(internLiteral("string-foldcase"));
}

void VM::enterR6rsMode(bool debugExpand)
{
    r6rsMode = true;
    defineGlobal(internLiteral("debug-expand"), makeBoolean(debugExpand));
    KELP_ESCAPE_SITE(this, site);
    runCodeVector(readImage(this, 2), true);
}

bool VM::loadFile(Object fileNameString)
{
    RegisterSnapshot saved(this);
    char* path = osTextFrom(fileNameString.toString()->data());
    if (!path || !isReadableFile(path)) return false;
    // A file port, so the reader's source locations name the file.
    Object portObject = makeUtf8FileInputPortFromCString(path);
    TextualInputPort* port = portObject.toTextualInputPort();
    const Object outerLoads = loadPorts;
    loadPorts = cons(portObject, outerLoads);
    for (;;) {
        Object datum = EofObject;
        const ReadResult r = readOneDatum(port, &datum);
        if (r == ReadResult::PortError) {
            closeLoadPortsAbove(outerLoads);
            throwAssertionViolation(this, makeStringFromCString("read"), pendingIoError.message,
                                    pendingIoError.irritants);
        }
        if (r == ReadResult::SyntaxError) {
            Object message = port->error();
            closeLoadPortsAbove(outerLoads);
            throwLexicalViolation(this, makeStringFromCString("read"), message, EmptyList);
        }
        if (datum == EofObject) break;
        Object code = compileExpression(datum);
        if (!code.isVector()) {
            closeLoadPortsAbove(outerLoads);
            throwAssertionViolation(this, "load", "compiler returned no code vector", makeList1(code));
        }
        runCodeVector(code);
    }
    closeLoadPortsAbove(outerLoads);
    saved.restore(this);
    return true;
}

void VM::loadWithLoadPath(Object fileNameString)
{
    KELP_ESCAPE_SITE(this, site);
    const CodePointString& name = fileNameString.toString()->data();
    CodePointString inLibrary = CodePointString::fromCString(LibraryDirectory);
    inLibrary.push_back('/');
    inLibrary.append(name);
    char* direct = osTextFrom(name);
    char* library = osTextFrom(inLibrary);
    bool loaded = false;
    if (direct && osAccess(direct, OsAccessExists)) {
        loaded = loadFile(fileNameString);
    } else if (library && osAccess(library, OsAccessExists)) {
        loaded = loadFile(makeStringFromCodePointString(inLibrary));
    } else {
        throwAssertionViolation(this, "load", "cannot find file in load path", makeList1(fileNameString));
    }
    if (!loaded) throwAssertionViolation(this, "load", "cannot read file", makeList1(fileNameString));
}

}  // namespace scheme
