// Shared fixtures of the IPFIX tests: kernel flow records built field by
// field, a UDP receiver on the loopback, a stand-in for the host-firewall
// script and configuration messages.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWIpfix.h"
#include "support/QrelFWException.h"

namespace QrelFirewall::testing {

namespace F = FlowRecord;

inline constexpr const char* kVnicText = "00112233-4455-6677-8899-aabbccddeeff";
inline constexpr uint8_t kVnicUuid[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// One 246-byte kernel flow record.
class KernelFlow {
 public:
  KernelFlow(uint64_t flowId, uint8_t type, uint8_t protocol, uint8_t family)
      : bytes_(FWFlowRecord_t::kSize, 0) {
    ByteOrder::BE::put64(bytes_.data(), F::kFlowId, flowId);
    bytes_[F::kRecordType] = type;
    bytes_[F::kProtocol] = protocol;
    bytes_[F::kFamily] = family;
  }
  KernelFlow& counters(uint64_t packetsIn, uint64_t bytesIn) {
    ByteOrder::LE::put64(bytes_.data(), F::kPacketsIn, packetsIn);
    ByteOrder::LE::put64(bytes_.data(), F::kBytesIn, bytesIn);
    return *this;
  }
  KernelFlow& u8(size_t off, uint8_t v) {
    bytes_[off] = v;
    return *this;
  }
  KernelFlow& le32(size_t off, uint32_t v) {
    ByteOrder::LE::put32(bytes_.data(), off, v);
    return *this;
  }
  KernelFlow& be16(size_t off, uint16_t v) {
    ByteOrder::BE::put16(bytes_.data(), off, v);
    return *this;
  }
  KernelFlow& address(size_t off, const char* text) {
    bool v6 = std::string(text).find(':') != std::string::npos;
    inet_pton(v6 ? AF_INET6 : AF_INET, text, bytes_.data() + off);
    return *this;
  }
  KernelFlow& bytesAt(size_t off, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) bytes_[off++] = v;
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Records back to back, as the kernel hands them over.
inline std::vector<uint8_t> batch(const std::vector<KernelFlow>& flows) {
  std::vector<uint8_t> out;
  for (const auto& flow : flows) out.insert(out.end(), flow.bytes().begin(), flow.bytes().end());
  return out;
}

inline const FWFlowRecord_t* asRecords(const std::vector<uint8_t>& bytes) {
  return reinterpret_cast<const FWFlowRecord_t*>(bytes.data());
}

// A UDP socket on the loopback that collects what a collector sends it.
class LoopbackReceiver {
 public:
  explicit LoopbackReceiver(bool v6 = false) : v6_(v6) {
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t size;
    if (v6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&address);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      size = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&address);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof *a;
    }
    // Room for a burst of a few hundred messages, as one send call can make.
    int room = 4 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  }
  ~LoopbackReceiver() { ::close(fd_); }
  LoopbackReceiver(const LoopbackReceiver&) = delete;
  LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

  uint16_t port() const { return port_; }
  const char* address() const { return v6_ ? "::1" : "127.0.0.1"; }

  // Every datagram that arrived; loopback delivery is immediate, so a short
  // wait after the last one is enough.
  std::vector<std::vector<uint8_t>> take() {
    std::vector<std::vector<uint8_t>> out;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 1) <= 0) break;
      std::vector<uint8_t> buffer(65536);
      ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
      if (n < 0) break;
      buffer.resize(static_cast<size_t>(n));
      out.push_back(std::move(buffer));
    }
    return out;
  }

 private:
  bool v6_;
  int fd_ = -1;
  uint16_t port_ = 0;
};

