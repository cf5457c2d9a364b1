// The global configuration file and bytes.
#include "codec/QrelFWGlobalConfig.h"
#include "qrelfw/FWCodecs.h"
#include "support/QrelFWEntryPoint.h"

using namespace QrelFirewall;

// The arguments are passed on untested, and the status is the one LoadGlobalConfigFile gives.
FWStatus_t FW_LoadGlobalConfigFile(const char* path, FWGlobalConfig_t* out) {
  return RunPlainEntryPoint("FW_LoadGlobalConfigFile",
                            [&] { return LoadGlobalConfigFile(path, out); });
}

// The same record filled from bytes in memory, for callers that already hold the file's content.
FWStatus_t FW_LoadGlobalConfig(const void* data, uint32_t length, FWGlobalConfig_t* out) {
  return RunPlainEntryPoint("FW_LoadGlobalConfig",
                            [&] { return LoadGlobalConfig(data, length, out); });
}

FWStatus_t FW_SaveGlobalConfig(const char* path, const FWGlobalConfig_t* config) {
  return RunPlainEntryPoint("FW_SaveGlobalConfig", [&] { return SaveGlobalConfig(path, config); });
}

// Writes to a stream the caller has already opened, where FW_SaveGlobalConfig is given a path.
FWStatus_t FW_SaveGlobalConfig2(FILE* stream, const FWGlobalConfig_t* config) {
  return RunPlainEntryPoint("FW_SaveGlobalConfig2",
                            [&] { return SaveGlobalConfig2(stream, config); });
}
