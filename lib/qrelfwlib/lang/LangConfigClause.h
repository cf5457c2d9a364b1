// The "config" clauses: the IO channel handed to the parse's caller (the last
// clause wins) and the parse's default agent and port.
#pragma once

#include "kernel/QrelFWCmdConfig.h"
#include "lang/LangErrorSink.h"
#include "qrelfw/FWPyxPort.h"

namespace QrelFirewall {

// Takes `config` over and stores it for the caller, freeing an earlier one.
void LangKeepConfig(const LangErrorSink& sink, CQrelFWCmdConfig* config);

// Frees a stored configuration and clears the out-pointer: a failed parse
// hands nothing out.
void LangDropConfig(CQrelFWCmdConfig** config);

// The rest of the parse uses `port` with `agent` wherever the text names no
// port, and `agent` in every port it names; 31 "agent name (%s) is too long"
// when the name does not fit its field with its NUL.
void LangSetDefaultAgent(const LangErrorSink& sink, const char* agent, const pyx_port_t* port);

}  // namespace QrelFirewall
