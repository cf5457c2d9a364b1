// Reading a configuration file as one serialised schema message.
#pragma once

namespace google::protobuf {
class MessageLite;
}

namespace QrelFirewall {

// Opens path for binary reading (failure: CCannotOpenFileException with
// openFailure, 12) and parses the whole stream into message (failure:
// CUnsupportedException with parseFailure, 16).
void ReadMessageFile(const char* path, google::protobuf::MessageLite* message,
                     const char* openFailure, const char* parseFailure);

}  // namespace QrelFirewall
