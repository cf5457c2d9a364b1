// Rule-language text through the library: parse commands from a string, a
// stream or a file into a command list, run the list against a handle, free it.
//
// The loaders answer 3 for a null argument, 12 for a file that cannot be
// opened or read, 8 when memory runs out, and the parser's status (16 for a
// syntax error, after its "[ERROR] [source:line]" log line) for text it
// refuses.  A text with a "config" clause also opens a new library handle on
// the channel it names: *lib is then the caller's (close it with FW_Exit);
// without one *lib is untouched, and a channel that does not open fails the
// load with its status.  An accepted text always gives a list in *cmds, empty
// when it held nothing but config clauses (or nothing at all); the caller
// frees it with FW_FreeConfigFile.  On failure FW_LoadConfigString leaves
// *cmds as it was, while FW_LoadConfigFile2 and FW_LoadConfigFile clear it
// first and leave it null.
//
// Texts may be loaded on several threads at once; a list is used by one
// thread at a time and freed by FW_FreeConfigFile, a handle a "config"
// clause opened by FW_Exit.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qrelfw/FWLib.h"

struct pyx_port_t;

namespace QrelFirewall {
class fwfilehandle_;
}
typedef QrelFirewall::fwfilehandle_* FWFileHandle_t;

// Parser messages name the source "<cmd>".
FWStatus_t FW_LoadConfigString(const char* text, FWLibHandle_t* lib, FWFileHandle_t* cmds);
// Reads the stream to its end; `name` is the source in parser messages.
FWStatus_t FW_LoadConfigFile2(const FILE* stream, const char* name, FWLibHandle_t* lib,
                              FWFileHandle_t* cmds);
// The file at `path`, which is also the source name.
FWStatus_t FW_LoadConfigFile(const char* path, FWLibHandle_t* lib, FWFileHandle_t* cmds);

// Runs the commands in order, each given `port` when it is not null; stops
// at the first failure except "switch port not found" (21) without a port.
// The status of the last command run, 0 for an empty list; 2 for a null
// handle, 3 for a null list; 7 from inside the printing hook, before any
// command is sent (qrelfw/FWLib.h).
FWStatus_t FW_EvaluateConfigFile(FWLibHandle_t lib, FWFileHandle_t cmds, pyx_port_t* port,
                                 uint32_t param);
// Deletes the list and its commands; 3 for null.
FWStatus_t FW_FreeConfigFile(FWFileHandle_t cmds);
