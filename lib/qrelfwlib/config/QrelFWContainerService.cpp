// The container service's tables: applying and loading container sets, and
// the cache of the containers' kernel commands.
#include "config/QrelFWContainerService.h"

#include <fstream>
#include <new>

#include "config/PBLog.h"
#include "config/QrelFWProtoBuf.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "locks/ScopedLock.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilUuid.h"

using namespace QrelFirewall;

// Stays null until the first getInstance call.
CQrelFWContainerService* CQrelFWContainerService::INSTANCE = nullptr;
// Guards only the creation of the instance; the tables have containerLock and the name and path
// have mSettingsLock.
Locks::Mutex CQrelFWContainerService::instanceLock;
Locks::Mutex CQrelFWContainerService::containerLock;

namespace {

// Leaves room for the closing zero in the 36-byte buffer that receives a shortened id.
constexpr size_t kMaxContainerName = 35;

void warnException(const CQrelFWException& e) {
  Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
}

}  // namespace

// Takes the lock on every call, so two threads arriving first cannot both create the service. A
// failed allocation is turned into the library's own exception.
CQrelFWContainerService* CQrelFWContainerService::getInstance() {
  Locks::ScopedLock lock(instanceLock);
  if (INSTANCE == nullptr) {
    INSTANCE = new (std::nothrow) CQrelFWContainerService();
    if (INSTANCE == nullptr) throw COutOfMemoryException(sizeof(CQrelFWContainerService));
  }
  return INSTANCE;
}

// Returns a copy made under the lock, so a set applied meanwhile cannot change the string in the
// caller's hands.
std::string CQrelFWContainerService::name() const {
  Locks::ScopedLock lock(mSettingsLock);
  return m_name;
}

