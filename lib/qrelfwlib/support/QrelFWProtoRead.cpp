#include "support/QrelFWProtoRead.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>

#include <istream>
#include <limits>

namespace QrelFirewall {

bool ParseCompleteFromArray(google::protobuf::MessageLite* message, const void* data,
                            size_t length) {
  if (length > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  return message->ParsePartialFromArray(data, static_cast<int>(length)) && message->IsInitialized();
}

bool ParseCompleteFromString(google::protobuf::MessageLite* message, const std::string& bytes) {
  return message->ParsePartialFromString(bytes) && message->IsInitialized();
}

bool ParseCompleteFromIstream(google::protobuf::MessageLite* message, std::istream* in) {
  return message->ParsePartialFromIstream(in) && message->IsInitialized();
}

bool ParseCompleteFromCodedStream(google::protobuf::MessageLite* message,
                                  google::protobuf::io::CodedInputStream* input) {
  return message->ParsePartialFromCodedStream(input) && input->ConsumedEntireMessage() &&
         message->IsInitialized();
}

}  // namespace QrelFirewall
