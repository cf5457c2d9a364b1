// A host out of descriptors or buffers, for the IPFIX tests: while a
// SocketFault lives, the process's socket() or setsockopt() calls fail with
// the given errno; otherwise they are the C library's.
#pragma once

namespace QrelFirewall::testing {

enum class SocketCall { Open, SetOption };

class SocketFault {
 public:
  SocketFault(SocketCall call, int error);
  ~SocketFault();
  SocketFault(const SocketFault&) = delete;
  SocketFault& operator=(const SocketFault&) = delete;

 private:
  SocketCall mCall;
};

}  // namespace QrelFirewall::testing