// Null is refused, but an empty path is accepted; applyPrepared then warns instead of saving.
FWStatus_t CQrelFWContainerService::setConfigPath(const char* path) {
  if (path == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  Locks::ScopedLock lock(mSettingsLock);
  m_configPath = path;
  return FW_STATUS_OK;
}

// The common end of all three ways to apply a set. On success the caller receives the names of the
// replaced containers and owns that NameSet; on failure *changed is left as it was.
FWStatus_t CQrelFWContainerService::applyPrepared(tarn::ContainerSet& set, NameSet** changed,
                                                  bool autoSave, const char* failure) {
  auto names = std::make_unique<NameSet>();
  FWStatus_t status;
  {
    // Held for the table update only, and released before the settings lock is taken and the file
    // is written.
    Locks::ScopedLock lock(containerLock);
    status = prepareContainerSet(set, *names);
  }
  if (status != FW_STATUS_OK) {
    // Passed as an argument and not as the format, because the text may hold a file path with a
    // percent sign in it.
    Log(LOG_WARNING, "%s", failure);
    return status;
  }
  *changed = names.release();
  std::string path;
  {
    // The path is copied out so that the save below runs without this lock.
    Locks::ScopedLock lock(mSettingsLock);
    m_name = set.id();
    path = m_configPath;
  }
  PB_DEBUG(0, "container list is updated\n");
  if (!autoSave) return FW_STATUS_OK;
  // A failed save leaves the set applied; the writer said why.
  if (!path.empty())
    save(path.c_str());
  else
    Log(LOG_WARNING,
        "[WARN] Could not auto-save container set because config path is not defined\n");
  return FW_STATUS_OK;
}

FWStatus_t CQrelFWContainerService::applyContainerSet(const tarn::ContainerSet& set,
                                                      NameSet** changed) {
  // prepareContainerSet rewrites long ids in place, so the caller's const set needs a copy. The
  // other two entry points parse into a message of their own.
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
  // Any nonzero status ends the load before the tables are touched.
  if (FWStatus_t status = readContainerSetFile(path, set)) return status;
  const std::string failure =
      std::string("[WARN] failed to prepare container set file: ") + path + "\n";
  // No auto-save here: the set has just been read from a file.
  return applyPrepared(set, changed, false, failure.c_str());
}

// Applies the containers one by one in message order; the caller must hold containerLock. The
// first failure returns at once, with the earlier containers already in the tables.
FWStatus_t CQrelFWContainerService::prepareContainerSet(tarn::ContainerSet& set, NameSet& changed) {
  if (set.action() != tarn::REPLACE && set.action() != tarn::UPDATE) {
    Log(LOG_WARNING, "[WARN] invalid containerset action: %d\n", static_cast<int>(set.action()));
    return FW_STATUS_PARSING_ERROR;
  }
  try {
    for (tarn::Container& c : *set.mutable_container()) {
      // The id is replaced in the message itself, so the tables, the cached commands and the
      // changed names all use the short form.
      if (c.id().size() > kMaxContainerName) {
        char shortId[36];
        if (!containerid2addrsetid(c.id(), shortId)) throw CIDTooLongException(c.id().c_str());
        c.set_id(shortId);
      }
      const int type = c.type();
      if (c.action() == tarn::DELETE) {
        bool deleted;
        if (type == tarn::IPSET)
          deleted = deleteContainer(m_ip_containers, c.id(), "ip");
        else if (type == tarn::MACSET)
          deleted = deleteContainer(m_mac_containers, c.id(), "mac");
        else if (type == tarn::VNICSET)
          deleted = deleteTag(c.id());
        else {
          Log(LOG_WARNING, "[WARN] cannot delete container with type %d\n", type);
          return FW_STATUS_PARSING_ERROR;
        }
        // Deleting a name that is not there fails the whole call. Deleted names are not added to
        // changed.
        if (!deleted) return FW_STATUS_PARSING_ERROR;
      } else if (c.action() == tarn::REPLACE) {
        bool prepared;
        if (type == tarn::IPSET) {
          CQrelFWProtoBuf::PrepareContainer(c);
          prepared = prepareAddrContainer(c, false);
        } else if (type == tarn::MACSET) {
          prepared = prepareAddrContainer(c, true);
        } else if (type == tarn::VNICSET) {
          prepared = prepareTag(c);
        } else {
          Log(LOG_WARNING, "[WARN] cannot update container with type %d\n", type);
          return FW_STATUS_PARSING_ERROR;
        }
        if (!prepared) return FW_STATUS_PARSING_ERROR;
        // Reached only once the new contents are in the table.
        changed.insert(c.id());
      } else {
        // An unknown action skips just this container, whereas an unknown type above ends the
        // call.
        Log(LOG_WARNING, "[WARN] invalid container action %d\n", static_cast<int>(c.action()));
      }
    }
  } catch (const CQrelFWException& e) {
    // Catches, for example, an id that cannot be shortened and returns its own status. The prepare
    // helpers catch their conversion errors themselves, and those come back as
    // FW_STATUS_PARSING_ERROR.
    warnException(e);
    return e.getCode();
  }
  Log(LOG_INFO, "[INFO] IP containers %u, MAC containers %u, Tags %u, Cmd %u\n",
      static_cast<unsigned>(m_ip_containers.size()), static_cast<unsigned>(m_mac_containers.size()),
      static_cast<unsigned>(m_tags.size()), static_cast<unsigned>(m_cmds.size()));
  return FW_STATUS_OK;
}

// The new address set is built before the table is touched, so a container that does not convert
// leaves the old one in place.
bool CQrelFWContainerService::prepareAddrContainer(tarn::Container& c, bool mac) {
  std::unique_ptr<AddrSet> addrs;
  try {
    addrs = mac ? CQrelFWProtoBuf::MACContainer2Set(c) : CQrelFWProtoBuf::IPContainer2Set(c);
  } catch (const CQrelFWException& e) {
    warnException(e);
    return false;
  }
  AddrTable& table = mac ? m_mac_containers : m_ip_containers;
  auto found = table.find(c.id());
  if (found == table.end()) {
    table.emplace(c.id(), std::move(addrs));
    return true;
  }
  // This frees the old set, so a pointer to it must not be kept across an update.
  found->second = std::move(addrs);
  // The kernel sees the new addresses at the container's next deploy.
  if (findContainerCmd(c.id()) != nullptr) {
    auto cmd = CQrelFWProtoBuf::NewCreateAddrSetCmd(c.id(), mac, *found->second);
    // Without a new command the cached one has to go, or it would still carry the old addresses.
    if (cmd)
      setContainerCmd(c.id(), std::move(cmd));
    else
      deleteContainerCmd(c.id());
  }
  return true;
}

// The vNICs are converted first, so an exception leaves an existing tag as it was. New and
// existing tags take the same assignment.
bool CQrelFWContainerService::prepareTag(const tarn::Container& c) {
  try {
    auto vnics = CQrelFWProtoBuf::VnicContainer2Set(c);
    m_tags[c.id()] = std::move(vnics);
    return true;
  } catch (const CQrelFWException& e) {
    warnException(e);
    return false;
  }
}

bool CQrelFWContainerService::deleteContainer(AddrTable& table, const std::string& name,
                                              const char* kind) {
  auto found = table.find(name);
  if (found == table.end()) {
    Log(LOG_WARNING, "[WARN] attempt to delete a non-existent %s container %s\n", kind,
        name.c_str());
    return false;
  }
  // The name is still used after this, so callers must not pass a reference to the table's own
  // key, which the erase destroys.
  table.erase(found);
  PB_DEBUG(0, "deleted %s container %s\n", kind, name.c_str());
  // A later container of the same name must not be sent with these addresses.
  if (m_cmds.count(name) != 0) deleteContainerCmd(name);
  return true;
}

bool CQrelFWContainerService::deleteTag(const std::string& name) {
  if (m_tags.erase(name) == 0) {
    Log(LOG_WARNING, "[WARN] attempt to delete a non-existent tag %s\n", name.c_str());
    return false;
  }
  PB_DEBUG(0, "deleted tag %s\n", name.c_str());
  return true;
}

// The cache keeps ownership: the pointer is good only until the command is replaced or deleted,
// and null means there is none.
CQrelFWCmdCreateAddrSet* CQrelFWContainerService::findContainerCmd(const std::string& name) {
  auto found = m_cmds.find(name);
  return found == m_cmds.end() ? nullptr : found->second.get();
}

// Returns true when a command was replaced and false when it is new; false is not a failure.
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

// A missing command is only traced, and the result tells the caller whether there was one.
bool CQrelFWContainerService::deleteContainerCmd(const std::string& name) {
  if (m_cmds.erase(name) == 0) {
    PB_DEBUG(0, "cannot find cmd for container %s to delete\n", name.c_str());
    return false;
  }
  PB_DEBUG(0, "deleted cmd of container %s\n", name.c_str());
  return true;
}

// Takes no lock and leaves the cached commands alone; resetForTest holds containerLock and clears
// them itself.
void CQrelFWContainerService::clear() {
  m_ip_containers.clear();
  m_mac_containers.clear();
  m_tags.clear();
}

void CQrelFWContainerService::resetForTest() {
  {
    // The inner block releases this lock before the settings lock is taken, so the two are not
    // nested, just as in applyPrepared.
    Locks::ScopedLock lock(containerLock);
    clear();
    m_cmds.clear();
  }
  Locks::ScopedLock lock(mSettingsLock);
  m_name.clear();
  m_configPath.clear();
}
