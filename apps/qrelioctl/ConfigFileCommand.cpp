#include "ConfigFileCommand.h"

#include <cstdio>

#include "FirewallLib.h"
#include "NumberOption.h"
#include "Options.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

std::optional<int> TakeConfigFileOptions(int argc, char** argv, const char* optstring,
                                         const char* usage, ConfigFileOptions& options) {
  OptionLoop loop(argc, argv, optstring, usage);
  return loop.run([&](int option, const char* value) {
    switch (option) {
      case 'f':
        options.path = value;
        return OptionVerdict::Taken;
      case 'v':
        return AddVerboseLevel(value, &options.verbose) ? OptionVerdict::Taken
                                                        : OptionVerdict::Refused;
      case 'm':
        if (QrelFirewall::string2logcomponent(value, &options.component))
          return OptionVerdict::Taken;
        std::fprintf(stderr, "ERROR: bad component id %s\n", value);
        return OptionVerdict::Failed;
      case 'd':
        options.dump = true;
        return OptionVerdict::Taken;
      case 'l':
        options.longFormat = true;
        return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
}

void AnnounceConfigFileVerbose(const ConfigFileOptions& options) {
  if (options.verbose <= 0) return;
  std::printf("verbose level : %d\n", options.verbose);
  FW_SetVerboseLevel(options.component, static_cast<uint32_t>(options.verbose));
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
