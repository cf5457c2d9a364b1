// One IPFIX collector: a UDP socket aimed at its address and port, and the
// number of data records sent to it so far (its message sequence number).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace QrelFirewall {

class CQrelIpfixCollector {
 public:
  // CInvalidL4PortException, CInvalidAddressException or CSocketException when
  // it cannot be built.
  CQrelIpfixCollector(const char* address, uint32_t port, bool isV6);
  ~CQrelIpfixCollector();
  CQrelIpfixCollector(const CQrelIpfixCollector&) = delete;
  CQrelIpfixCollector& operator=(const CQrelIpfixCollector&) = delete;

  // Same family, port and address.
  bool equals(const CQrelIpfixCollector& other) const;
  // CSocketException when the datagram is refused.
  void send(const uint8_t* message, uint32_t length);

  uint32_t sequence() const { return mSequence; }
  void advanceSequence(uint32_t records) { mSequence += records; }
  bool stale() const { return mStale; }
  void setStale(bool stale) { mStale = stale; }
  uint32_t port() const { return mPort; }
  const std::string& address() const { return mAddress; }

 private:
  uint32_t mSequence = 0;
  int mSocket = -1;
  bool mStale = false;
  bool mIsV6;
  std::string mAddress;
  uint32_t mPort;
  union {
    sockaddr_in v4;
    sockaddr_in6 v6;
  } mDestination;
};

}  // namespace QrelFirewall
