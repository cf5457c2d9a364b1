// loadflowexclusion: prints the flow configuration the daemon keeps in its
// file, as getflowexclusion prints the kernel's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Commands.h"
#include "FlowConfigPrinter.h"
#include "NumberOption.h"
#include "Options.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWTextUtil.h"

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
constexpr uint32_t kAllComponents = 255;

}  // namespace

int LoadFlowExclusion(int argc, char** argv) {
  const char* path = kDefaultFlowConfigFile;
  bool longFormat = false;
  int verbose = 0;
  uint32_t component = kAllComponents;
  OptionLoop options(argc, argv, "hf:v::m:l", kUsage);
  const auto status = options.run([&](int option, const char* value) {
    switch (option) {
      case 'f':
        path = value;
        break;
      case 'l':
        longFormat = true;
        break;
      case 'v':
        return AddVerboseLevel(value, &verbose) ? OptionVerdict::Taken : OptionVerdict::Refused;
      case 'm':
        if (QrelFirewall::string2logcomponent(value, &component)) break;
        std::fprintf(stderr, "ERROR: bad component id %s\n", value);
        return OptionVerdict::Failed;
    }
    return OptionVerdict::Taken;
  });
  if (status) return *status;
  if (verbose > 0) {
    std::printf("verbose level : %d\n", verbose);
    FW_SetVerboseLevel(component, static_cast<uint32_t>(verbose));
  }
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
