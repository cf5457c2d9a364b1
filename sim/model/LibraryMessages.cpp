// Request 15 on the firewall device: one library message for a switch port.
//
// Refused before the module looks at it (the device call fails): a message
// shorter than its two headers, or whose magic, major version, category,
// length fields or command count are wrong (EINVAL); a typed port that
// names no vNIC of the host (ENOENT).  Otherwise the command's status word
// is answered: "bad state" while that fault lasts, a `cmdstatus` fault's status, "kernel
// unsupported" for an opcode without a handler, "bad message" for a body smaller than the opcode
// needs, else what the opcode's handler says (0 unless it sets one). The all-ff port of index
// 0xFFFFFF names the host-wide address-set store.
#include <strings.h>

#include <cerrno>
#include <cstring>

#include "FirewallOpcodes.h"
#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

constexpr uint32_t kPortVnic = 1;

bool framingOk(const std::vector<uint8_t>& m) {
  if (m.size() < Msg::kHeaders) return false;
  if (std::memcmp(m.data(), "QREL", 4) != 0) return false;
  if (m[Msg::kMajor] != 1 || m[Msg::kCategory] != 1) return false;
  if (Bytes::get32(m, Msg::kBodyLength) != m.size() - Msg::kHeader) return false;
  if ((Bytes::get32(m, Msg::kCount) & 0xFFFFu) != 1) return false;
  return Bytes::get32(m, Msg::kCmdLength) == m.size() - Msg::kHeaders;
}

// Port ids compare without regard to the hex digits' case.
bool knownVnic(const HostState& state, const std::string& id, uint32_t index) {
  for (const SimVm& vm : state.vms) {
    if (strcasecmp(uuidSpaced(vm.uuid).c_str(), id.c_str()) != 0) continue;
    for (const SimVnic& vnic : vm.vnics) {
      if (vnic.index == index) return true;
    }
  }
  for (const SimFilter& f : state.filters) {
    if (strcasecmp(uuidSpaced(f.vmUuid).c_str(), id.c_str()) == 0 && f.vnicIndex == index)
      return true;
  }
  return false;
}

// The name a command carries at the start of its body or, for a ruleset
// create, after its jump target; empty for other opcodes.
std::string commandName(LibraryCommand& cmd) {
  struct NameField {
    uint32_t opcode;
    size_t offset, width;
  };
  static constexpr NameField kNames[] = {{3, 64, 64}, {6, 0, 64},  {7, 0, 64},
                                         {12, 0, 36}, {13, 0, 36}, {14, 0, 36}};
  for (const NameField& f : kNames) {
    if (f.opcode == cmd.opcode() && cmd.bodySize() >= f.offset + f.width)
      return ByteOrder::LE::getText(cmd.body(), f.offset, f.width);
  }
  return "";
}

// Commands the model ran, under their port, for `qrelsim port-journal`.
void journalCommand(SimHost& host, LibraryCommand& cmd) {
  const std::string port =
      cmd.portType() == 0 ? "none" : cmd.portId() + "." + std::to_string(cmd.portIndex());
  host.journal().libraryCommand(port, cmd.opcode(), commandName(cmd), cmd.status());
}

void answerCommand(SimHost& host, const SimRequest& req, LibraryCommand& cmd) {
  if (req.badState) return cmd.setStatus(Msg::kStatusBadState);
  if (req.commandStatus) return cmd.setStatus(*req.commandStatus);
  const OpcodeEntry* entry = host.libraryOpcodes().find(cmd.opcode());
  if (entry == nullptr) return cmd.setStatus(Msg::kStatusNotSupported);
  if (cmd.bodySize() < entry->minBody) return cmd.setStatus(Msg::kStatusBadMessage);
  cmd.setStatus(0);
  entry->handler(host, cmd);
}

void libraryMessage(SimHost& host, SimRequest& req) {
  std::vector<uint8_t>& message = req.buffer(0);
  if (!framingOk(message)) return req.fail(EINVAL);
  const LibraryCommand asGiven(message, req.block().data());
  const bool typed = asGiven.portType() != 0;
  if (typed && (asGiven.portType() != kPortVnic ||
                (!knownVnic(host.state(), asGiven.portId(), asGiven.portIndex()) &&
                 !isSharedStorePort(asGiven))))
    return req.fail(ENOENT);
  // Handlers see no port at all when the request named none.
  LibraryCommand cmd(message, typed ? req.block().data() : nullptr);
  cmd.countOverride = req.countOverride;
  cmd.namesWithoutNul = req.namesWithoutNul;

  message[Msg::kType] = 1;  // response
  answerCommand(host, req, cmd);
  journalCommand(host, cmd);
}

}  // namespace

void registerLibraryMessageHandlers(SimHost& host) {
  host.registerDevice(Platform::DeviceKind::Qrel, 15, libraryMessage);
}

}  // namespace Sim
