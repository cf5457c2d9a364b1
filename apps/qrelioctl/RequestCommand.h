// The families whose commands differ only in the device request they send
// (createagent and destroyagent; createinstance, replaceinstance and
// destroyinstance; createprofile and destroyprofile): one handler per family,
// the row names its request.
#pragma once

#include "Requests.h"

namespace Qrelioctl {

struct Command;

struct RequestCommand {
  int (*run)(const Command& row, int argc, char** argv, FirewallRequest request);
  FirewallRequest request;
};

}  // namespace Qrelioctl
