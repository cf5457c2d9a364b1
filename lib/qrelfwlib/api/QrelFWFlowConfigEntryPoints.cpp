// The flow-filter configuration file and bytes.
#include "codec/QrelFWFlowConfigFile.h"
#include "qrelfw/FWCodecs.h"
#include "support/QrelFWEntryPoint.h"

using namespace QrelFirewall;

// Neither pointer is tested here: path and out go to LoadFlowConfigFile unchanged, and its status
// comes back.
FWStatus_t FW_LoadFlowConfigFile(const char* path, FWFlowConfig_t* out) {
  return RunPlainEntryPoint("FW_LoadFlowConfigFile", [&] { return LoadFlowConfigFile(path, out); });
}

// Takes the configuration from memory instead of a file, with length giving the size of data.
FWStatus_t FW_LoadFlowConfig(const void* data, uint32_t length, FWFlowConfig_t* out) {
  return RunPlainEntryPoint("FW_LoadFlowConfig", [&] { return LoadFlowConfig(data, length, out); });
}

// The configuration is const, so saving leaves the caller's record unchanged.
FWStatus_t FW_SaveFlowConfigFile(const char* path, const FWFlowConfig_t* config) {
  return RunPlainEntryPoint("FW_SaveFlowConfigFile",
                            [&] { return SaveFlowConfigFile(path, config); });
}
