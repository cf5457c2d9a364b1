// The getters whose answer the library prints (gettcpstrict, getkifflags):
// -f (required), -v and -m, then one library call.
#pragma once

#include <cstdint>

#include "qrelfw/FWLib.h"

struct pyx_port_t;

namespace Qrelioctl {

struct Command;

struct PrintedGetter {
  FWStatus_t (*call)(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* value);
  const char* failure;  // to standard error when the call fails
};

int RunPrintedGetter(const PrintedGetter& getter, const Command& row, int argc, char** argv);

}  // namespace Qrelioctl
