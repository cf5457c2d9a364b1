// The commands that print one of the daemon's configuration files
// (loadruleset, loadspoofguard, loadcontainerset, loadthresholds,
// loadipfixconfig, loadflowexclusion, loadserviceinstance,
// loadserviceprofile): -f replaces the default path, -v and -m the log level
// and component, -d and -l (where the option string has them) the internal
// dump and the long format; the verbose line, the file's "Loading" line, then
// the file printed or its error.
#pragma once

#include <cstdint>

#include "LogLevelOptions.h"
#include "qrelfw/FWProtoBufConfig.h"

namespace Qrelioctl {

struct Command;

// The options every configuration-file print command takes.
struct ConfigFileOptions {
  const char* path;
  LogLevelOptions logLevel{};
  bool dump = false;
  bool longFormat = false;
};

struct ConfigFilePrint {
  const char* defaultPath;
  const char* loading;            // printf format with the path
  const char* failure = nullptr;  // printf format with the status text, to standard error
  // Loads the file and prints it: false when it does not load (its error is
  // printed).
  bool (*print)(const ConfigFilePrint& file, const ConfigFileOptions& options);
  FWCfgType_t type = 0;  // the configuration object, for PrintConfigObject
};

int RunConfigFilePrint(const ConfigFilePrint& file, const Command& row, int argc, char** argv);

// The files read into the library's configuration objects, by `file.type`.
bool PrintConfigObject(const ConfigFilePrint& file, const ConfigFileOptions& options);

}  // namespace Qrelioctl
