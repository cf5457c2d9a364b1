// Request 15 carrying one firewall command, as the seam delivers it, for
// the tests of the ruleset and address-set opcodes.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "model/SimHost.h"

namespace SimTest {

namespace LE = ByteOrder::LE;

struct Port {
  uint32_t type = 0;  // 0: no port
  uint32_t index = 0;
  std::string id;
  std::string agent;
};

inline const Port kNoPort{};
// The all-ff port of the host-wide shared address sets.
inline const Port kSharedPort{1, 0xFFFFFF, "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff",
                              "ostrel-sfw"};

// One answered command: its status word and body.
struct Answer {
  int error = 0;  // the device call's error number
  uint32_t status = 0;
  std::vector<uint8_t> body;

  uint32_t word(size_t off) const { return LE::get32(body.data(), off); }
  uint64_t wide(size_t off) const { return LE::get64(body.data(), off); }
  std::string name(size_t off, size_t width) const { return LE::getText(body.data(), off, width); }
};

inline Answer send(Sim::SimHost& host, uint16_t opcode, const std::vector<uint8_t>& body,
                   const Port& port) {
  // The 32-byte headers first, in a block of their own size, then the body.
  uint8_t header[32] = {};
  std::memcpy(header, "QREL", 4);
  LE::put32(header, 4, static_cast<uint32_t>(12 + body.size()));
  header[12] = 1;
  header[13] = 1;
  header[15] = 1;
  LE::put16(header, 16, 1);
  LE::put32(header, 20, static_cast<uint32_t>(body.size()));
  LE::put16(header, 24, opcode);
  std::vector<uint8_t> m(header, header + sizeof header);
  m.insert(m.end(), body.begin(), body.end());

  Platform::DeviceCall call;
  call.request = 15;
  call.header.assign(20, 0);
  LE::put32(call.header.data(), 0, 15);
  LE::put32(call.header.data(), 8, 112);
  call.hasBlock = true;
  call.block.assign(112, 0);
  if (port.type != 0) {
    std::memcpy(call.block.data(), port.id.data(), port.id.size());
    std::memcpy(call.block.data() + 64, port.agent.data(), port.agent.size());
    LE::put32(call.block.data(), 96, (port.type << 24) | port.index);
  }
  LE::put32(call.block.data(), 100, static_cast<uint32_t>(m.size()));
  call.block[104] = 0x10;  // the message's address: any but 0
  call.buffers.push_back(std::move(m));
  host.deviceRequest("/dev/qrel", call);

  Answer a;
  a.error = call.result < 0 ? call.error : 0;
  const std::vector<uint8_t>& out = call.buffers[0];
  a.status = LE::get32(out.data(), 28);
  a.body.assign(out.begin() + 32, out.end());
  return a;
}

// A body of `size` zero bytes with names and words set.
class Body {
 public:
  explicit Body(size_t size) : bytes_(size, 0) {}
  Body& name(size_t off, size_t width, const std::string& text) {
    LE::putText(at(off, width), 0, width, text);
    return *this;
  }
  Body& word(size_t off, uint32_t v) {
    LE::put32(at(off, 4), 0, v);
    return *this;
  }
  Body& byte(size_t off, uint8_t v) {
    *at(off, 1) = v;
    return *this;
  }
  Body& bytes(size_t off, const std::vector<uint8_t>& b) {
    if (!b.empty()) std::memcpy(at(off, b.size()), b.data(), b.size());
    return *this;
  }
  operator const std::vector<uint8_t>&() const { return bytes_; }

 private:
  // A field that does not fit is a mistake in the test, not a short body.
  uint8_t* at(size_t off, size_t n) {
    if (off > bytes_.size() || n > bytes_.size() - off) {
      throw std::out_of_range("test body field past the end");
    }
    return bytes_.data() + off;
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace SimTest
