// What the ruleset and address-set opcodes share: the port's firewall, the
// exact body size an opcode needs, and the faults that shape its answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "FirewallState.h"
#include "LibraryOpcodes.h"

namespace Sim {

class SimHost;

inline constexpr uint32_t kStatusInvalidArgument = 3, kStatusPortNotFound = 21;
inline constexpr uint32_t kStatusNoRuleSet = 28, kStatusNoAddrSet = 29, kStatusNoAddress = 30;

// The all-ff id with index 0xFFFFFF: the host-wide shared address sets.
bool isSharedStorePort(const LibraryCommand& cmd);

// The firewall of the filter the command's port selects (VM UUID text, vNIC
// index, agent), the shared store, or null.
SimFirewall* firewallOf(SimHost& host, const LibraryCommand& cmd);

using FirewallHandler = std::function<void(SimHost&, LibraryCommand&, SimFirewall&)>;

// The body an opcode takes: `fixed` bytes, plus `entry` bytes for each of
// the count the body holds at `countAt` (none when entry is 0), a u32 or,
// with countWidth 2, a u16; never less than `least`.
struct BodyShape {
  uint32_t fixed = 0;
  uint32_t entry = 0;
  uint32_t countAt = 0;
  uint32_t countWidth = 4;
  uint32_t least = 0;
};

// Registers a per-port opcode: a body of another size than its shape says
// is a bad message (25), a command without a port's firewall answers 21.
void addFirewallOpcode(SimHost& host, uint32_t opcode, BodyShape shape, FirewallHandler handler);

// The answer's count: n, or what a `count` fault says.
uint32_t answeredCount(const LibraryCommand& cmd, uint32_t n);
// A name answered in a field of `width` bytes (filling it under `nonul`).
void putAnsweredName(const LibraryCommand& cmd, uint8_t* field, size_t width,
                     const std::string& name);
// A name given in the body, up to its NUL within the field.
std::string nameAt(LibraryCommand& cmd, size_t off, size_t width);

// A running id for the answer of a create.
uint32_t nextTransactionId(SimHost& host);

}  // namespace Sim
