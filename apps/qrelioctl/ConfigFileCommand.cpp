#include "ConfigFileCommand.h"

#include <cstdio>

#include "FirewallLib.h"
#include "Options.h"
#include "qrelfw/FWLib.h"

namespace Qrelioctl {

std::optional<int> TakeConfigFileOptions(int argc, char** argv, const char* optstring,
                                         const char* usage, ConfigFileOptions& options) {
  OptionLoop loop(argc, argv, optstring, usage);
  return loop.run([&](int option, const char* value) {
    switch (option) {
      case 'f':
        options.path = value;
        return OptionVerdict::Taken;
      case 'd':
        options.dump = true;
        return OptionVerdict::Taken;
      case 'l':
        options.longFormat = true;
        return OptionVerdict::Taken;
    }
    return options.logLevel.take(option, value).value_or(OptionVerdict::Refused);
  });
}

void AnnounceConfigFileVerbose(const ConfigFileOptions& options) {
  options.logLevel.announce();
}

int RunConfigFileCommand(const ConfigFileCommand& command, int argc, char** argv) {
  ConfigFileOptions options{command.defaultPath};
  if (auto early = TakeConfigFileOptions(argc, argv, command.optstring, command.usage, options))
    return *early;
  AnnounceConfigFileVerbose(options);
  const char* path = options.path;
  const bool dump = options.dump;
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
