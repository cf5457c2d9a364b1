// The kernel's ruleset and address-set names of a port, and the commands
// that destroy what a configuration no longer wants or create its sets.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config/PBLog.h"
#include "config/QrelFWProtoBuf.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdDestroyAddrSet.h"
#include "kernel/QrelFWCmdDestroyRuleSet.h"
#include "kernel/QrelFWCmdList.h"
#include "model/QrelFWAddressList.h"
#include "qrelfw/FWAddrSets.h"
#include "qrelfw/FWRuleSets.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

typedef FWStatus_t (*CountCall)(FWLibHandle_t, pyx_port_t*, uint32_t*);
typedef FWStatus_t (*ListCall)(FWLibHandle_t, pyx_port_t*, uint32_t max, void* names,
                               uint32_t* got);

struct KernelListKind {
  size_t nameSize;
  CountCall count;
  ListCall list;
  const char* countLine;
  const char* nameLine;
};

const KernelListKind kRuleSets = {
    FWRuleSetID_t::kSize,
    [](FWLibHandle_t lib, pyx_port_t* port, uint32_t* n) {
      return FW_GetRuleSetCount(lib, port, nullptr, n);
    },
    [](FWLibHandle_t lib, pyx_port_t* port, uint32_t max, void* names, uint32_t* got) {
      return FW_GetRuleSetList(lib, port, nullptr, max, 0, names, got);
    },
    "[DEBUG(%s)] there are %d rulesets in kernel\n", "[DEBUG(%s)] got kernel ruleset: %s\n"};

const KernelListKind kContainers = {
    FWAddrSetID_t::kSize,
    [](FWLibHandle_t lib, pyx_port_t* port, uint32_t* n) {
      return FW_GetAddrSetCount(lib, port, nullptr, FW_ADDRSET_TYPE_NONE, n);
    },
    [](FWLibHandle_t lib, pyx_port_t* port, uint32_t max, void* names, uint32_t* got) {
      return FW_GetAddrSetList(lib, port, nullptr, FW_ADDRSET_TYPE_NONE, max, 0, names, got);
    },
    "[DEBUG(%s)] there are %d containers in kernel\n", "[DEBUG(%s)] got kernel container: %s\n"};

void debugLine(const char* format, const char* text) {
  if (LogLevel(FW_LOG_PROTOBUF) > 0) Log(LOG_DEBUG, format, LogName(FW_LOG_PROTOBUF), text);
}

FWStatus_t readKernelNames(const KernelListKind& kind, FWLibHandle_t lib, const pyx_port_t* port,
                           PBStringSet_t& out) {
  // The FW_* calls take the port as writable; they only read it.
  auto* writablePort = const_cast<pyx_port_t*>(port);
  uint32_t count = 0;
  FWStatus_t status = kind.count(lib, writablePort, &count);
  if (status != FW_STATUS_OK) return status;
  if (LogLevel(FW_LOG_PROTOBUF) > 0)
    Log(LOG_DEBUG, kind.countLine, LogName(FW_LOG_PROTOBUF), static_cast<int>(count));
  if (count == 0) return FW_STATUS_OK;
  std::unique_ptr<char[]> names(new (std::nothrow) char[size_t{count} * kind.nameSize]);
  if (!names) return FW_STATUS_OUT_OF_MEMORY;
  uint32_t got = 0;
  status = kind.list(lib, writablePort, count, names.get(), &got);
  if (status != FW_STATUS_OK) return status;
  // A name fills its whole slot when it has no NUL.
  for (uint32_t i = 0; i < got && i < count; ++i) {
    const char* name = names.get() + size_t{i} * kind.nameSize;
    std::string text(name, strnlen(name, kind.nameSize));
    debugLine(kind.nameLine, text.c_str());
    out.insert(std::move(text));
  }
  return FW_STATUS_OK;
}

PBStringSet_t unwanted(const PBStringSet_t& kernel, const PBStringSet_t& wanted) {
  PBStringSet_t stale;
  for (const std::string& name : kernel)
    if (wanted.count(name) == 0) stale.insert(name);
  return stale;
}

template <typename Id>
Id boundedId(const std::string& name) {
  Id id{};
  std::memcpy(id.id, name.data(), std::min(name.size(), sizeof id.id));
  return id;
}

