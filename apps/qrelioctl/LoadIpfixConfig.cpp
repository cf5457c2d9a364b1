// loadipfixconfig: prints an IPFIX configuration file.  The file is only
// loaded, never applied: no collector, host firewall or kernel is touched.
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "NumberOption.h"
#include "Options.h"
#include "qrelfw/FWIpfix.h"
#include "qrelfw/FWTextUtil.h"

namespace Qrelioctl {

namespace {

const char kLoadIpfixConfigUsage[] =
    "Print Ipfix config setting.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -f <string> : file name of Ipfix Config\n"
    "    -h          : this help message\n";

constexpr const char* kDefaultIpfixConfigFile = "/etc/ostrel/pelkd/qrel_ipfix_config.dat";

}  // namespace

int LoadIpfixConfig(int argc, char** argv) {
  const char* path = kDefaultIpfixConfigFile;
  int verbose = 0;
  uint32_t component = 255;
  OptionLoop options(argc, argv, "hf:v::m:", kLoadIpfixConfigUsage);
  auto early = options.run([&](int option, const char* value) {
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
    }
    return OptionVerdict::Refused;
  });
  if (early) return *early;

  if (verbose > 0) {
    std::printf("verbose level : %d\n", verbose);
    FW_SetVerboseLevel(component, static_cast<uint32_t>(verbose));
  }
  std::printf("Loading ipfix config file: %s\n", path);
  std::fflush(stdout);
  FWStatus_t status = IpfixController_LoadConfigFile(path);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to load ipfix config file: %s\n",
                 FW_GetErrorString(status));
    return 1;
  }
  IpfixController_PrintConfig(pretty_printing, stdout);
  return 0;
}

}  // namespace Qrelioctl
