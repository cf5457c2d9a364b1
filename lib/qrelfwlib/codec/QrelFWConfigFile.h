// Reading a configuration file as one serialised schema message.
#pragma once

#include <cstdint>

namespace google::protobuf {
class MessageLite;
}

namespace QrelFirewall {

// Reads the regular file at path, at most kMaxConfigFileSize bytes (any
// other file, or a failure: CCannotOpenFileException with openFailure, 12) and parses the whole
// stream into message (failure: CUnsupportedException with parseFailure, 16).
void ReadMessageFile(const char* path, google::protobuf::MessageLite* message,
                     const char* openFailure, const char* parseFailure);

// Parses length bytes; false also for a length the parser cannot take (it
// counts in int), rather than handing it a negative size.
bool ParseMessageBytes(google::protobuf::MessageLite* message, const void* data, uint32_t length);

}  // namespace QrelFirewall