// One destroy command per name, without a port; null when one cannot be built.
template <typename Command, typename Id>
std::unique_ptr<CQrelFWCmdList> destroyCommands(const PBStringSet_t& names, const char* debug,
                                                const char* warning) {
  auto list = std::make_unique<CQrelFWCmdList>();
  try {
    for (const std::string& name : names) {
      if (debug) debugLine(debug, name.c_str());
      list->add(new Command(nullptr, boundedId<Id>(name)));
    }
  } catch (const CQrelFWException& e) {
    Log(LOG_WARNING, warning, static_cast<int>(e.getCode()), e.what());
    return nullptr;
  }
  return list;
}

}  // namespace

FWStatus_t CQrelFWProtoBuf::GetKernelRuleSets(FWLibHandle_t lib, const pyx_port_t* port,
                                              PBStringSet_t& out) {
  return readKernelNames(kRuleSets, lib, port, out);
}

FWStatus_t CQrelFWProtoBuf::GetKernelContainers(FWLibHandle_t lib, const pyx_port_t* port,
                                                PBStringSet_t& out) {
  return readKernelNames(kContainers, lib, port, out);
}

std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBuf::GetStaleRuleSetCmds(FWLibHandle_t lib,
                                                                     const pyx_port_t* port,
                                                                     const PBStringSet_t& wanted) {
  PBStringSet_t kernel;
  if (GetKernelRuleSets(lib, port, kernel) != FW_STATUS_OK) {
    Log(LOG_WARNING, "[WARN] failed to read kernel ruleset list\n");
    return nullptr;
  }
  PBStringSet_t stale = unwanted(kernel, wanted);
  if (stale.empty()) return nullptr;
  return NewDestroyRuleSetCmds(stale);
}

std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBuf::GetStaleContainerCmds(
    FWLibHandle_t lib, const pyx_port_t* port, const PBStringSet_t& wanted) {
  PBStringSet_t kernel;
  if (GetKernelContainers(lib, port, kernel) != FW_STATUS_OK) return nullptr;
  PBStringSet_t stale = unwanted(kernel, wanted);
  for (const std::string& name : stale)
    debugLine("[DEBUG(%s)] found unused container %s\n", name.c_str());
  if (stale.empty()) return nullptr;
  return NewDestroyContainerCmds(stale);
}

std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBuf::NewDestroyRuleSetCmds(const PBStringSet_t& names) {
  return destroyCommands<CQrelFWCmdDestroyRuleSet, FWRuleSetID_t>(
      names, nullptr, "[WARN] get cmd of deleting ruleset error %d: %s\n");
}

std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBuf::NewDestroyContainerCmds(
    const PBStringSet_t& names) {
  return destroyCommands<CQrelFWCmdDestroyAddrSet, FWAddrSetID_t>(
      names, "[DEBUG(%s)] create delete cmd for unused container %s\n",
      "[WARN] get cmd of deleting container error %d: %s\n");
}

namespace {

template <typename Records>
std::unique_ptr<CQrelFWCmdCreateAddrSet> createAddrSetCmd(const std::string& name, bool mac,
                                                          const Records& addrs) {
  try {
    auto list = std::make_unique<CQrelFWAddressList>();
    for (const FWAddress_t& record : addrs) {
      std::unique_ptr<CQrelFWAddress> member(CQrelFWAddress::newFromMsgBuf(&record));
      if (member && list->add(member.get())) member.release();
    }
    FWAddrSetID_t id = boundedId<FWAddrSetID_t>(name);
    id.id[FWAddrSetID_t::kSize - 1] = '\0';
    auto command = std::make_unique<CQrelFWCmdCreateAddrSet>(
        nullptr, id, mac ? FW_ADDRSET_TYPE_MAC : FW_ADDRSET_TYPE_IP, list.get());
    list.release();
    return command;
  } catch (const CQrelFWException& e) {
    Log(LOG_WARNING, "[WARN] get cmd of addrset error %d: %s\n", static_cast<int>(e.getCode()),
        e.what());
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<CQrelFWCmdCreateAddrSet> CQrelFWProtoBuf::NewCreateAddrSetCmd(
    const std::string& name, bool mac, const PBAddrSet_t& addrs) {
  return createAddrSetCmd(name, mac, addrs);
}

std::unique_ptr<CQrelFWCmdCreateAddrSet> CQrelFWProtoBuf::NewOrderedAddrSetCmd(
    const std::string& name, bool mac, const std::vector<FWAddress_t>& addrs) {
  return createAddrSetCmd(name, mac, addrs);
}

}  // namespace QrelFirewall
