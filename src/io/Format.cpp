// format and formatToString.
//
// Directives: ~a ~A ~d ~D display the next argument, ~s ~S write it, ~%
// writes a linefeed (expanded by the port's end-of-line style), ~~ a tilde.
// A tilde before any other character prints nothing and takes no argument;
// a trailing tilde prints nothing. An argument directive with no argument
// left stops at once, without a flush, and records "too few arguments for
// format string" with the template as irritant. A call that completes
// clears the error state, so it always describes the latest call.
#include "io/MemoryPorts.h"
#include "io/Port.h"
#include "io/Printer.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"

namespace scheme {

class FormatEngine {
public:
    static void run(TextualOutputPort* port, const CodePointString& fmt, Object args)
    {
        port->isErrorOccured_ = false;
        port->errorMessage_ = EmptyList;
        port->irritants_ = EmptyList;
        // Literal text goes straight to the port: the port sees the same
        // characters in the same order as with a pending buffer.
        const size_t n = fmt.size();
        size_t i = 0;
        while (i < n) {
            const CodePoint c = fmt[i];
            if (c != '~') {
                port->putChar(c);
                i++;
                continue;
            }
            if (i + 1 >= n) break;
            const CodePoint d = fmt[i + 1];
            switch (d) {
            case 'a': case 'A': case 'd': case 'D':
            case 's': case 'S':
                if (!args.isPair()) {
                    port->isErrorOccured_ = true;
                    port->errorMessage_ = makeStringFromCString("too few arguments for format string");
                    port->irritants_ = makeList1(makeStringFromCodePointString(fmt));
                    return;
                }
                if (d == 's' || d == 'S') port->write(args.car());
                else port->display(args.car());
                args = args.cdr();
                break;
            case '%':
                port->putChar('\n');
                break;
            case '~':
                port->putChar('~');
                break;
            default:
                break;
            }
            i += 2;
        }
        port->flush();
    }
};

void TextualOutputPort::format(const CodePointString& fmt, Object args) { FormatEngine::run(this, fmt, args); }

Object formatToString(const CodePoint* fmt, Object args)
{
    size_t n = 0;
    while (fmt[n] != 0) n++;
    StringTextualOutputPort port;
    port.format(CodePointString(fmt, n), args);
    return makeStringFromCodePointString(port.getString());
}

Object formatToString(const char* fmt, Object args)
{
    StringTextualOutputPort port;
    port.format(ioTextFromAscii(fmt), args);
    return makeStringFromCodePointString(port.getString());
}

CodePointString writeToText(Object obj)
{
    StringTextualOutputPort port;
    port.write(obj);
    return port.getString();
}

CodePointString displayToText(Object obj)
{
    StringTextualOutputPort port;
    port.display(obj);
    return port.getString();
}

}  // namespace scheme
