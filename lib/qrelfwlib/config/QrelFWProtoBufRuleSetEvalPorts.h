// The ports a ruleset evaluation talks to: the evaluated vNIC's id, and the
// host-wide port of the shared address sets.
#pragma once

#include "qrelfw/FWPyxPort.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

struct EvalVnic {
  FWVnicId_t id{};
  // False when the port id is no uuid: such a port is no vNIC of any list.
  bool known = false;
};

EvalVnic EvalVnicOf(const pyx_port_t& port);
pyx_port_t HostWidePort();

}  // namespace QrelFirewall
