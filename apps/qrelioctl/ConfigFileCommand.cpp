#include "ConfigFileCommand.h"

#include <cstdio>

#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "Options.h"

namespace Qrelioctl {

int RunConfigFileCommand(const ConfigFileCommand& command, int argc, char** argv) {
  const char* path = command.defaultPath;
  // Only its -v and -m: the file, not a filter, is what -f names here.
  LibraryCommand logOptions;
  bool dump = false;
  OptionLoop options(argc, argv, command.optstring, command.usage);
  const auto early = options.run([&](int option, const char* value) {
    switch (option) {
      case 'f':
        path = value;
        return OptionVerdict::Taken;
      case 'v':
      case 'm':
        return *logOptions.take(option, value);
      case 'd':
        dump = true;
        return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
  if (early) return *early;
  logOptions.repeatVerbose();
  std::printf(command.loading, path);
  FWPBHandle_t config = nullptr;
  const FWStatus_t status = FW_LoadPBConfigFile(path, command.type, &config);
  if (status != FW_STATUS_OK) {
    std::fflush(stdout);
    std::fprintf(stderr, command.failure, FW_GetErrorString(status));
    return 1;
  }
  if (dump) {
    FW_DumpPBConfig(config, pretty_printing, stdout);
  } else {
    FW_PrintPBConfig(config, pretty_printing, stdout);
  }
  FW_FreePBConfig(config);
  return 0;
}

}  // namespace Qrelioctl
