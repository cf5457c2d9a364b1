/*
 * Connects library commands to the firewall they address. A handler registered through
 * addFirewallOpcode runs only after the body has exactly the size its shape demands and firewallOf
 * has found a filter's firewall or the shared store. The same size rule tells the socket peer how
 * much to read, so both sides agree on where a body ends. The remaining helpers read names and
 * shape answers for the handlers.
 */
#include "FirewallOpcodes.h"

#include <strings.h>

#include "SimBytes.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

constexpr uint32_t kSharedStoreIndex = 0xFFFFFF;
const char* const kSharedStoreId = "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff";

// With fixed 8, entry 40 and a count of 3 the result is 8 + 120 = 128. A body too short to hold
// the count is measured by the fixed part alone. The product is taken in 64 bits so that a huge
// count cannot wrap to a small size.
uint64_t requiredSize(const BodyShape& shape, const uint8_t* body, uint32_t size) {
  uint64_t whole = shape.fixed;
  if (shape.entry != 0 && size >= shape.countAt + shape.countWidth) {
    const uint32_t count = shape.countWidth == 2 ? ByteOrder::LE::get16(body, shape.countAt)
                                                 : ByteOrder::LE::get32(body, shape.countAt);
    whole += uint64_t{shape.entry} * count;
  }
  return whole < shape.least ? shape.least : whole;
}

}  // namespace

bool isSharedStorePort(const LibraryCommand& cmd) {
  return cmd.portType() != 0 && cmd.portIndex() == kSharedStoreIndex &&
         strcasecmp(cmd.portId().c_str(), kSharedStoreId) == 0;
}

SimFirewall* firewallOf(SimHost& host, const LibraryCommand& cmd) {
  if (cmd.portType() == 0) return nullptr;
  if (isSharedStorePort(cmd)) return &host.state().sharedStore;
  const std::string agent = cmd.portAgent();
  for (SimFilter& f : host.state().filters) {
    if (!f.active || f.vnicIndex != cmd.portIndex()) continue;
    if (strcasecmp(uuidSpaced(f.vmUuid).c_str(), cmd.portId().c_str()) != 0) continue;
    // A command without an agent takes the first active filter with this VM and vNIC; otherwise a
    // differing agent lets the search go on.
    if (agent.empty() || strcasecmp(f.agent.c_str(), agent.c_str()) == 0) return &f.firewall;
  }
  return nullptr;
}

void addFirewallOpcode(SimHost& host, uint32_t opcode, BodyShape shape, FirewallHandler handler) {
  auto run = [shape, handler](SimHost& h, LibraryCommand& cmd) {
    if (requiredSize(shape, cmd.body(), cmd.bodySize()) != cmd.bodySize())
      return cmd.setStatus(Msg::kStatusBadMessage);
    SimFirewall* fw = firewallOf(h, cmd);
    if (fw == nullptr) return cmd.setStatus(kStatusPortNotFound);
    handler(h, cmd, *fw);
  };
  // The socket peer's whole body; one it cannot take when too large.
  auto bodySize = [shape](const uint8_t* request, uint32_t size) {
    const uint64_t whole = requiredSize(shape, request, size);
    // Capped because a plain cast would turn 2^32 into 0.
    return whole > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(whole);
  };
  host.libraryOpcodes().add(opcode, shape.fixed, run, bodySize);
}

uint32_t answeredCount(const LibraryCommand& cmd, uint32_t n) {
  return cmd.countOverride ? static_cast<uint32_t>(*cmd.countOverride) : n;
}

void putAnsweredName(const LibraryCommand& cmd, uint8_t* field, size_t width,
                     const std::string& name) {
  Bytes::putText(field, width, name, cmd.namesWithoutNul);
}

std::string nameAt(LibraryCommand& cmd, size_t off, size_t width) {
  return ByteOrder::LE::getText(cmd.body(), off, width);
}

uint32_t nextTransactionId(SimHost& host) {
  return ++host.state().transactionId;
}

}  // namespace Sim
