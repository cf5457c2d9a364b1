// Per-filter flow calls; adding flows logs its entry line only from level 3.
#include "api/QrelFWFlowEntryPoint.h"
#include "flow/QrelFilterFlows.h"
#include "qrelfw/FWFlowRecords.h"

using namespace QrelFirewall;

namespace {

// RunFlowEntryPoint logs when the level is greater than this value, so at 2 the line is missing
// and at 3 it appears. The other calls here keep the default of 0 and log from level 1.
constexpr int kAddFlowsEntryLevel = 2;

}  // namespace

// This and the collection setting go through RunFlowEntryPoint, which has no callback refusal,
// whereas deleting and adding flows do have one.
FWStatus_t FW_ConfigureFilterFlowExclusion(const char* filter, const FWFlowExclusion_t* record) {
  return RunFlowEntryPoint("FW_ConfigureFilterFlowExclusion",
                           [&] { return ConfigureFilterFlowExclusion(filter, record); });
}

FWStatus_t FW_ConfigureFilterFlowCollection(const char* filter, uint32_t flags) {
  return RunFlowEntryPoint("FW_ConfigureFilterFlowCollection",
                           [&] { return ConfigureFilterFlowCollection(filter, flags); });
}

// A refusal from inside a callback returns before the entry line, so a refused call does not log
// that line.
FWStatus_t FW_DeleteFilterFlows(const char* filter) {
  return RunFilterTableEntryPoint("FW_DeleteFilterFlows",
                                  [&] { return DeleteFilterFlows(filter); });
}

FWStatus_t FW_AddFilterFlows(const char* filter, const char* uuid, uint32_t index,
                             const char* kernelName, uint32_t config, uint8_t window, uint8_t mode,
                             uint32_t* recent) {
  return RunFilterTableEntryPoint(
      "FW_AddFilterFlows",
      [&] { return AddFilterFlows(filter, uuid, index, kernelName, config, window, mode, recent); },
      kAddFlowsEntryLevel);
}
