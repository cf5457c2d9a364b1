/*
 * Tests for required fields before encoding, so that an incomplete message leaves the destination
 * as it was.
 */
#include "support/QrelFWProtoWrite.h"

#include <google/protobuf/message_lite.h>

#include <ostream>

namespace QrelFirewall {

bool SerializeCompleteToString(const google::protobuf::MessageLite& message, std::string* out) {
  if (!message.IsInitialized()) {
    return false;
  }
  // Encoded into a local string and swapped in only on success, so a failed encoding leaves *out
  // alone too.
  std::string bytes;
  if (!message.SerializePartialToString(&bytes)) {
    return false;
  }
  out->swap(bytes);
  return true;
}

bool SerializeCompleteToOstream(const google::protobuf::MessageLite& message, std::ostream* out) {
  if (!message.IsInitialized()) {
    return false;
  }
  // Unlike the partial form, this one reports a failed stream.
  return message.SerializeToOstream(out);
}

}  // namespace QrelFirewall
