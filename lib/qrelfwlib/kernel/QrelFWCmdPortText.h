// The port as the root-ruleset texts show it: always in its switch-port
// form, whatever its type (an absent port reads "":0).
#pragma once

#include <string>

#include "qrelfw/FWPyxPort.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

inline std::string PyxportText(const pyx_port_t& port) {
  char text[128];
  if (!pyxport2string(&port, text, sizeof text)) text[0] = '\0';
  return text;
}

}  // namespace QrelFirewall
