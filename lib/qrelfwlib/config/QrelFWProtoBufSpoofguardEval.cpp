// Evaluating a spoofguard entry for one vNIC into kernel commands:
//   disabled                     DeleteSpoofGuard(MAC)
//   2+ IPs, shared sets off      CreateAddrSet "ip-spoofguard-sfw"; CreateSpoofGuard(set, MAC)
//   otherwise                    CreateSpoofGuard(list of the IPs, or 0.0.0.0, MAC)
#include <memory>

#include "config/PBLog.h"
#include "config/QrelFWProtoBufSpoofguard.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdCreateSpoofGuard.h"
#include "kernel/QrelFWCmdDeleteSpoofGuard.h"
#include "kernel/QrelFWCmdList.h"
#include "kernel/QrelFWKernelLists.h"
#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressEther.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressList.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

// The commands take a plain MAC: a MAC given with a mask keeps its address.
std::unique_ptr<CQrelFWAddressEther> etherOf(const FWAddress_t& mac) {
  fw_ether_t octets{};
  std::memcpy(octets.octet, mac.payload(), sizeof octets.octet);
  return std::make_unique<CQrelFWAddressEther>(octets, false);
}

std::unique_ptr<CQrelFWAddressList> inlineList(const PBAddrSet_t& ips) {
  auto list = std::make_unique<CQrelFWAddressList>();
  if (ips.empty()) {
    list->add(new CQrelFWAddressIPv4("0.0.0.0", false));
    return list;
  }
  for (const FWAddress_t& record : ips) {
    std::unique_ptr<CQrelFWAddress> member(CQrelFWAddress::newFromMsgBuf(&record));
    // Ownership moves to the list only when add() accepts the member; a refused one is freed at
    // the end of the iteration.
    if (member && list->add(member.get())) member.release();
  }
  return list;
}

}  // namespace

FWStatus_t CQrelFWProtoBufSpoofguard::eval(FWLibHandle_t lib, PBEvalContext_t* ctx) {
  // Spoofguard is per vNIC: a host-wide evaluation has nothing to apply.
  if (ctx == nullptr) return FW_STATUS_NOT_SUPPORTED;
  // Turns the library's exceptions from the lookup or the command run into a status.
  // buildCommands() already does this for its own, so that commands added before the failure can
  // still be run.
  try {
    return evaluate(lib, ctx->port);
  } catch (const CQrelFWException& e) {
    Log(LOG_WARNING, "[WARN] eval error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
}

FWStatus_t CQrelFWProtoBufSpoofguard::posteval(FWLibHandle_t, PBEvalContext_t*) {
  return FW_STATUS_NOT_SUPPORTED;
}

FWStatus_t CQrelFWProtoBufSpoofguard::evaluate(FWLibHandle_t lib, const pyx_port_t& port) {
  FWStatus_t status;
  const Entry* entry = entryOf(port, &status);
  if (entry == nullptr) return status;
  PB_DEBUG(0, "Creating spoofguard cmd for vnic %s\n",
           [&] {
             FWVnicId_t id{};
             string2uuid(id.uuid, port.id().c_str());
             id.index = static_cast<int32_t>(port.index());
             return PBVnicText(id);
           }()
               .c_str());

  CQrelFWCmdList commands;
  const FWStatus_t buildStatus = buildCommands(lib, port, *entry, commands);
  // Nothing to run and nothing supported, as with 257 IPs while shared sets are on: the status
  // goes straight back without touching the kernel lists.
  if (buildStatus == FW_STATUS_NOT_SUPPORTED && commands.size() == 0) return buildStatus;
  // What was built before a failure still runs; the failure is not lost.
  const FWStatus_t runStatus = commands.eval(lib, &port, 0);
  // A failed run takes precedence; the build status shows through only when the run succeeded.
  return runStatus != FW_STATUS_OK ? runStatus : buildStatus;
}

// Fills the list for one entry and reports how far it got. On failure the list may already hold
// the address-set command, which evaluate() still runs.
FWStatus_t CQrelFWProtoBufSpoofguard::buildCommands(FWLibHandle_t lib, const pyx_port_t& port,
                                                    const Entry& entry,
                                                    CQrelFWCmdList& commands) const {
  const bool shared = ReadSharedAddrSets(lib, &port);
  PB_DEBUG(0, "vnic has %s shared addrset\n", shared ? "enabled" : "disabled");
  try {
    if (!entry.enabled) {
      commands.add(new CQrelFWCmdDeleteSpoofGuard(&port, etherOf(entry.mac).release()));
      PB_DEBUG(0, "added cmd to delete spoofguard\n");
      return FW_STATUS_OK;
    }
    std::unique_ptr<CQrelFWAddress> addresses;
    // With shared sets off, two IPs go into a named set, while one or none go inline. With shared
    // sets on, any number goes inline, up to the limit below.
    if (entry.ips.size() > 1 && !shared) {
      std::unique_ptr<CQrelFWCmdCreateAddrSet> createSet =
          NewCreateAddrSetCmd(kSharedSetName, false, entry.ips);
      if (!createSet) return FW_STATUS_NOT_SUPPORTED;
      // Added ahead of the spoofguard command, which refers to this set by name only.
      commands.add(createSet.release());
      PB_DEBUG(0, "added cmd to create spoofguard addrset\n");
      addresses = std::make_unique<CQrelFWAddrSetID>(kSharedSetName, false);
    } else {
      // Can only trigger with shared sets on, since otherwise more than one IP took the branch
      // above. 256 addresses pass, 257 are refused before any command is added.
      if (entry.ips.size() > kMaxInlineAddresses) {
        Log(LOG_WARNING, "[WARN] too many spoofguard addresses: %u\n",
            static_cast<unsigned>(entry.ips.size()));
        return FW_STATUS_NOT_SUPPORTED;
      }
      addresses = inlineList(entry.ips);
    }
    std::unique_ptr<CQrelFWAddressEther> mac = etherOf(entry.mac);
    // The command takes over both objects, but the smart pointers let go only after its
    // constructor returns, so a throw there frees them instead of leaking.
    auto* create = new CQrelFWCmdCreateSpoofGuard(&port, addresses.get(), mac.get());
    addresses.release();
    mac.release();
    commands.add(create);
    PB_DEBUG(0, "added cmd to create spoofguard\n");
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    Log(LOG_WARNING, "[WARN] eval spoofguard error %d: %s\n", static_cast<int>(e.getCode()),
        e.what());
    return e.getCode();
  }
}

}  // namespace QrelFirewall
