// The store reads its messages as the rest of the library does: a message
// missing a required field is refused without the runtime's log line.
#pragma once

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>

#include <string>

#include "support/QrelFWProtoRead.h"

namespace QrelTarn {

inline bool ParseComplete(google::protobuf::MessageLite& message, const std::string& bytes) {
  return QrelFirewall::ParseCompleteFromString(&message, bytes);
}

inline bool ParseComplete(google::protobuf::MessageLite& message,
                          google::protobuf::io::CodedInputStream* input) {
  return QrelFirewall::ParseCompleteFromCodedStream(&message, input);
}

}  // namespace QrelTarn
