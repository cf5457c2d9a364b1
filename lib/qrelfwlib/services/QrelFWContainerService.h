// The process-wide store of named address containers (IP, MAC, vNIC tags)
// that rule services refer to by name, with the kernel command of every
// container deployed so far, cached so that further ports and updates resend
// or rebuild it.
//
// Locks: instanceLock guards only the creation of the instance; containerLock
// every table; mSettingsLock only the name and the auto-save path, each held
// briefly and never around another lock or a save.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "config/IQrelProtoBufSerialize.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "locks/Mutex.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWStatus.h"
#include "trie/PBAddrSet.h"

namespace tarn {
class Container;
class ContainerSet;
}  // namespace tarn

class CQrelFWContainerService : public QrelFirewall::IQrelProtoBufSerialize {
 public:
  typedef QrelFirewall::PBAddrSet_t AddrSet;
  typedef QrelFirewall::PBStringSet_t NameSet;
  typedef QrelFirewall::UtilStatus_t UtilStatus_t;

  static CQrelFWContainerService* getInstance();
  // True on a thread that runs a caller's code under containerLock (a
  // printing function, a generic channel's request): it must not lock again.
  static bool lockHeldByCurrentThread() { return containerLock.heldByCurrentThread(); }

  FWStatus_t applyContainerSet(const tarn::ContainerSet& set, NameSet** changed);
  FWStatus_t applyContainerSetData(const void* data, uint32_t length, NameSet** changed);
  FWStatus_t loadContainerSetFile(const char* path, NameSet** changed);
  FWStatus_t setConfigPath(const char* path);
  FWStatus_t print(fw_pretty_printing_t fn, void* ctx);
  FWStatus_t save(const char* path);
  UtilStatus_t serialize(std::fstream* output) const override;
  UtilStatus_t serialize(std::string* output) const override;
  FWStatus_t dumpContainerSetFile(const char* path);

  // Kernel side.  A container the service does not hold, of the kind asked,
  // is refused (16, "Container %s is used but not defined!", nothing sent)
  // rather than sent as an empty set; an update sends the containers it
  // deleted (and composites with them as members) as empty ones instead.
  enum class WhenMissing { Refuse, SendEmpty };
  FWStatus_t deployContainer(FWLibHandle_t lib, const pyx_port_t* port, const std::string& name,
                             bool mac, WhenMissing missing = WhenMissing::Refuse);
  FWStatus_t deployCompositeContainer(FWLibHandle_t lib, const pyx_port_t* port,
                                      const std::string& name, const AddrSet& local,
                                      const NameSet& members, bool mac,
                                      WhenMissing missing = WhenMissing::Refuse);
  // Throws status 16 for the first name that no container of its kind holds.
  void requireContainers(const NameSet& ip, const NameSet& mac) const;
  FWStatus_t getKernelContainers(FWLibHandle_t lib, const pyx_port_t* port, NameSet& out);
  FWStatus_t destroyKernelAddrSet(FWLibHandle_t lib, const pyx_port_t* port,
                                  const std::string& name);
  FWStatus_t destroyKernelAddrSets(FWLibHandle_t lib, const pyx_port_t* port, const NameSet& names);
  FWStatus_t cleanupUnusedContainers(const NameSet& ipInUse, const NameSet& macInUse);

  std::string name() const;
  // Tests only: empties the tables and the command cache, forgets name and path.
  void resetForTest();

 private:
  typedef std::map<std::string, std::unique_ptr<AddrSet>> AddrTable;
  typedef std::map<std::string, std::unique_ptr<QrelFirewall::PBVnicSet_t>> TagTable;
  typedef std::map<std::string, std::unique_ptr<QrelFirewall::CQrelFWCmdCreateAddrSet>> CmdTable;

  CQrelFWContainerService() = default;

  // Steps shared by the three ways in: prepare under containerLock, then
  // hand out the names, record the set's id and, when asked, auto-save.
  FWStatus_t applyPrepared(tarn::ContainerSet& set, NameSet** changed, bool autoSave,
                           const char* failure);

  // With containerLock held.  `savedFile`: the set is a file the service
  // saved, where an earlier build may have left an IP and a MAC container
  // of one id.
  FWStatus_t prepareContainerSet(tarn::ContainerSet& set, NameSet& changed, bool savedFile);
  // One entry of a container set, checked and built before anything changes.
  struct Staged {
    int type;
    bool remove;
    std::string id;
    std::unique_ptr<AddrSet> addrs;
    std::unique_ptr<QrelFirewall::PBVnicSet_t> vnics;
  };
  bool buildContainer(const tarn::Container& c, Staged& entry);
  void installAddrContainer(const std::string& id, std::unique_ptr<AddrSet> addrs, bool mac);
  void deleteContainer(AddrTable& table, const std::string& name, const char* kind);
  void deleteTag(const std::string& name);
  QrelFirewall::CQrelFWCmdCreateAddrSet* findContainerCmd(const std::string& name);
  bool setContainerCmd(const std::string& name,
                       std::unique_ptr<QrelFirewall::CQrelFWCmdCreateAddrSet> cmd);
  bool deleteContainerCmd(const std::string& name);
  FWStatus_t dumpContainerSet(tarn::ContainerSet& set) const;
  bool dumpContainer(const std::string& name, const AddrSet& addrs, bool mac,
                     tarn::Container& out) const;
  FWStatus_t deployContainerCmd(FWLibHandle_t lib, const pyx_port_t* port, const std::string& name,
                                const AddrSet& addrs, bool mac);
  // Null when a member is missing and `missing` refuses it, or a record gives
  // no address; `refused` tells which.
  std::unique_ptr<QrelFirewall::CQrelFWCmdCreateAddrSet> newCompositeCmd(
      const std::string& name, const AddrSet& local, const NameSet& members, bool mac,
      WhenMissing missing, bool& refused) const;
  void clear();

  static FWStatus_t readContainerSetFile(const char* path, tarn::ContainerSet& set);

  static FWStatus_t evalCmd(FWLibHandle_t lib, const pyx_port_t* port,
                            QrelFirewall::CQrelFWCmd& cmd);

  static CQrelFWContainerService* INSTANCE;
  static Locks::Mutex instanceLock;
  static Locks::Mutex containerLock;

  AddrTable m_ip_containers;
  AddrTable m_mac_containers;
  TagTable m_tags;
  uint64_t m_generation = 0;
  std::string m_name;
  std::string m_configPath;
  CmdTable m_cmds;
  mutable Locks::Mutex mSettingsLock;
};
