#include "ConfigFileCommand.h"

#include <cstdio>

#include "FirewallLib.h"
#include "NumberOption.h"
#include "Options.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

int RunConfigFileCommand(const ConfigFileCommand& command, int argc, char** argv) {
  const char* path = command.defaultPath;
  int verbose = 0;
  uint32_t component = 255;
  bool dump = false;
  OptionLoop options(argc, argv, command.optstring, command.usage);
  const auto early = options.run([&](int option, const char* value) {
    switch (option) {
      case 'f':
        path = value;
        return OptionVerdict::Taken;
      case 'v':
        return AddVerboseLevel(value, &verbose) ? OptionVerdict::Taken : OptionVerdict::Refused;
      case 'm':
        if (QrelFirewall::string2logcomponent(value, &component)) return OptionVerdict::Taken;
        std::fprintf(stderr, "ERROR: bad component id %s\n", value);
        return OptionVerdict::Failed;
      case 'd':
        dump = true;
        return OptionVerdict::Taken;
    }
    return OptionVerdict::Refused;
  });
  if (early) return *early;
  if (verbose > 0) {
    std::printf("verbose level : %d\n", verbose);
    FW_SetVerboseLevel(component, static_cast<uint32_t>(verbose));
  }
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
