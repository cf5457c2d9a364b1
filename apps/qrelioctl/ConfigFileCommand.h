// The commands that print one of the daemon's configuration files through
// the library's configuration objects (loadspoofguard, loadcontainerset,
// loadruleset): -f replaces the default path, -v and -m the log level and
// component, -d (where the option string has it) the internal dump.
#pragma once

#include <cstdint>
#include <optional>

#include "LogLevelOptions.h"
#include "qrelfw/FWProtoBufConfig.h"

namespace Qrelioctl {

// The options every configuration-file print command takes.
struct ConfigFileOptions {
  const char* path;
  LogLevelOptions logLevel{};
  bool dump = false;
  bool longFormat = false;
};

// -f, -v, -m, -d and -l as `optstring` allows them: the exit status when the
// options end the command early, else nothing.
std::optional<int> TakeConfigFileOptions(int argc, char** argv, const char* optstring,
                                         const char* usage, ConfigFileOptions& options);
// The verbose line and level, when a level was asked for.
void AnnounceConfigFileVerbose(const ConfigFileOptions& options);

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
