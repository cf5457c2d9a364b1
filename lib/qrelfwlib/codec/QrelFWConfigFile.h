// Saving and reading a configuration file as one serialised schema message.
#pragma once

#include <google/protobuf/stubs/common.h>

#include <cstdint>

#include "qrelfw/FWStatus.h"

namespace google::protobuf {
class MessageLite;
}

namespace QrelFirewall {

// Loads and saves of schema messages first check that the runtime matches
// the message classes; a mismatch ends the process, as the runtime intends.
inline void CheckSchemaRuntime() {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
}

// FW_SaveConfigFile: the bytes replace the file at path whole, or the file
// stays as it was (5).  3 for a null data or path.
FWStatus_t SaveConfigBytes(const void* data, uint32_t length, const char* path);

// Reads the regular file at path, at most kMaxConfigFileSize bytes (any
// other file, or a failure: CCannotOpenFileException with openFailure, 12) and parses the whole
// stream into message (failure: CUnsupportedException with parseFailure, 16).
void ReadMessageFile(const char* path, google::protobuf::MessageLite* message,
                     const char* openFailure, const char* parseFailure);

// Parses length bytes; false also for a length the parser cannot take (it
// counts in int), rather than handing it a negative size.
bool ParseMessageBytes(google::protobuf::MessageLite* message, const void* data, uint32_t length);

}  // namespace QrelFirewall