// The host-firewall script's stand-in: logs its arguments one call a line
// and exits with the status it was told.
class StandInScript {
 public:
  StandInScript() {
    char pattern[] = "/tmp/ipfix-script.XXXXXX";
    dir_ = ::mkdtemp(pattern);
    std::ofstream script(path());
    script << "#!/bin/sh\necho \"$*\" >>" << dir_ << "/calls\nexit $(cat " << dir_
           << "/exit 2>/dev/null || echo 0)\n";
    script.close();
    std::filesystem::permissions(path(), std::filesystem::perms::owner_all);
  }
  ~StandInScript() { std::filesystem::remove_all(dir_); }
  StandInScript(const StandInScript&) = delete;
  StandInScript& operator=(const StandInScript&) = delete;

  std::string path() const { return dir_ + "/qrel_ipfix_firewall.sh"; }
  void exitWith(int status) { std::ofstream(dir_ + "/exit") << status << "\n"; }
  // The calls so far, then forgets them.
  std::vector<std::string> takeCalls() {
    std::vector<std::string> calls;
    std::ifstream log(dir_ + "/calls");
    for (std::string line; std::getline(log, line);) calls.push_back(line);
    std::filesystem::remove(dir_ + "/calls");
    return calls;
  }

 private:
  std::string dir_;
};

struct CollectorSpec {
  const char* address;
  int port;
  bool v6 = false;
};

inline tarn::IpfixConfiguration ipfixConfig(bool enable, int domain,
                                            std::vector<CollectorSpec> collectors,
                                            std::optional<int> timeout = std::nullopt) {
  tarn::IpfixConfiguration config;
  config.set_ipfixenable(enable);
  config.set_observationdomainid(domain);
  for (const auto& spec : collectors) {
    tarn::IpfixCollector* c = config.add_collectors();
    c->set_ipaddress(spec.address);
    c->set_port(spec.port);
    c->set_isv6(spec.v6);
  }
  if (timeout) config.set_activeflowtimeout(*timeout);
  return config;
}

}  // namespace QrelFirewall::testing

namespace QrelFirewall::testing {

// The status a library call throws, 0 when it returns.
template <typename Work>
uint32_t statusOf(Work&& work) {
  try {
    work();
    return 0;
  } catch (const CQrelFWException& e) {
    return e.getCode();
  }
}

// A printing callback that collects the text in the std::string it is given.
inline int printInto(void* context, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[512];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  *static_cast<std::string*>(context) += buffer;
  return n;
}

}  // namespace QrelFirewall::testing

namespace QrelFirewall::testing {

// A received IPFIX message, read from the wire independently of the encoder.
struct WireSet {
  uint16_t id;
  uint16_t length;
  size_t offset;
};

struct WireRecord {
  uint16_t templateId;
  uint8_t event;
  uint64_t octets;
  uint64_t packets;
  uint32_t tag;  // element 952
};

struct WireMessage {
  uint16_t version, length;
  uint32_t exportTime, sequence, domain;
  size_t size;
  std::vector<WireSet> sets;
  std::vector<WireRecord> records;
};

inline WireMessage decodeWire(const std::vector<uint8_t>& d) {
  namespace BE = ByteOrder::BE;
  WireMessage m{BE::get16(d.data(), 0),
                BE::get16(d.data(), 2),
                BE::get32(d.data(), 4),
                BE::get32(d.data(), 8),
                BE::get32(d.data(), 12),
                d.size(),
                {},
                {}};
  for (size_t at = 16; at + 4 <= d.size();) {
    WireSet set{BE::get16(d.data(), at), BE::get16(d.data(), at + 2), at};
    if (set.length < 4) break;
    m.sets.push_back(set);
    size_t recordLength = set.id == 256 ? 80 : set.id == 257 ? 104 : 0;
    size_t shift = set.id == 257 ? 24 : 0;  // the wider addresses
    for (size_t r = at + 4; recordLength && r + recordLength <= at + set.length;
         r += recordLength) {
      const uint8_t* p = d.data() + r + shift;
      m.records.push_back({set.id, p[53], BE::get64(p, 37), BE::get64(p, 45), BE::get32(p, 75)});
    }
    at += set.length;
  }
  return m;
}

}  // namespace QrelFirewall::testing
