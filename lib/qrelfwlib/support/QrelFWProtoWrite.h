// The one way the library writes a schema message.
//
// A message missing a required field is never serialised: the runtime aborts
// on it in debug builds and writes bytes that no reader parses back in release
// ones.  These calls test IsInitialized() first and refuse such a message
// without writing anything; each writer then takes its own failure path.
//
// Enumeration fields: the generated setters assert on a number that the
// enumeration does not declare, so a caller holding a number from outside
// (a kernel record, a caller's struct) tests <Enum>_IsValid before set_.
#pragma once

#include <iosfwd>
#include <string>

namespace google::protobuf {
class MessageLite;
}

namespace QrelFirewall {

// Replaces *out with the message's encoding; false, *out untouched, when the
// message is incomplete.
bool SerializeCompleteToString(const google::protobuf::MessageLite& message, std::string* out);

// Appends the encoding to the stream; false when the message is incomplete
// (nothing written) or the stream fails.
bool SerializeCompleteToOstream(const google::protobuf::MessageLite& message, std::ostream* out);

}  // namespace QrelFirewall
