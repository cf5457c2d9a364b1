// One IPFIX collector: a UDP socket aimed at its address and port, and the
// number of data records sent to it so far under each observation domain
// (the message sequence number, counted per domain).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <string>

namespace QrelFirewall {

class CQrelIpfixCollector {
 public:
  // CInvalidL4PortException (port 0 or above 65535) or
  // CInvalidAddressException for what it is given, checked first;
  // CSocketException when the host cannot give it a socket.
  CQrelIpfixCollector(const char* address, uint32_t port, bool isV6);
  ~CQrelIpfixCollector();
  CQrelIpfixCollector(const CQrelIpfixCollector&) = delete;
  CQrelIpfixCollector& operator=(const CQrelIpfixCollector&) = delete;

  // Same family, port and address.
  bool equals(const CQrelIpfixCollector& other) const;
  // CSocketException when the datagram is refused.
  void send(const uint8_t* message, uint32_t length);

  uint32_t sequence(uint32_t observationDomainId) const {
    const auto found = mSequences.find(observationDomainId);
    return found == mSequences.end() ? 0 : found->second;
  }
  void advanceSequence(uint32_t observationDomainId, uint32_t records) {
    mSequences[observationDomainId] += records;
  }
  bool stale() const { return mStale; }
  void setStale(bool stale) { mStale = stale; }
  uint32_t port() const { return mPort; }
  const std::string& address() const { return mAddress; }

 private:
  std::map<uint32_t, uint32_t> mSequences;  // by observation domain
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
