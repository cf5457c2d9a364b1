// The container service's kernel side: a port's address sets for containers
// and composites, their names and their destruction.
#include <cstring>
#include <memory>

#include "config/PBLog.h"
#include "config/QrelFWProtoBuf.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdDestroyAddrSet.h"
#include "kernel/QrelFWKernelCall.h"
#include "kernel/QrelFWKernelLists.h"
#include "locks/ScopedLock.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWAddressList.h"
#include "services/QrelFWContainerService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

using namespace QrelFirewall;

namespace {

// Sends the address sets of containers and composites to the kernel for one port, and destroys
// them there. A plain container is built from its table once, cached in m_cmds after its first
// successful send, and resent from there for further ports; a composite is built anew on each
// deploy. Both deploys hold containerLock from the lookup to the end of the kernel call, so no
// update can replace a command while it is being sent. The destroy calls use neither the tables
// nor the cache, and cleanupUnusedContainers changes only the service's side and its saved file.
constexpr size_t kMaxContainerName = 35;

// The id starts zeroed, so the bytes after a shorter name are zero and equal names give equal ids.
// The copy is bounded by the field because destroyKernelAddrSet passes names without the length
// check that the deploys make.
FWAddrSetID_t addrSetId(const std::string& name) {
  FWAddrSetID_t id{};
  std::memcpy(id.id, name.data(), std::min(name.size(), sizeof id.id));
  return id;
}

// A refused replace is logged with the set's name; the caller answers it.
FWStatus_t warnIfNotReplaced(FWStatus_t status, const std::string& name) {
  if (status != FW_STATUS_OK)
    Log(LOG_WARNING, "[WARN] failed to replace kernel addrset %s: %d\n", name.c_str(),
        static_cast<int>(status));
  return status;
}

// Adds an address object per record; false when a record gives none.
bool addRecords(CQrelFWAddressList& list, const PBAddrSet_t& records, const char* member) {
  for (const FWAddress_t& record : records) {
    std::unique_ptr<CQrelFWAddress> address(CQrelFWAddress::newFromMsgBuf(&record));
    if (!address) return false;
    // Tested first so that the text is not built for every record when nothing would log it.
    if (LogLevel(FW_LOG_PROTOBUF) > 0) {
      const std::string text = address->toString();
      if (member)
        PB_DEBUG(0, "add address of container %s: %s\n", member, text.c_str());
      else
        PB_DEBUG(0, "added local address: %s\n", text.c_str());
    }
    // The list owns the object only if add answers true, and release() then prevents a second
    // delete. Otherwise the unique_ptr frees it and the loop goes on without it.
    if (list.add(address.get())) address.release();
  }
  return true;
}

std::unique_ptr<CQrelFWCmdCreateAddrSet> newAddrSetCmd(const std::string& name, bool mac,
                                                       std::unique_ptr<CQrelFWAddressList> list) {
  // Built without a port: evalCmd sets one before each send, which lets one cached command serve
  // many ports.
  auto cmd = std::make_unique<CQrelFWCmdCreateAddrSet>(
      nullptr, addrSetId(name), mac ? FW_ADDRSET_TYPE_MAC : FW_ADDRSET_TYPE_IP, list.get());
  // Released only after the command exists, so that the list is still freed if the allocation of
  // the command throws.
  list.release();
  return cmd;
}

// A name of 35 characters passes, one of 36 is refused. Nothing is shortened here as
// prepareContainerSet does, so callers must pass the name under which the container is stored.
bool nameTooLong(const std::string& name) {
  if (name.size() <= kMaxContainerName) return false;
  Log(LOG_WARNING, "[WARN] container id is too long: %s\n", name.c_str());
  return true;
}

// The refusal of a name no container of its kind holds, as a status.
FWStatus_t undefined(const std::string& name) {
  try {
    // No return follows the handler, so this function depends on the call always throwing a
    // CQrelFWException.
    CQrelFWProtoBuf::RefuseUndefinedContainer(name);
  } catch (const CQrelFWException& e) {
    Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
}

}  // namespace

// Turns whatever is thrown during the send into a status, so the deploys can decide about caching
// from the status alone.
FWStatus_t CQrelFWContainerService::evalCmd(FWLibHandle_t lib, const pyx_port_t* port,
                                            CQrelFWCmd& cmd) {
  try {
    // Must come before eval on every send, as a cached command still carries the port of its last
    // one.
    cmd.setPort(port, true);
    void* reply = nullptr;
    uint32_t size = 0;
    FWStatus_t status = cmd.eval(lib, &reply, &size, 0);
    if (status != FW_STATUS_OK) return status;
    // The content of the reply is not used, but it still has to be handed back.
    cmd.releaseReply(lib, reply);
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  } catch (...) {
    return FW_STATUS_UNKNOWN_ERROR;
  }
}

// Checks the IP names before the MAC names. The answer holds only while the lock is held: a
// container may be deleted right after, which is why the deploys look the names up again.
void CQrelFWContainerService::requireContainers(const NameSet& ip, const NameSet& mac) const {
  Locks::ScopedLock lock(containerLock);
  for (bool isMac : {false, true}) {
    const AddrTable& table = isMac ? m_mac_containers : m_ip_containers;
    for (const std::string& name : isMac ? mac : ip) {
      if (table.count(name) == 0) CQrelFWProtoBuf::RefuseUndefinedContainer(name);
    }
  }
}

FWStatus_t CQrelFWContainerService::deployContainer(FWLibHandle_t lib, const pyx_port_t* port,
                                                    const std::string& name, bool mac,
                                                    WhenMissing missing) {
  Locks::ScopedLock lock(containerLock);
  if (nameTooLong(name)) return FW_STATUS_INVALID_ARGUMENT;
  const AddrTable& table = mac ? m_mac_containers : m_ip_containers;
  auto found = table.find(name);
  if (found != table.end()) return deployContainerCmd(lib, port, name, *found->second, mac);
  if (missing == WhenMissing::Refuse) return undefined(name);
  // Deleted: the port's set of that name empties, and nothing is cached, so
  // that a later container of the name is built from its own addresses.
  auto cmd = newAddrSetCmd(name, mac, std::make_unique<CQrelFWAddressList>());
  const FWStatus_t status = warnIfNotReplaced(evalCmd(lib, port, *cmd), name);
  if (status != FW_STATUS_OK) return status;
  PB_DEBUG(0, "replaced kernel addrset %s with 0 addresses\n", name.c_str());
  return FW_STATUS_OK;
}

FWStatus_t CQrelFWContainerService::deployContainerCmd(FWLibHandle_t lib, const pyx_port_t* port,
                                                       const std::string& name,
                                                       const AddrSet& addrs, bool mac) {
  // The cache is keyed by name alone, which works because prepareContainerSet lets no id be both
  // an IP and a MAC container. A hit ignores `addrs`, so whoever changes a table must also renew
  // or drop the command, as installAddrContainer and deleteContainer do. A failed resend leaves
  // the command cached.
  if (CQrelFWCmdCreateAddrSet* cached = findContainerCmd(name)) return evalCmd(lib, port, *cached);
  auto list = std::make_unique<CQrelFWAddressList>();
  if (!addRecords(*list, addrs, nullptr)) return FW_STATUS_OUT_OF_MEMORY;
  if (!addrs.empty())
    PB_DEBUG(0, "created container cmd for %s with %d addresses\n", name.c_str(),
             static_cast<int>(addrs.size()));
  auto cmd = newAddrSetCmd(name, mac, std::move(list));
  // Nothing is cached for a failed first send, so the next deploy builds
  // and sends again; the caller learns of the failure.
  const FWStatus_t status = warnIfNotReplaced(evalCmd(lib, port, *cmd), name);
  if (status != FW_STATUS_OK) return status;
  setContainerCmd(name, std::move(cmd));
  PB_DEBUG(0, "replaced kernel addrset %s with %d addresses\n", name.c_str(),
           static_cast<int>(addrs.size()));
  return FW_STATUS_OK;
}

// Nothing is cached, so no command goes stale when a member changes; the kernel sees that change
// only when the composite is deployed again.
FWStatus_t CQrelFWContainerService::deployCompositeContainer(
    FWLibHandle_t lib, const pyx_port_t* port, const std::string& name, const AddrSet& local,
    const NameSet& members, bool mac, WhenMissing missing) {
  Locks::ScopedLock lock(containerLock);
  if (nameTooLong(name)) return FW_STATUS_INVALID_ARGUMENT;
  bool refused = false;
  auto cmd = newCompositeCmd(name, local, members, mac, missing, refused);
  if (!cmd) return refused ? FW_STATUS_PARSING_ERROR : FW_STATUS_OUT_OF_MEMORY;
  const FWStatus_t status = warnIfNotReplaced(evalCmd(lib, port, *cmd), name);
  if (status != FW_STATUS_OK) return status;
  PB_DEBUG(0, "replaced kernel addrset %s\n", name.c_str());
  return FW_STATUS_OK;
}

// The caller holds containerLock. With two local records, a member of three and a deleted member,
// SendEmpty offers five records to the list, while Refuse gives null and sets `refused`.
std::unique_ptr<CQrelFWCmdCreateAddrSet> CQrelFWContainerService::newCompositeCmd(
    const std::string& name, const AddrSet& local, const NameSet& members, bool mac,
    WhenMissing missing, bool& refused) const {
  auto list = std::make_unique<CQrelFWAddressList>();
  if (!addRecords(*list, local, nullptr)) return nullptr;
  const AddrTable& table = mac ? m_mac_containers : m_ip_containers;
  for (const std::string& member : members) {
    auto found = table.find(member);
    if (found == table.end()) {
      Log(LOG_WARNING,
          mac ? "[WARN] missing member mac container %s\n"
              : "[WARN] missing member ip container %s\n",
          member.c_str());
      // A member an update deleted adds nothing; otherwise the composite
      // would name fewer addresses than its rule does.
      if (missing == WhenMissing::SendEmpty) continue;
      refused = true;
      // Called for its log line; the status is dropped, and deployCompositeContainer answers its
      // own.
      undefined(member);
      return nullptr;
    }
    if (!addRecords(*list, *found->second, member.c_str())) return nullptr;
  }
  return newAddrSetCmd(name, mac, std::move(list));
}

FWStatus_t CQrelFWContainerService::getKernelContainers(FWLibHandle_t lib, const pyx_port_t* port,
                                                        NameSet& out) {
  // Read into a local set first, so a failed read leaves `out` as it was. On success the names are
  // added to those already there, so a caller can collect over several ports.
  NameSet names;
  FWStatus_t status = ReadKernelContainers(lib, port, names);
  if (status == FW_STATUS_OK) {
    PB_DEBUG(0, "got %d containers from kernel\n", static_cast<int>(names.size()));
    out.insert(names.begin(), names.end());
  }
  return status;
}

// The container and its cached command stay, so a later deployContainer can send the set again.
FWStatus_t CQrelFWContainerService::destroyKernelAddrSet(FWLibHandle_t lib, const pyx_port_t* port,
                                                         const std::string& name) {
  return RunKernelCall(
      "FW_DestroyAddrSet", lib, [&] { return new CQrelFWCmdDestroyAddrSet(port, addrSetId(name)); },
      NoCopyOut);
}

// Tries every name even after a failure and answers the first failure: results of OK, 5 and 7 give
// 5. An empty set of names gives OK.
FWStatus_t CQrelFWContainerService::destroyKernelAddrSets(FWLibHandle_t lib, const pyx_port_t* port,
                                                          const NameSet& names) {
  FWStatus_t first = FW_STATUS_OK;
  for (const std::string& name : names) {
    FWStatus_t status = destroyKernelAddrSet(lib, port, name);
    if (first == FW_STATUS_OK) first = status;
  }
  return first;
}

// Each kind is checked against its own names, so an IP container is not kept because a MAC name
// matches. Tags and the sets already in the kernel are left alone.
FWStatus_t CQrelFWContainerService::cleanupUnusedContainers(const NameSet& ipInUse,
                                                            const NameSet& macInUse) {
  bool removed = false;
  {
    Locks::ScopedLock lock(containerLock);
    for (bool mac : {false, true}) {
      AddrTable& table = mac ? m_mac_containers : m_ip_containers;
      const NameSet& inUse = mac ? macInUse : ipInUse;
      const char* kind = mac ? "mac" : "ip";
      for (auto it = table.begin(); it != table.end();) {
        if (inUse.count(it->first) != 0) {
          ++it;
          continue;
        }
        PB_DEBUG(0, "Cleaned up unused %s container %s\n", kind, it->first.c_str());
        // Has to come before the table's erase, which destroys the key that it->first refers to.
        if (m_cmds.erase(it->first) != 0) PB_DEBUG(0, "Cleaned up unused %s container cmd\n", kind);
        // erase gives the next entry; advancing the erased iterator instead would be undefined.
        it = table.erase(it);
        removed = true;
      }
    }
  }
  // The saved file follows, so that a restart does not bring them back.  The
  // save takes containerLock itself; a failed one leaves the old file and the
  // containers dropped all the same: the caller learns that the next start
  // would bring them back.
  std::string path;
  {
    Locks::ScopedLock lock(mSettingsLock);
    path = m_configPath;
  }
  // Without a removal the file is not rewritten. Without a path the removal lasts only in memory,
  // and the answer is still OK.
  if (removed && !path.empty()) return save(path.c_str());
  return FW_STATUS_OK;
}
