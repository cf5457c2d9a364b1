// Port settings and the kernel's debug switch: TCP strict mode, timeouts and
// debug levels, each checked before its command is built.
#pragma once

#include <cstdint>

#include "kernel/QrelFWCmd.h"
#include "lang/LangErrorSink.h"
#include "qrelfw/FWPyxPort.h"

namespace QrelFirewall {

// The word before "strict" must be "tcp" in any case: 16 "expecting keyword tcp".
void LangExpectTcp(const LangErrorSink& sink, const char* word);

// 17 "invalid timeout value" above 32 bits; an unknown name is refused by
// the command (56).
CQrelFWCmd* LangSetTimeout(const LangErrorSink& sink, const pyx_port_t* port, const char* name,
                           int64_t value);
// All 20 timeouts from one text: "invalid timeouts" when it does not split.
CQrelFWCmd* LangSetAllTimeouts(const LangErrorSink& sink, const pyx_port_t* port, const char* text);
// Asks for every timeout; the value fields go out zeroed.
CQrelFWCmd* LangGetAllTimeouts(const LangErrorSink& sink, const pyx_port_t* port);

// Null for a component nobody knows: such a command is passed over, not refused.
CQrelFWCmd* LangDebug(const LangErrorSink& sink, const pyx_port_t* port, const char* component,
                      int64_t level);

}  // namespace QrelFirewall
