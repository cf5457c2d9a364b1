// The library messages of request 15: one handler per opcode.
//
// Request 15 carries a switch port and one framed library message (20-byte
// message header, 12-byte command header, body).  LibraryMessages.cpp checks
// the framing and the port, then runs the handler registered for the
// command's opcode, which reads the request from the body and writes its
// answer over it, never resizing it.  A family of opcodes registers itself
// from its own file, one call per opcode:
//
//   host.libraryOpcodes().add(2, 8, getRuleSetList);
//
// (the ruleset and address-set opcodes go through addFirewallOpcode, in
// FirewallOpcodes.h, which adds the exact body size and the port's filter).
//
// The body must hold at least `minBody` bytes or the command is answered
// "bad message" without running the handler.  `bodySize` tells the socket
// peer how large the whole body of a request is (its reply's size), from
// the request bytes it has read; by default it is `minBody`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

class SimHost;

// One command of a library message as an opcode handler sees it.
class LibraryCommand {
 public:
  LibraryCommand(std::vector<uint8_t>& message, const uint8_t* port)
      : message_(message), port_(port) {}

  uint32_t opcode() const;
  uint8_t* body();
  uint32_t bodySize() const;
  void setStatus(uint32_t status);
  uint32_t status() const;

  // The port the request named; type 0 when none was given.
  uint32_t portType() const;
  uint32_t portIndex() const;
  std::string portId() const;
  std::string portAgent() const;

  // Faults taken for the request that carries the command: the counts it
  // answers say this, and names fill their fields without a NUL.
  std::optional<int64_t> countOverride;
  bool namesWithoutNul = false;

 private:
  std::vector<uint8_t>& message_;
  const uint8_t* port_;  // 100 bytes, or null
};

using OpcodeHandler = std::function<void(SimHost&, LibraryCommand&)>;
using BodySizeOf = std::function<uint32_t(const uint8_t* request, uint32_t requestSize)>;

struct OpcodeEntry {
  uint32_t minBody = 0;
  OpcodeHandler handler;
  BodySizeOf bodySize;
};

class OpcodeTable {
 public:
  void add(uint32_t opcode, uint32_t minBody, OpcodeHandler handler, BodySizeOf bodySize = {});
  const OpcodeEntry* find(uint32_t opcode) const;
  // The opcodes that have a handler, ascending.
  std::vector<uint32_t> opcodes() const;

 private:
  std::map<uint32_t, OpcodeEntry> entries_;
};

// Offsets the model reads, kept apart from the library's own.
namespace Msg {
inline constexpr size_t kHeader = 20, kCmdHeader = 12, kHeaders = 32;
inline constexpr size_t kBodyLength = 4, kMajor = 12, kType = 14, kCategory = 15, kCount = 16;
inline constexpr size_t kCmdLength = 20, kCmdOpcode = 24, kCmdStatus = 28;
inline constexpr uint32_t kStatusNotSupported = 22, kStatusBadMessage = 25, kStatusBadState = 26;
}  // namespace Msg

}  // namespace Sim
