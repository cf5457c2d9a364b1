// loadflowexclusion: prints the flow configuration the daemon keeps in its
// file, as getflowexclusion prints the kernel's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Commands.h"
#include "FlowConfigPrinter.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWLib.h"

namespace Qrelioctl {

namespace {

// The library has no error text for this file: a failed load prints nothing.
bool PrintFlowConfig(const ConfigFilePrint& /*file*/, const ConfigFileOptions& options) {
  std::fflush(stdout);
  FWFlowConfig_t config{};
  if (FW_LoadFlowConfigFile(options.path, &config) != FW_STATUS_OK) return false;
  PrintFlowCollection(config.flags);
  PrintFlowExclusions(reinterpret_cast<const uint8_t*>(config.records),
                      config.size / FWFlowExclusion_t::kSize, options.longFormat);
  PrintFlowAggregation(config.flags);
  std::free(config.records);
  return true;
}

}  // namespace

constinit const Command kLoadFlowExclusionRow = {
    .name = "loadflowexclusion",
    .help = "print flow exclusion of a config file",
    .usage =
        "Print flow exclusion config setting.\n\n"
        "Usage: %s %s <options>\n"
        "    -v<number>  : enable verbose log\n"
        "    -m <string> : verbose log component name or id\n"
        "    -f <string> : file name of flow exclusion\n"
        "    -l          : print setting in long format\n"
        "    -h          : this help message\n",
    .optstring = "hf:v::m:l",
    .kind =
        ConfigFilePrint{
            .defaultPath = "/etc/ostrel/pelkd/qrel_flow_config.dat",
            .loading = "Loading flow config file: %s\n",
            .print = PrintFlowConfig,
        },
};

}  // namespace Qrelioctl
