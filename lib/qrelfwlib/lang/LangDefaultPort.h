// The default switch-port designator that commands use when the text names
// none.  A parse works on its own copy and writes it here when it ends, so
// parses on different threads never see each other's half-done changes.
#pragma once

#include "qrelfw/FWPyxPort.h"

extern pyx_port_t g_qrelfw_default_pyxport;

namespace QrelFirewall {

void LangPublishDefaultPort(const pyx_port_t& port);
pyx_port_t LangReadDefaultPort();

}  // namespace QrelFirewall
