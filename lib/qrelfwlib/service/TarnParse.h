// Parsing that reports a message with missing required fields as a failure
// of its own, without the protobuf library's log line on standard error.
#pragma once

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>

#include <string>

namespace QrelTarn {

inline bool ParseComplete(google::protobuf::MessageLite& message, const std::string& bytes) {
  return message.ParsePartialFromString(bytes) && message.IsInitialized();
}

inline bool ParseComplete(google::protobuf::MessageLite& message,
                          google::protobuf::io::CodedInputStream* input) {
  return message.ParsePartialFromCodedStream(input) && input->ConsumedEntireMessage() &&
         message.IsInitialized();
}

}  // namespace QrelTarn
