// FW_LoadFlowConfigFile, FW_LoadFlowConfig and FW_SaveFlowConfigFile.
#include <string>

#include "codec/QrelFWCodecEntryPoint.h"
#include "codec/QrelFWConfigFile.h"
#include "codec/QrelFWFlowConfigCodec.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWProtoWrite.h"

using namespace QrelFirewall;

FWStatus_t FW_LoadFlowConfigFile(const char* path, FWFlowConfig_t* out) {
  return RunCodecEntryPoint("FW_LoadFlowConfigFile", [&]() -> FWStatus_t {
    if (!path || !out) return FW_STATUS_INVALID_ARGUMENT;
    CheckSchemaRuntime();
    tarn::FlowConfiguration message;
    ReadMessageFile(path, &message, "failed to open flow filter config file",
                    "failed to parse flow filter config file");
    return flowConfigFromMessage(message, out);
  });
}

FWStatus_t FW_LoadFlowConfig(const void* data, uint32_t length, FWFlowConfig_t* out) {
  return RunCodecEntryPoint("FW_LoadFlowConfig", [&]() -> FWStatus_t {
    if (!data || length == 0 || !out) return FW_STATUS_INVALID_ARGUMENT;
    CheckSchemaRuntime();
    tarn::FlowConfiguration message;
    if (!message.ParseFromArray(data, static_cast<int>(length)))
      throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "failed to parse flow filter config");
    return flowConfigFromMessage(message, out);
  });
}

FWStatus_t FW_SaveFlowConfigFile(const char* path, const FWFlowConfig_t* config) {
  return RunCodecEntryPoint("FW_SaveFlowConfigFile", [&]() -> FWStatus_t {
    if (!path || !config) return FW_STATUS_INVALID_ARGUMENT;
    if (!config->records && config->size >= FWFlowExclusion_t::kSize)
      return FW_STATUS_INVALID_ARGUMENT;
    CheckSchemaRuntime();
    tarn::FlowConfiguration message;
    flowConfigToMessage(*config, &message);
    std::string bytes;
    if (!SerializeCompleteToString(message, &bytes))
      throw CUnsupportedException(FW_STATUS_PARSING_ERROR,
                                  "cannot convert flow exclusion config to binary");
    return FW_SaveConfigFile(bytes.data(), static_cast<uint32_t>(bytes.size()), path);
  });
}
