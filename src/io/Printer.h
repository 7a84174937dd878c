// Printer entry points outside the port classes.
//
// The printer itself is TextualOutputPort::write / display (Printer.cpp);
// format is TextualOutputPort::format (Format.cpp). formatToString formats
// into a fresh string output port and is the message builder of every error
// path, so it never raises: too few arguments just end the text early.
#ifndef SCHEME_IO_PRINTER_H
#define SCHEME_IO_PRINTER_H

#include "core/Object.h"
#include "io/IoText.h"

namespace scheme {

// A new String holding the formatted text.
Object formatToString(const CodePoint* fmt, Object args);
// Narrow-template convenience (ASCII templates in native code and tests).
Object formatToString(const char* fmt, Object args);

// The write / display text of obj as a CodePointString.
CodePointString writeToText(Object obj);
CodePointString displayToText(Object obj);

}  // namespace scheme

#endif  // SCHEME_IO_PRINTER_H
