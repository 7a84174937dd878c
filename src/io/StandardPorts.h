// StandardPorts: the ports on the process's standard streams as Scheme
// objects.
//
// All three speak UTF-8, terminal or not (a terminal is a UTF-8 byte stream
// here), and decode in mode replace (U+FFFD for each bad sequence). End of
// input on a terminal is end of file. Each stream has one binary port, made
// on first use and shared by the textual ports and the standard-...-port
// builtins, so text and bytes keep their order. Standard input is buffered
// (one read at a time from a terminal or pipe); standard output is line
// buffered (it writes out when its buffer fills, on a flush and at exit);
// standard error is unbuffered. Closing any of them never closes
// descriptors 0-2 (FilePorts.h).
#ifndef SCHEME_IO_STANDARDPORTS_H
#define SCHEME_IO_STANDARDPORTS_H

#include "core/Object.h"

namespace scheme {

class Transcoder;

// A new transcoder over a new UTF-8 codec, style lf, mode replace, for each
// standard textual port.
Transcoder* makeStandardPortTranscoder();
// A new transcoder over a new UTF-16 codec with the byte order fixed to
// little-endian (no byte-order mark read or written), style lf, mode
// ignore. The standard ports do not use it: on this platform all three
// speak UTF-8, terminals included.
Transcoder* makeUtf16Transcoder();

// New textual ports (kinds 43, 55, 55) over the standard binary ports, for
// the VM's current ports at start-up.
Object makeStandardTextualInputPort();
Object makeStandardTextualOutputPort();
Object makeStandardTextualErrorPort();

// The binary ports of the `standard-input-port`, `standard-output-port`
// and `standard-error-port` builtins (kinds 59, 63, 63): made on the first
// call, the same object on every later one.
Object standardBinaryInputPortObject();
Object standardBinaryOutputPortObject();
Object standardBinaryErrorPortObject();

}  // namespace scheme

#endif  // SCHEME_IO_STANDARDPORTS_H
