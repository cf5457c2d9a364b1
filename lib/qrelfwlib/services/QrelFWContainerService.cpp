// The container service's tables: applying and loading container sets, and
// the cache of the containers' kernel commands.
#include "services/QrelFWContainerService.h"

#include <fstream>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "config/PBLog.h"
#include "config/PBNameTables.h"
#include "config/QrelFWProtoBuf.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "locks/ScopedLock.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilUuid.h"

using namespace QrelFirewall;

CQrelFWContainerService* CQrelFWContainerService::INSTANCE = nullptr;
Locks::Mutex CQrelFWContainerService::instanceLock;
Locks::Mutex CQrelFWContainerService::containerLock;

namespace {

constexpr size_t kMaxContainerName = 35;

void warnException(const CQrelFWException& e) {
  Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
}

}  // namespace

CQrelFWContainerService* CQrelFWContainerService::getInstance() {
  Locks::ScopedLock lock(instanceLock);
  if (INSTANCE == nullptr) {
    INSTANCE = new (std::nothrow) CQrelFWContainerService();
    if (INSTANCE == nullptr) throw COutOfMemoryException(sizeof(CQrelFWContainerService));
  }
  return INSTANCE;
}

std::string CQrelFWContainerService::name() const {
  Locks::ScopedLock lock(mSettingsLock);
  return m_name;
}

