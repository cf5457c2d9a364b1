// loadruleset: prints the daemon's ruleset file, or with -d its converted
// state too, without touching the kernel.
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "NumberOption.h"
#include "Options.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

namespace {

const char kLoadRuleSetUsage[] =
    "Print firewall rule set config setting.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -f <string> : file name ruleset\n"
    "    -d          : verbose output\n"
    "    -h          : this help message\n";

const char kDefaultRuleSetFile[] = "/etc/ostrel/pelkd/qrelfw_ruleset.dat";

}  // namespace

int LoadRuleSet(int argc, char** argv) {
  const char* path = kDefaultRuleSetFile;
  int verbose = 0;
  uint32_t component = 255;
  bool dump = false;
  OptionLoop options(argc, argv, "hf:v::m:d", kLoadRuleSetUsage);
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
  std::printf("Loading ruleset file: %s\n", path);
  std::fflush(stdout);
  FWPBHandle_t config = nullptr;
  const FWStatus_t status = FW_LoadPBConfigFile(path, QREL_CFG_RULESET, &config);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to load ruleset file: %s\n", FW_GetErrorString(status));
    return 1;
  }
  if (dump)
    FW_DumpPBConfig(config, pretty_printing, stdout);
  else
    FW_PrintPBConfig(config, pretty_printing, stdout);
  FW_FreePBConfig(config);
  return 0;
}

}  // namespace Qrelioctl
