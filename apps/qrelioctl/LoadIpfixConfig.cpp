// loadipfixconfig: prints an IPFIX configuration file.  The file is only
// loaded, never applied: no collector, host firewall or kernel is touched.
#include <cstdio>

#include "Commands.h"
#include "ConfigFileCommand.h"
#include "FirewallLib.h"
#include "qrelfw/FWIpfix.h"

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
  ConfigFileOptions load{kDefaultIpfixConfigFile};
  if (auto early = TakeConfigFileOptions(argc, argv, "hf:v::m:", kLoadIpfixConfigUsage, load))
    return *early;
  AnnounceConfigFileVerbose(load);
  const char* path = load.path;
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
