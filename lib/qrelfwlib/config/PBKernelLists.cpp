// The commands that destroy what a configuration no longer wants of the
// kernel's rulesets and address sets of a port, or create its sets.
#include <cstring>
#include <memory>
#include <string>

#include "config/PBLog.h"
#include "config/QrelFWProtoBuf.h"
#include "kernel/QrelFWCmdCreateAddrSet.h"
#include "kernel/QrelFWCmdDestroyAddrSet.h"
#include "kernel/QrelFWCmdDestroyRuleSet.h"
#include "kernel/QrelFWCmdList.h"
#include "kernel/QrelFWKernelLists.h"
#include "model/QrelFWAddressList.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

// The format must take two strings, first the component's name and then the text, since both are
// passed in that order.
void debugLine(const char* format, const char* text) {
  if (LogLevel(FW_LOG_PROTOBUF) > 0) Log(LOG_DEBUG, format, LogName(FW_LOG_PROTOBUF), text);
}

// The kernel's names less the wanted ones: {a, b, c} against {b, d} gives {a, c}. A wanted name
// that the kernel lacks, here d, plays no part.
PBStringSet_t unwanted(const PBStringSet_t& kernel, const PBStringSet_t& wanted) {
  PBStringSet_t stale;
  for (const std::string& name : kernel)
    if (wanted.count(name) == 0) stale.insert(name);
  return stale;
}

template <typename Id>
Id boundedId(const std::string& name) {
  // Value-initialised, so the bytes after a shorter name stay zero. A longer name is cut at the
  // array's size, and one that fills the array gets no terminator here.
  Id id{};
  std::memcpy(id.id, name.data(), std::min(name.size(), sizeof id.id));
  return id;
}

// One destroy command per name, without a port; null when one cannot be built.
template <typename Command, typename Id>
std::unique_ptr<CQrelFWCmdList> destroyCommands(const PBStringSet_t& names, const char* debug,
                                                const char* warning) {
  auto list = std::make_unique<CQrelFWCmdList>();
  // All or nothing: when one command throws, the list built so far is dropped with its unique_ptr
  // and the caller gets null, not a shorter list.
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

std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBuf::GetStaleRuleSetCmds(const KernelLists_t& kernel,
                                                                     const PBStringSet_t& wanted) {
  // Names from a failed read say nothing certain about the kernel, so no destroy command is built
  // from them. The null given here equals the answer for nothing stale; only the warning tells the
  // two apart.
  if (kernel.ruleSetsRead != FW_STATUS_OK) {
    Log(LOG_WARNING, "[WARN] failed to read kernel ruleset list\n");
    return nullptr;
  }
  PBStringSet_t stale = unwanted(kernel.ruleSets, wanted);
  if (stale.empty()) return nullptr;
  return NewDestroyRuleSetCmds(stale);
}

std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBuf::GetStaleContainerCmds(
    const KernelLists_t& kernel, const PBStringSet_t& wanted) {
  // As for rulesets, a failed read gives null, but without a warning of its own.
  if (kernel.containersRead != FW_STATUS_OK) return nullptr;
  PBStringSet_t stale = unwanted(kernel.containers, wanted);
  for (const std::string& name : stale)
    debugLine("[DEBUG(%s)] found unused container %s\n", name.c_str());
  // Callers get null, not an empty list, when there is nothing to destroy.
  if (stale.empty()) return nullptr;
  return NewDestroyContainerCmds(stale);
}

std::unique_ptr<CQrelFWCmdList> CQrelFWProtoBuf::NewDestroyRuleSetCmds(const PBStringSet_t& names) {
  // The null debug format turns off the line per name that containers get.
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

// A template so that a PBAddrSet_t and a vector share one body: members are added in the order the
// collection is walked, so a vector keeps its caller's order.
template <typename Records>
std::unique_ptr<CQrelFWCmdCreateAddrSet> createAddrSetCmd(const std::string& name, bool mac,
                                                          const Records& addrs) {
  try {
    auto list = std::make_unique<CQrelFWAddressList>();
    for (const FWAddress_t& record : addrs) {
      std::unique_ptr<CQrelFWAddress> member(CQrelFWAddress::newFromMsgBuf(&record));
      // The list owns a member only once add has accepted it. A refused one is freed at the end of
      // the pass, and a record that makes no address is skipped, so the set may hold fewer members
      // than `addrs`.
      if (member && list->add(member.get())) member.release();
    }
    FWAddrSetID_t id = boundedId<FWAddrSetID_t>(name);
    // boundedId may have filled the whole array; this keeps the id terminated, at the cost of the
    // last character of a name of kSize or more.
    id.id[FWAddrSetID_t::kSize - 1] = '\0';
    auto command = std::make_unique<CQrelFWCmdCreateAddrSet>(
        nullptr, id, mac ? FW_ADDRSET_TYPE_MAC : FW_ADDRSET_TYPE_IP, list.get());
    // Let go only after the command is made: had its constructor thrown, `list` would still free
    // the addresses.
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
