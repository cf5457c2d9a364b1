/*
 * Runs a command that prints one configuration file, steered by a ConfigFilePrint row.
 * RunConfigFilePrint parses the options over the row's default path, prints the loading line and
 * calls the row's print function, whose bool becomes exit status 0 or 1. PrintConfigObject can
 * serve as that function: the library loads the file into an object, which is printed and then
 * freed.
 */
#include "ConfigFileCommand.h"

#include <cstdio>

#include "CommandTable.h"
#include "FirewallLib.h"
#include "Options.h"
#include "qrelfw/FWLib.h"

namespace Qrelioctl {

namespace {

std::optional<int> TakeConfigFileOptions(const Command& row, int argc, char** argv,
                                         ConfigFileOptions& options) {
  OptionLoop loop(row, argc, argv);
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

}  // namespace

int RunConfigFilePrint(const ConfigFilePrint& file, const Command& row, int argc, char** argv) {
  ConfigFileOptions options{file.defaultPath};
  // Tests the optional, not the number in it, so an early status of 0 also ends the command here.
  if (auto early = TakeConfigFileOptions(row, argc, argv, options)) return *early;
  options.logLevel.announce();
  std::printf(file.loading, options.path);
  return file.print(file, options) ? 0 : 1;
}

bool PrintConfigObject(const ConfigFilePrint& file, const ConfigFileOptions& options) {
  FWPBHandle_t config = nullptr;
  const FWStatus_t status = FW_LoadPBConfigFile(options.path, file.type, &config);
  if (status != FW_STATUS_OK) {
    // The loading line may still be buffered; flushing keeps it ahead of the error when both
    // streams share one output.
    std::fflush(stdout);
    std::fprintf(stderr, file.failure, FW_GetErrorString(status));
    return false;
  }
  if (options.dump) {
    FW_DumpPBConfig(config, pretty_printing, stdout);
  } else {
    FW_PrintPBConfig(config, pretty_printing, stdout);
  }
  FW_FreePBConfig(config);
  return true;
}

}  // namespace Qrelioctl
