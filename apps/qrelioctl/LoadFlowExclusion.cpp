// loadflowexclusion: prints the flow configuration the daemon keeps in its
// file, as getflowexclusion prints the kernel's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Commands.h"
#include "ConfigFileCommand.h"
#include "FlowConfigPrinter.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWLib.h"

namespace Qrelioctl {

namespace {

const char kUsage[] =
    "Print flow exclusion config setting.\n\n"
    "Usage: %s %s <options>\n"
    "    -v<number>  : enable verbose log\n"
    "    -m <string> : verbose log component name or id\n"
    "    -f <string> : file name of flow exclusion\n"
    "    -l          : print setting in long format\n"
    "    -h          : this help message\n";

constexpr const char* kDefaultFlowConfigFile = "/etc/ostrel/pelkd/qrel_flow_config.dat";

}  // namespace

int LoadFlowExclusion(int argc, char** argv) {
  ConfigFileOptions load{kDefaultFlowConfigFile};
  if (auto early = TakeConfigFileOptions(argc, argv, "hf:v::m:l", kUsage, load)) return *early;
  AnnounceConfigFileVerbose(load);
  const char* path = load.path;
  const bool longFormat = load.longFormat;
  std::printf("Loading flow config file: %s\n", path);
  std::fflush(stdout);
  FWFlowConfig_t config{};
  if (FW_LoadFlowConfigFile(path, &config) != FW_STATUS_OK) return 1;
  PrintFlowCollection(config.flags);
  PrintFlowExclusions(reinterpret_cast<const uint8_t*>(config.records),
                      config.size / FWFlowExclusion_t::kSize, longFormat);
  PrintFlowAggregation(config.flags);
  std::free(config.records);
  return 0;
}

}  // namespace Qrelioctl
