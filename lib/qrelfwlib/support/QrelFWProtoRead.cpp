/*
 * Reads a message in two steps, a partial parse by the runtime and then a test for required
 * fields, and succeeds only when both do. The array and string forms share complete(), which can
 * write out what is missing. The two stream forms test IsInitialized() directly and give no
 * reason.
 */
#include "support/QrelFWProtoRead.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>

#include <istream>
#include <limits>

namespace QrelFirewall {

namespace {

// The parsed message has every required field; else the runtime's reason.
bool complete(const google::protobuf::MessageLite& message, std::string* reason) {
  if (message.IsInitialized()) return true;
  if (reason != nullptr) {
    *reason = "Can't parse message of type \"" + message.GetTypeName() +
              "\" because it is missing required fields: " + message.InitializationErrorString();
  }
  return false;
}

}  // namespace

bool ParseCompleteFromArray(google::protobuf::MessageLite* message, const void* data, size_t length,
                            std::string* reason) {
  // Cleared first, so a string used again does not keep an earlier message's account.
  if (reason != nullptr) reason->clear();
  // The runtime takes an int; the cast below would change a larger length.
  if (length > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  return message->ParsePartialFromArray(data, static_cast<int>(length)) &&
         complete(*message, reason);
}

bool ParseCompleteFromString(google::protobuf::MessageLite* message, const std::string& bytes,
                             std::string* reason) {
  if (reason != nullptr) reason->clear();
  return message->ParsePartialFromString(bytes) && complete(*message, reason);
}

bool ParseCompleteFromIstream(google::protobuf::MessageLite* message, std::istream* in) {
  return message->ParsePartialFromIstream(in) && message->IsInitialized();
}

bool ParseCompleteFromCodedStream(google::protobuf::MessageLite* message,
                                  google::protobuf::io::CodedInputStream* input) {
  // A parse can also succeed by stopping at an end-group tag, short of the end;
  // ConsumedEntireMessage() tells the two apart.
  return message->ParsePartialFromCodedStream(input) && input->ConsumedEntireMessage() &&
         message->IsInitialized();
}

}  // namespace QrelFirewall
