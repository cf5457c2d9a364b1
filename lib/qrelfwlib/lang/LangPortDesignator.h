// Switch-port designators written in the text ("vnic", "pyxport",
// "pyxswitch"): each starts from a zeroed record and takes the agent of the
// parse's default designator.
#pragma once

#include <cstdint>

#include "lang/LangErrorSink.h"
#include "lang/LangValues.h"
#include "qrelfw/FWPyxPort.h"

namespace QrelFirewall {

// A "UUID:port" token; the index keeps its low 24 bits.
const pyx_port_t* LangVnicTokenPort(const LangVnicPort* token, uint32_t type);

// A quoted vNIC id ("vnic"); 45 "invalid vnic uuid (%s)" when it does not
// read.
const pyx_port_t* LangVnicTextPort(const LangErrorSink& sink, const char* text);

// A quoted switch port ("pyxport"), as the command printers write one: a
// vNIC id's forms with the port's number, up to 24 bits, in place of the
// index; the same error when it does not read.
const pyx_port_t* LangSwitchTextPort(const LangErrorSink& sink, const char* text);

// A switch id (spaced uuid) and a port number of at most 24 bits.
const pyx_port_t* LangSwitchPort(const LangErrorSink& sink, const char* switchId, int64_t number);

// The parse's default designator, copied.
const pyx_port_t* LangDefaultPortCopy();

// Notes `port` as the designator of the command being read (the port of the
// address sets its rules' ranges become) and returns it.
const pyx_port_t* LangCarrierPort(const pyx_port_t* port);

}  // namespace QrelFirewall
