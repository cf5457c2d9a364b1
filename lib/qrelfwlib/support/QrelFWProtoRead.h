// The one way the library reads a schema message.
//
// The runtime's own parse of a message that misses a required field fails
// after writing a "[libprotobuf ERROR ...]" line to standard error, beside the
// caller's own error report.  These calls parse partially and test
// IsInitialized() themselves, so such a message is refused silently and each
// reader reports it its own way.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace google::protobuf {
class MessageLite;
namespace io {
class CodedInputStream;
}
}  // namespace google::protobuf

namespace QrelFirewall {

// False for bytes that do not parse, a message missing a required field, or
// a length the runtime cannot count (above INT_MAX).  With `reason`, a
// message missing required fields leaves there the runtime's own account of
// them, the line its full parse would have logged; anything else leaves it
// empty (the runtime gives no reason for bytes that do not parse).
bool ParseCompleteFromArray(google::protobuf::MessageLite* message, const void* data, size_t length,
                            std::string* reason = nullptr);
bool ParseCompleteFromString(google::protobuf::MessageLite* message, const std::string& bytes,
                             std::string* reason = nullptr);
bool ParseCompleteFromIstream(google::protobuf::MessageLite* message, std::istream* in);
// The stream must also have been read to its end (a framed record's limit).
bool ParseCompleteFromCodedStream(google::protobuf::MessageLite* message,
                                  google::protobuf::io::CodedInputStream* input);

}  // namespace QrelFirewall
