// The commands that print one of the daemon's configuration files through
// the library's configuration objects (loadspoofguard, loadcontainerset,
// loadruleset): -f replaces the default path, -v and -m the log level and
// component, -d (where the option string has it) the internal dump.
#pragma once

#include "qrelfw/FWProtoBufConfig.h"

namespace Qrelioctl {

struct ConfigFileCommand {
  const char* usage;
  const char* optstring;
  const char* defaultPath;
  FWCfgType_t type;
  const char* loading;  // printf format with the path
  const char* failure;  // printf format with the status text, to standard error
};

int RunConfigFileCommand(const ConfigFileCommand& command, int argc, char** argv);

}  // namespace Qrelioctl
