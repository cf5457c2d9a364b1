/*
 * Asks the kernel for the names of a port's rulesets or address sets, and whether its address sets
 * are shared. Both kinds of list go through one routine, steered by a table of command factories,
 * reply offsets and log texts. It runs a count command, then a list command asking for that many
 * names, and copies the raw slots out of the reply before turning them into strings. Nothing is
 * kept between calls; names go into the caller's set.
 */
#include "kernel/QrelFWKernelLists.h"

#include <cstring>
#include <memory>
#include <new>

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdGetAddrSetCount.h"
#include "kernel/QrelFWCmdGetAddrSetList.h"
#include "kernel/QrelFWCmdGetRuleSetCount.h"
#include "kernel/QrelFWCmdGetRuleSetList.h"
#include "kernel/QrelFWCmdGetSharedAddrSet.h"
#include "kernel/QrelFWKernelCall.h"
#include "qrelfw/FWRecords.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall {

namespace {

// One kind of name list: the count request, then the list of that many.
struct NameList {
  // Width of one name slot in the list reply: both the step from one name to the next and the
  // longest name that can be read.
  size_t nameSize;
  const char* countCall;
  const char* listCall;
  size_t countOffset;     // of the count in the count reply
  size_t returnedOffset;  // of the number returned in the list reply
  size_t namesOffset;
  // Factories, not finished commands: EvalCommand calls them when it is ready to run and deletes
  // what they return. As plain function pointers they accept only lambdas that capture nothing.
  CQrelFWCmd* (*count)(const pyx_port_t* port);
  CQrelFWCmd* (*list)(const pyx_port_t* port, uint32_t max);
  const char* countLine;
  const char* nameLine;
};

const NameList kRuleSets = {
    FWRuleSetID_t::kSize,
    "FW_GetRuleSetCount",
    "FW_GetRuleSetList",
    OperationCatalogue::GetRuleSetCount::kCount,
    OperationCatalogue::GetRuleSetList::kReturned,
    OperationCatalogue::GetRuleSetList::kNames,
    [](const pyx_port_t* port) -> CQrelFWCmd* { return new CQrelFWCmdGetRuleSetCount(port); },
    [](const pyx_port_t* port, uint32_t max) -> CQrelFWCmd* {
      return new CQrelFWCmdGetRuleSetList(port, max, 0);
    },
    "[DEBUG(%s)] there are %d rulesets in kernel\n",
    "[DEBUG(%s)] got kernel ruleset: %s\n"};

const NameList kContainers = {FWAddrSetID_t::kSize,
                              "FW_GetAddrSetCount",
                              "FW_GetAddrSetList",
                              OperationCatalogue::GetAddrSetCount::kCount,
                              OperationCatalogue::GetAddrSetList::kReturned,
                              OperationCatalogue::GetAddrSetList::kEntries,
                              [](const pyx_port_t* port) -> CQrelFWCmd* {
                                return new CQrelFWCmdGetAddrSetCount(port, FW_ADDRSET_TYPE_NONE);
                              },
                              [](const pyx_port_t* port, uint32_t max) -> CQrelFWCmd* {
                                return new CQrelFWCmdGetAddrSetList(port, FW_ADDRSET_TYPE_NONE, max,
                                                                    0);
                              },
                              "[DEBUG(%s)] there are %d containers in kernel\n",
                              "[DEBUG(%s)] got kernel container: %s\n"};

// Inserts names only once both commands have succeeded, so a failing command leaves `out` as it
// was.
FWStatus_t readNames(const NameList& kind, FWLibHandle_t lib, const pyx_port_t* port,
                     std::set<std::string>& out) {
  uint32_t count = 0;
  FWStatus_t status = RunKernelCall(
      kind.countCall, lib, [&] { return kind.count(port); },
      [&](const uint8_t* reply) { count = ByteOrder::LE::get32(reply, kind.countOffset); });
  if (status != FW_STATUS_OK) return status;
  if (LogLevel(FW_LOG_PROTOBUF) > 0)
    Log(LOG_DEBUG, kind.countLine, LogName(FW_LOG_PROTOBUF), static_cast<int>(count));
  // With no names to fetch, the list command is not sent at all.
  if (count == 0) return FW_STATUS_OK;
  std::unique_ptr<char[]> names(new (std::nothrow) char[size_t{count} * kind.nameSize]);
  if (!names) return FW_STATUS_OUT_OF_MEMORY;
  uint32_t got = 0;
  status = RunKernelCall(
      kind.listCall, lib, [&] { return kind.list(port, count); },
      [&](const uint8_t* reply) {
        // The copy must happen inside this callback: the reply goes back to the handle as soon as
        // the command ends. `got` then limits both the copy and the loop below, so unfilled slots
        // are never read.
        got = CmdBody::returned(reply, kind.returnedOffset, count);
        std::memcpy(names.get(), reply + kind.namesOffset, size_t{got} * kind.nameSize);
      });
  if (status != FW_STATUS_OK) return status;
  // A name fills its whole slot when it has no NUL.
  for (uint32_t i = 0; i < got; ++i) {
    const char* name = names.get() + size_t{i} * kind.nameSize;
    // A slot holding "web" and a NUL gives a string of 3 characters; strnlen stops at the slot's
    // end when no NUL is found.
    std::string text(name, strnlen(name, kind.nameSize));
    if (LogLevel(FW_LOG_PROTOBUF) > 0)
      Log(LOG_DEBUG, kind.nameLine, LogName(FW_LOG_PROTOBUF), text.c_str());
    // `out` is a set, so a name already in it is not added twice.
    out.insert(std::move(text));
  }
  return FW_STATUS_OK;
}

}  // namespace

bool ReadSharedAddrSets(FWLibHandle_t lib, const pyx_port_t* port) {
  bool shared = false;
  const FWStatus_t status = RunKernelCall(
      "FW_GetSharedAddrSet", lib, [&] { return new CQrelFWCmdGetSharedAddrSet(port); },
      [&](const uint8_t* reply) {
        // Only bit 0 decides: a byte of 3 reads as shared, a byte of 2 as not shared.
        shared = (ByteOrder::LE::get8(reply, OperationCatalogue::GetSharedAddrSet::kOn) & 1u) != 0;
      });
  return status == FW_STATUS_OK && shared;
}

FWStatus_t ReadKernelRuleSets(FWLibHandle_t lib, const pyx_port_t* port,
                              std::set<std::string>& out) {
  return readNames(kRuleSets, lib, port, out);
}

FWStatus_t ReadKernelContainers(FWLibHandle_t lib, const pyx_port_t* port,
                                std::set<std::string>& out) {
  return readNames(kContainers, lib, port, out);
}

}  // namespace QrelFirewall
