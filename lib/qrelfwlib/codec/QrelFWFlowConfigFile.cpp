// The flow-filter configuration loaded from a file or bytes, and saved.
#include "codec/QrelFWFlowConfigFile.h"

#include <string>

#include "codec/QrelFWConfigFile.h"
#include "codec/QrelFWFlowConfigCodec.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWException.h"
#include "support/QrelFWProtoWrite.h"

using namespace QrelFirewall;

// Moves a flow-filter configuration between stored message bytes and the kernel form by way of a
// temporary message. Both loads parse first and leave the filling of *out to
// flowConfigFromMessage; the save converts, serializes in memory and only then hands the bytes to
// SaveConfigBytes with the path. Bad arguments come back as a status before the schema check runs,
// while parse and serialize failures are thrown.
FWStatus_t QrelFirewall::LoadFlowConfigFile(const char* path, FWFlowConfig_t* out) {
  if (!path || !out) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  tarn::FlowConfiguration message;
  ReadMessageFile(path, &message, "failed to open flow filter config file",
                  "failed to parse flow filter config file");
  return flowConfigFromMessage(message, out);
}

FWStatus_t QrelFirewall::LoadFlowConfig(const void* data, uint32_t length, FWFlowConfig_t* out) {
  if (!data || length == 0 || !out) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  tarn::FlowConfiguration message;
  if (!ParseMessageBytes(&message, data, length))
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "failed to parse flow filter config");
  return flowConfigFromMessage(message, out);
}

FWStatus_t QrelFirewall::SaveFlowConfigFile(const char* path, const FWFlowConfig_t* config) {
  if (!path || !config) return FW_STATUS_INVALID_ARGUMENT;
  // A null record array is accepted only while size is below one record, so a configuration
  // without filters can be saved. With 162-byte records a size of 161 passes and 162 is refused.
  if (!config->records && config->size >= FWFlowExclusion_t::kSize)
    return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  tarn::FlowConfiguration message;
  flowConfigToMessage(*config, &message);
  std::string bytes;
  if (!SerializeCompleteToString(message, &bytes))
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR,
                                "cannot convert flow exclusion config to binary");
  return SaveConfigBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), path);
}
