// loadipfixconfig: prints an IPFIX configuration file.  The file is only
// loaded, never applied: no collector, host firewall or kernel is touched.
#include <cstdio>

#include "Commands.h"
#include "FirewallLib.h"
#include "qrelfw/FWIpfix.h"

namespace Qrelioctl {

namespace {

// The loader returns only a status and the printer takes no configuration, so the two meet in
// state the library holds: the load must come first.
bool PrintIpfixConfig(const ConfigFilePrint& file, const ConfigFileOptions& options) {
  // Pushes out the buffered "Loading" line before an error can reach stderr, keeping the two in
  // order when both go to one place.
  std::fflush(stdout);
  FWStatus_t status = IpfixController_LoadConfigFile(options.path);
  if (status != FW_STATUS_OK) {
    // The row's text is used as the format, so it needs exactly one %s, filled here with the
    // library's error text rather than the path.
    std::fprintf(stderr, file.failure, FW_GetErrorString(status));
    return false;
  }
  IpfixController_PrintConfig(pretty_printing, stdout);
  return true;
}

}  // namespace

constinit const Command kLoadIpfixConfigRow = {
    .name = "loadipfixconfig",
    .help = "print ipfix setting of a config file",
    .usage =
        "Print Ipfix config setting.\n\n"
        "Usage: %s %s <options>\n"
        "    -v<number>  : enable verbose log\n"
        "    -m <string> : verbose log component name or id\n"
        "    -f <string> : file name of Ipfix Config\n"
        "    -h          : this help message\n",
    .optstring = "hf:v::m:",
    .kind =
        ConfigFilePrint{
            .defaultPath = "/etc/ostrel/pelkd/qrel_ipfix_config.dat",
            .loading = "Loading ipfix config file: %s\n",
            .failure = "ERROR: failed to load ipfix config file: %s\n",
            .print = PrintIpfixConfig,
        },
};

}  // namespace Qrelioctl