FWStatus_t CQrelFWContainerService::setConfigPath(const char* path) {
  if (path == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  Locks::ScopedLock lock(mSettingsLock);
  m_configPath = path;
  return FW_STATUS_OK;
}

FWStatus_t CQrelFWContainerService::applyPrepared(tarn::ContainerSet& set, NameSet** changed,
                                                  bool autoSave, const char* failure) {
  auto names = std::make_unique<NameSet>();
  FWStatus_t status;
  {
    Locks::ScopedLock lock(containerLock);
    status = prepareContainerSet(set, *names, !autoSave);
  }
  if (status != FW_STATUS_OK) {
    Log(LOG_WARNING, "%s", failure);
    return status;
  }
  *changed = names.release();
  std::string path;
  {
    Locks::ScopedLock lock(mSettingsLock);
    m_name = set.id();
    path = m_configPath;
  }
  PB_DEBUG(0, "container list is updated\n");
  if (!autoSave) return FW_STATUS_OK;
  if (path.empty()) {
    Log(LOG_WARNING,
        "[WARN] Could not auto-save container set because config path is not defined\n");
    return FW_STATUS_OK;
  }
  // A failed save leaves the set applied (the writer said why), and the names
  // handed out so that the change still reaches the filters; the caller learns
  // that the next start would load the set before it.
  return save(path.c_str());
}

FWStatus_t CQrelFWContainerService::applyContainerSet(const tarn::ContainerSet& set,
                                                      NameSet** changed) {
  tarn::ContainerSet copy(set);
  return applyPrepared(copy, changed, true, "[WARN] failed to prepare container set data\n");
}

FWStatus_t CQrelFWContainerService::applyContainerSetData(const void* data, uint32_t length,
                                                          NameSet** changed) {
  tarn::ContainerSet set;
  if (!set.ParseFromArray(data, static_cast<int>(length))) {
    Log(LOG_WARNING, "[WARN] failed to parse container set data: [%u]\n", length);
    return FW_STATUS_PARSING_ERROR;
  }
  const std::string failure =
      "[WARN] failed to prepare container set data: [" + std::to_string(length) + "]\n";
  return applyPrepared(set, changed, true, failure.c_str());
}

FWStatus_t CQrelFWContainerService::loadContainerSetFile(const char* path, NameSet** changed) {
  tarn::ContainerSet set;
  if (FWStatus_t status = readContainerSetFile(path, set)) return status;
  const std::string failure =
      std::string("[WARN] failed to prepare container set file: ") + path + "\n";
  return applyPrepared(set, changed, false, failure.c_str());
}

// Every entry is checked, and every new address set built, before any table
// changes: a refused set changes nothing, so no two filters can end up
// enforcing different contents for one container.
FWStatus_t CQrelFWContainerService::prepareContainerSet(tarn::ContainerSet& set, NameSet& changed,
                                                        bool savedFile) {
  if (set.action() != tarn::REPLACE && set.action() != tarn::UPDATE) {
    Log(LOG_WARNING, "[WARN] invalid containerset action: %d\n", static_cast<int>(set.action()));
    return FW_STATUS_PARSING_ERROR;
  }
  std::vector<Staged> staged;
  // Whether a name of a kind exists once the entries before are applied.
  std::map<std::pair<int, std::string>, bool> present;
  auto exists = [&](int type, const std::string& id) {
    auto known = present.find({type, id});
    if (known != present.end()) return known->second;
    if (type == tarn::VNICSET) return m_tags.count(id) != 0;
    return (type == tarn::MACSET ? m_mac_containers : m_ip_containers).count(id) != 0;
  };
  try {
    for (tarn::Container& c : *set.mutable_container()) {
      if (c.id().size() > kMaxContainerName) {
        char shortId[36];
        if (!containerid2addrsetid(c.id(), shortId)) throw CIDTooLongException(c.id().c_str());
        c.set_id(shortId);
      }
      const int type = c.type();
      const bool known = type == tarn::IPSET || type == tarn::MACSET || type == tarn::VNICSET;
      if (c.action() != tarn::DELETE && c.action() != tarn::REPLACE) {
        Log(LOG_WARNING, "[WARN] invalid container action %d\n", static_cast<int>(c.action()));
        // A message is refused: skipped, the rest of the set would be applied
        // without it.  A stored file is what a start has: it loads all it can.
        if (!savedFile) return FW_STATUS_PARSING_ERROR;
        continue;
      }
      if (c.action() == tarn::DELETE) {
        if (!known) {
          Log(LOG_WARNING, "[WARN] cannot delete container with type %d\n", type);
          return FW_STATUS_PARSING_ERROR;
        }
        if (!exists(type, c.id())) {
          if (type == tarn::VNICSET)
            Log(LOG_WARNING, "[WARN] attempt to delete a non-existent tag %s\n", c.id().c_str());
          else
            Log(LOG_WARNING, "[WARN] attempt to delete a non-existent %s container %s\n",
                type == tarn::MACSET ? "mac" : "ip", c.id().c_str());
          return FW_STATUS_PARSING_ERROR;
        }
        present[{type, c.id()}] = false;
        staged.push_back(Staged{type, true, c.id(), nullptr, nullptr});
      } else if (c.action() == tarn::REPLACE) {
        if (!known) {
          Log(LOG_WARNING, "[WARN] cannot update container with type %d\n", type);
          return FW_STATUS_PARSING_ERROR;
        }
        // An IP and a MAC container of one id would be one kernel set of two
        // kinds.  A tag only selects vNICs, in a table of its own, and may
        // share its id with either.
        int held = -1;
        if (type != tarn::VNICSET) {
          const int other = type == tarn::IPSET ? tarn::MACSET : tarn::IPSET;
          if (exists(other, c.id())) held = other;
        }
        if (held >= 0 && !savedFile) CQrelFWProtoBuf::RefuseContainerTypeClash(c.id(), held, type);
        if (held >= 0) {
          // An earlier build saved both: the first stays, so that the rest of
          // the file is not lost; rules naming the other kind are refused.
          Log(LOG_WARNING,
              "[WARN] container %s is defined twice with other types: %s and %s; keeping the "
              "%s container\n",
              c.id().c_str(), PBContainerTypeName(held), PBContainerTypeName(type),
              PBContainerTypeName(held));
          continue;
        }
        Staged entry{type, false, c.id(), nullptr, nullptr};
        if (type == tarn::IPSET) CQrelFWProtoBuf::PrepareContainer(c);
        if (!buildContainer(c, entry)) return FW_STATUS_PARSING_ERROR;
        present[{type, c.id()}] = true;
        staged.push_back(std::move(entry));
      }
    }
  } catch (const CQrelFWException& e) {
    // A status, not a throw: the caller logs its own failure line for a refused set.
    warnException(e);
    return e.getCode();
  }
  // A deleted name is a changed one too: the filters whose rules name it
  // must lose its addresses as they would lose those of an emptied one.
  for (Staged& entry : staged) {
    changed.insert(entry.id);
    if (entry.remove) {
      if (entry.type == tarn::VNICSET)
        deleteTag(entry.id);
      else if (entry.type == tarn::MACSET)
        deleteContainer(m_mac_containers, entry.id, "mac");
      else
        deleteContainer(m_ip_containers, entry.id, "ip");
      continue;
    }
    if (entry.type == tarn::VNICSET)
      m_tags[entry.id] = std::move(entry.vnics);
    else
      installAddrContainer(entry.id, std::move(entry.addrs), entry.type == tarn::MACSET);
  }
  Log(LOG_INFO, "[INFO] IP containers %u, MAC containers %u, Tags %u, Cmd %u\n",
      static_cast<unsigned>(m_ip_containers.size()), static_cast<unsigned>(m_mac_containers.size()),
      static_cast<unsigned>(m_tags.size()), static_cast<unsigned>(m_cmds.size()));
  return FW_STATUS_OK;
}

bool CQrelFWContainerService::buildContainer(const tarn::Container& c, Staged& entry) {
  try {
    if (entry.type == tarn::VNICSET)
      entry.vnics = CQrelFWProtoBuf::VnicContainer2Set(c);
    else if (entry.type == tarn::MACSET)
      entry.addrs = CQrelFWProtoBuf::MACContainer2Set(c);
    else
      entry.addrs = CQrelFWProtoBuf::IPContainer2Set(c);
    return true;
  } catch (const CQrelFWException& e) {
    // A container that does not build refuses the set as a parsing error.
    warnException(e);
    return false;
  }
}

void CQrelFWContainerService::installAddrContainer(const std::string& id,
                                                   std::unique_ptr<AddrSet> addrs, bool mac) {
  AddrTable& table = mac ? m_mac_containers : m_ip_containers;
  auto found = table.find(id);
  if (found == table.end()) {
    table.emplace(id, std::move(addrs));
    return;
  }
  found->second = std::move(addrs);
  // The kernel sees the new addresses at the container's next deploy.
  if (findContainerCmd(id) != nullptr) {
    auto cmd = CQrelFWProtoBuf::NewCreateAddrSetCmd(id, mac, *found->second);
    if (cmd)
      setContainerCmd(id, std::move(cmd));
    else
      deleteContainerCmd(id);
  }
}

// The set was checked before: the container is there.
void CQrelFWContainerService::deleteContainer(AddrTable& table, const std::string& name,
                                              const char* kind) {
  table.erase(name);
  PB_DEBUG(0, "deleted %s container %s\n", kind, name.c_str());
  // A later container of the same name must not be sent with these addresses.
  if (m_cmds.count(name) != 0) deleteContainerCmd(name);
}

void CQrelFWContainerService::deleteTag(const std::string& name) {
  m_tags.erase(name);
  PB_DEBUG(0, "deleted tag %s\n", name.c_str());
}

CQrelFWCmdCreateAddrSet* CQrelFWContainerService::findContainerCmd(const std::string& name) {
  auto found = m_cmds.find(name);
  return found == m_cmds.end() ? nullptr : found->second.get();
}

bool CQrelFWContainerService::setContainerCmd(const std::string& name,
                                              std::unique_ptr<CQrelFWCmdCreateAddrSet> cmd) {
  auto found = m_cmds.find(name);
  if (found != m_cmds.end()) {
    PB_DEBUG(0, "replaced cmd of container %s\n", name.c_str());
    found->second = std::move(cmd);
    return true;
  }
  PB_DEBUG(0, "added cmd for container %s\n", name.c_str());
  m_cmds.emplace(name, std::move(cmd));
  return false;
}

bool CQrelFWContainerService::deleteContainerCmd(const std::string& name) {
  if (m_cmds.erase(name) == 0) {
    PB_DEBUG(0, "cannot find cmd for container %s to delete\n", name.c_str());
    return false;
  }
  PB_DEBUG(0, "deleted cmd of container %s\n", name.c_str());
  return true;
}

void CQrelFWContainerService::clear() {
  m_ip_containers.clear();
  m_mac_containers.clear();
  m_tags.clear();
}

void CQrelFWContainerService::resetForTest() {
  {
    Locks::ScopedLock lock(containerLock);
    clear();
    m_cmds.clear();
  }
  Locks::ScopedLock lock(mSettingsLock);
  m_name.clear();
  m_configPath.clear();
}
