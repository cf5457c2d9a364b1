// The daemon's flow configuration file as loadflowexclusion reads it: loaded
// from a file into the flags word and exclusion records, and printed short
// and long.  What loads must print without reading past its records.
#include <cstdint>
#include <cstdlib>

#include "FlowConfigPrinter.h"
#include "FuzzQuiet.h"
#include "MemFile.h"
#include "qrelfw/FWCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  static Fuzz::MemFile file;
  FWFlowConfig_t config{};
  if (FW_LoadFlowConfigFile(file.holding(data, size), &config) != FW_STATUS_OK) return 0;
  if (config.size % FWFlowExclusion_t::kSize != 0) __builtin_trap();
  const auto* records = reinterpret_cast<const uint8_t*>(config.records);
  const size_t count = config.size / FWFlowExclusion_t::kSize;
  Qrelioctl::PrintFlowCollection(config.flags);
  Qrelioctl::PrintFlowExclusions(records, count, false);
  Qrelioctl::PrintFlowExclusions(records, count, true);
  Qrelioctl::PrintFlowAggregation(config.flags);
  std::free(config.records);
  return 0;
}
