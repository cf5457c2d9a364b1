// The common save and read of configuration files.
#include "codec/QrelFWConfigFile.h"

#include <google/protobuf/message_lite.h>

#include <fstream>
#include <limits>

#include "support/QrelFWDescriptorOutputBuffer.h"
#include "support/QrelFWEntryLog.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWProtoRead.h"
#include "support/QrelFWSafeSave.h"

using namespace QrelFirewall;

namespace {

// Saves raw bytes to a configuration file and reads schema messages back. A save wraps the pointer
// and length in ConfigData and hands it to SafeSaveConfigFile, which passes it to the callback
// that writes the stream. A read loads the whole file first and then parses it.
struct ConfigData {
  const void* data;
  uint32_t length;
};

// Both pointers are cast without a check, so context has to be a ConfigData and output a
// std::fstream. Here 0 means failure.
UtilStatus_t saveConfigDataCallback(void* context, void* output) {
  const auto* config = static_cast<const ConfigData*>(context);
  auto* stream = static_cast<std::fstream*>(output);
  stream->write(static_cast<const char*>(config->data), config->length);
  if (stream->fail()) {
    Log(LOG_WARNING, "[WARN] Failed to write data to file: %s\n",
        StreamFailureCause(*stream).c_str());
    return 0;
  }
  return UTIL_STATUS_SUCCESS;
}

}  // namespace

FWStatus_t QrelFirewall::SaveConfigBytes(const void* data, uint32_t length, const char* path) {
  LogEntryPoint("FW_SaveConfigFile");
  if (!data || !path) return FW_STATUS_INVALID_ARGUMENT;
  // ConfigData only borrows the caller's bytes, so they have to stay valid until the save returns.
  ConfigData config{data, length};
  return SafeSaveConfigFile(path, &config, saveConfigDataCallback) ? FW_STATUS_OK
                                                                   : FW_STATUS_UNKNOWN_ERROR;
}

void QrelFirewall::ReadMessageFile(const char* path, google::protobuf::MessageLite* message,
                                   const char* openFailure, const char* parseFailure) {
  std::string bytes;
  if (ReadConfigFileBytes(path, bytes) != FileReadResult::Ok)
    throw CCannotOpenFileException(openFailure, path);
  if (!ParseCompleteFromString(message, bytes))
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, parseFailure);
}

bool QrelFirewall::ParseMessageBytes(google::protobuf::MessageLite* message, const void* data,
                                     uint32_t length) {
  // A length of 2147483647 still passes, while 2147483648 is refused.
  if (length > static_cast<uint32_t>(std::numeric_limits<int>::max())) return false;
  return ParseCompleteFromArray(message, data, length);
}
