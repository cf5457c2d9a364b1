// Every operation a library message carries through request 15: its number,
// its name in log lines, the part of its body a socket peer reads (the
// request size), the body the kernel's answer is written over (the reply
// size; where entries follow, the part ahead of them), and the fields of that
// body by name.  The opcode names, the socket channel's sizes, the highest
// number and every command class take their facts from here, and the face
// and the printers read answers through the same names.  The simulated host
// keeps a table of its own on purpose; a unit test holds the two together
// row by row.
//
// One struct per operation: its row, then its fields as offsets in the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "qrelfw/FWAddress.h"
#include "qrelfw/FWConnections.h"
#include "qrelfw/FWKernelRecords.h"
#include "qrelfw/FWRecords.h"
#include "qrelfw/FWSettings.h"
#include "qrelfw/FWSpoofGuard.h"

namespace OperationCatalogue {

struct Operation {
  uint32_t number;
  const char* name;
  // Socket peers read exactly this much: it stays as it is.
  uint32_t requestSize;
  // 0: no command of the library sends it.
  uint32_t replySize;
};

// The create operations' transaction state: written as 3, which the kernel
// leaves there when it opens no transaction.
inline constexpr uint8_t kNoTransaction = 3;

// Layouts several operations share.

// A ruleset's rules, statistics or load-balancing data, by id or paged.
struct RuleQuery {
  static constexpr size_t kName = 0;
  static constexpr size_t kCount = 64;
  static constexpr size_t kStart = 68;  // paged form only
  static constexpr size_t kForm = 72;   // u16, bit 0: paged
  static constexpr size_t kRuleType = 74;
  static constexpr size_t kReturned = 76;
  // count u32 rule ids, then count entries
  static constexpr size_t kIds = 80;
};

// The members of one address set, with valid counts or statistics.
struct AddrSetQuery {
  static constexpr size_t kName = 0;
  static constexpr size_t kCount = 40;
  static constexpr size_t kStart = 44;
};

// The names or statistics of a port's address sets of a kind.
struct AddrSetListQuery {
  static constexpr size_t kKind = 0;
  static constexpr size_t kCount = 4;
  static constexpr size_t kWord = 8;  // start (names) or clear flag (statistics)
  static constexpr size_t kReturned = 12;
  static constexpr size_t kEntries = 16;
};

// The spoofguard entry: MAC, flags (bit 0 enabled), then address records.
struct SpoofGuardEntry {
  static constexpr size_t kMac = 0;
  static constexpr size_t kFlags = 6;
  static constexpr size_t kCount = 8;
  static constexpr size_t kRecords = 12;
};

// A u32 whose bit 0 is one of the kernel's switches.
struct Switch {
  static constexpr size_t kOn = 0;
};

// clang-format off
struct GetRuleSetCount {
  static constexpr Operation kRow{1, "GetRuleSetCount", 1, 4};
  static constexpr size_t kCount = 0;
};

struct GetRuleSetList {
  static constexpr Operation kRow{2, "GetRuleSetList", 8, 12};
  static constexpr size_t kCount = 0;
  static constexpr size_t kStart = 4;
  static constexpr size_t kReturned = 8;
  static constexpr size_t kNames = kRow.replySize;
  static constexpr size_t kEntrySize = FWRuleSetID_t::kSize;
};

struct CreateRuleSet {
  static constexpr Operation kRow{3, "CreateRuleSet", 136, 160};
  static constexpr size_t kName = 64;
  static constexpr size_t kRuleCount = 128;
  static constexpr size_t kState = 132;
  static constexpr size_t kTransactionId = 136;
  // The kernel's count of the rules it took, for a debug line.
  static constexpr size_t kTaken = 152;
  static constexpr size_t kRules = kRow.replySize;
  static constexpr size_t kEntrySize = FWRule_t::kSize;
};

struct GetRootRuleSet {
  static constexpr Operation kRow{4, "GetRootRuleSet", 1, 132};
  static constexpr size_t kLayer3 = 0;
  static constexpr size_t kLayer2 = 64;
  static constexpr size_t kWord = 128;
};

// The root ruleset goes as CreateRuleSet instead.
struct SetRootRuleSet {
  static constexpr Operation kRow{5, "SetRootRuleSet", 64, 0};
};

struct ClearRuleSet {
  static constexpr Operation kRow{6, "ClearRuleSet", 64, 72};
  static constexpr size_t kName = 0;
  static constexpr size_t kResult = 64;
};

struct DestroyRuleSet {
  static constexpr Operation kRow{7, "DestroyRuleSet", 64, 64};
  static constexpr size_t kName = 0;
};

struct GetRuleCountOfRuleSet {
  static constexpr Operation kRow{8, "GetRuleCountOfRuleSet", 68, 72};
  static constexpr size_t kName = 0;
  static constexpr size_t kRuleType = 64;
  static constexpr size_t kCount = 68;
};

struct GetRuleOfRuleSet : RuleQuery {
  static constexpr Operation kRow{9, "GetRuleOfRuleSet", 76, kIds};
  static constexpr size_t kEntrySize = FWRule_t::kSize;
};

struct GetStatOfRuleSet : RuleQuery {
  static constexpr Operation kRow{10, "GetStatOfRuleSet", 76, kIds};
  static constexpr size_t kEntrySize = FWRuleStat_t::kSize;
};

struct GetDlbOfRuleSet : RuleQuery {
  static constexpr Operation kRow{11, "GetDlbOfRuleSet", 76, kIds};
  static constexpr size_t kEntrySize = FWRuleDlb_t::kSize;
};

struct CreateAddrSet {
  static constexpr Operation kRow{12, "CreateAddrSet", 44, 68};
  static constexpr size_t kName = 0;
  static constexpr size_t kCount = 36;
  static constexpr size_t kState = 40;  // bit 3: an IPv6 member
  static constexpr size_t kTransactionId = 44;
  static constexpr size_t kAddresses = kRow.replySize;
  static constexpr size_t kEntrySize = FWAddress_t::kSize;
};

struct DestroyAddrSet {
  static constexpr Operation kRow{13, "DestroyAddrSet", 36, 40};
  static constexpr size_t kName = 0;
  static constexpr size_t kResult = 36;
};

struct GetAddrSetSize {
  static constexpr Operation kRow{14, "GetAddrSetSize", 36, 40};
  static constexpr size_t kName = 0;
  static constexpr size_t kMembers = 36;
};

struct GetAddressOfAddrSet : AddrSetQuery {
  static constexpr Operation kRow{15, "GetAddressOfAddrSet", 52, 52};
  static constexpr size_t kReturned = 48;
  static constexpr size_t kEntries = kRow.replySize;
  static constexpr size_t kEntrySize = FWAddress_t::kSize;
};

struct GetAddrValidOfAddrSet : AddrSetQuery {
  static constexpr Operation kRow{16, "GetAddrValidOfAddrSet", 52, 52};
  static constexpr size_t kReturned = 48;
  static constexpr size_t kEntries = kRow.replySize;
  static constexpr size_t kEntrySize = FWAddrValid_t::kSize;
  // In an entry, after its address record.
  static constexpr size_t kValidCount = FWAddress_t::kSize;
};

struct GetAddressStatOfAddrSet : AddrSetQuery {
  static constexpr Operation kRow{17, "GetAddressStatOfAddrSet", 56, 56};
  static constexpr size_t kClear = 48;
  static constexpr size_t kReturned = 52;
  static constexpr size_t kEntries = kRow.replySize;
  static constexpr size_t kEntrySize = FWAddressStat_t::kSize;
};

struct GetAddrSetCount {
  static constexpr Operation kRow{18, "GetAddrSetCount", 4, 8};
  static constexpr size_t kKind = 0;
  static constexpr size_t kCount = 4;
};

struct GetAddrSetList : AddrSetListQuery {
  static constexpr Operation kRow{19, "GetAddrSetList", 12, kEntries};
  static constexpr size_t kEntrySize = FWAddrSetID_t::kSize;
};

struct GetAddrSetStatList : AddrSetListQuery {
  static constexpr Operation kRow{20, "GetAddrSetStatList", 12, kEntries};
  static constexpr size_t kEntrySize = FWAddrSetStat_t::kSize;
};

struct GetConnectionCount {
  static constexpr Operation kRow{21, "GetConnectionCount", 4, 8};
  static constexpr size_t kCount = 4;
};

struct GetConnectionStat {
  static constexpr Operation kRow{22, "GetConnectionStat", 16, 20};
  static constexpr size_t kStart = 4;  // u64, big-endian
  static constexpr size_t kCount = 12;
  static constexpr size_t kReturned = 16;
  static constexpr size_t kRecords = kRow.replySize;
  static constexpr size_t kEntrySize = FWConnectionStat_t::kSize;
};

// At least one record travels, even for an empty list.
struct CreateSpoofGuard : SpoofGuardEntry {
  static constexpr Operation kRow{23, "CreateSpoofGuard", 52, 12};
  static constexpr size_t kEntrySize = FWAddress_t::kSize;
};

struct DeleteSpoofGuard {
  static constexpr Operation kRow{24, "DeleteSpoofGuard", 8, 8};
  static constexpr size_t kMac = 0;
};

// The request asks for the whole entry: room for every record it may hold.
struct CheckSpoofGuard : SpoofGuardEntry {
  static constexpr Operation kRow{25, "CheckSpoofGuard", 1, kRecords + kFWSpoofGuardMaxAddresses * FWAddress_t::kSize};
};

// The answer is FWSpoofGuardStat_t.
struct GetSpoofGuardStat {
  static constexpr Operation kRow{26, "GetSpoofGuardStat", 56, FWSpoofGuardStat_t::kSize};
};

// The answer is FWKifStat_t.
struct GetKifStat {
  static constexpr Operation kRow{27, "GetKifStat", 136, FWKifStat_t::kSize};
};

// One u32: bits 0-23 the component, bits 24-27 the level.
struct EnableVerbose {
  static constexpr Operation kRow{28, "EnableVerbose", 4, 4};
  static constexpr size_t kWord = 0;
};

struct ClearRootRuleSet {
  static constexpr Operation kRow{29, "ClearRootRuleSet", 1, 4};
};

struct SetConnectionByList {
  static constexpr Operation kRow{30, "SetConnectionByList", 4, 8};
  static constexpr size_t kCount = 0;
  static constexpr size_t kResult = 4;
  static constexpr size_t kRecords = kRow.replySize;
  static constexpr size_t kEntrySize = FWConnection_t::kSize;
};

// Named for log lines; no command of the library sends it.
struct SetConnectionActionByFilter {
  static constexpr Operation kRow{31, "SetConnectionActionByFilter", 4, 0};
};

struct ConfigTCPStrict : Switch {
  static constexpr Operation kRow{32, "ConfigTCPStrict", 4, 4};
};

struct GetTCPStrict : Switch {
  static constexpr Operation kRow{33, "GetTCPStrict", 4, 4};
};

struct GetKifFlags {
  static constexpr Operation kRow{34, "GetKifFlags", 1316, 1316};
  static constexpr size_t kFlags = 0;
  static constexpr size_t kNames = 4;
  static constexpr size_t kNameSize = 40;
  static constexpr size_t kMaxFlags = 32;
  static constexpr size_t kValues = kNames + kNameSize * kMaxFlags;
  static_assert(kValues + kMaxFlags == kRow.replySize);
};

// The body is FWTimeout_t both ways.
struct SetTimeout {
  static constexpr Operation kRow{35, "SetTimeout", 100, FWTimeout_t::kSize};
};

struct GetTimeout {
  static constexpr Operation kRow{36, "GetTimeout", 100, FWTimeout_t::kSize};
};

struct ClearAllConnection {
  static constexpr Operation kRow{37, "ClearAllConnection", 4, 4};
  static constexpr size_t kCleared = 0;
};

struct ConfigSharedAddrSet : Switch {
  static constexpr Operation kRow{38, "ConfigSharedAddrSet", 4, 4};
};

struct GetSharedAddrSet : Switch {
  static constexpr Operation kRow{39, "GetSharedAddrSet", 4, 4};
};

// The two values of FWAddrSetCfg_t go at 60 and 64; the kernel answers at
// 80 and 84.
struct SetAddrSetCfg {
  static constexpr Operation kRow{40, "SetAddrSetCfg", 88, 88};
  static constexpr size_t kCommand = 0;
  static constexpr size_t kName = 4;
  static constexpr size_t kFamily = 40;  // u16
  static constexpr size_t kAddress = 44;
  static constexpr size_t kFirst = 60;
  static constexpr size_t kSecond = 64;
  static constexpr size_t kFirstAnswer = 80;
  static constexpr size_t kSecondAnswer = 84;
};

struct DestroyAllRuleSet {
  static constexpr Operation kRow{41, "DestroyAllRuleSet", 1, 4};
  static constexpr size_t kResult = 0;
};

struct SetRuleSetJump {
  static constexpr Operation kRow{42, "SetRuleSetJump", 128, 128};
  static constexpr size_t kName = 0;
  static constexpr size_t kTarget = 64;
};

struct GetRuleSetJump {
  static constexpr Operation kRow{43, "GetRuleSetJump", 64, 128};
  static constexpr size_t kName = 0;
  static constexpr size_t kTarget = 64;
};

struct ClearRuleSetJump {
  static constexpr Operation kRow{44, "ClearRuleSetJump", 64, 64};
  static constexpr size_t kName = 0;
};

struct ClearAddrSet {
  static constexpr Operation kRow{45, "ClearAddrSet", 36, 44};
  static constexpr size_t kName = 0;
  static constexpr size_t kResult = 36;
};

struct DestroyAllAddrSet {
  static constexpr Operation kRow{46, "DestroyAllAddrSet", 1, 4};
  static constexpr size_t kResult = 0;
};

struct SetConnectionByFilter {
  static constexpr Operation kRow{47, "SetConnectionByFilter", 80, FWConnectionFilter_t::kSize + 4};
  static constexpr size_t kFilter = 0;
  static constexpr size_t kResult = FWConnectionFilter_t::kSize;
};

struct SetAllConnection {
  static constexpr Operation kRow{48, "SetAllConnection", 1, 4};
  static constexpr size_t kResult = 0;
};

// The attribute area follows; its size is the attributes'.
struct SetConnectionAttr {
  static constexpr Operation kRow{49, "SetConnectionAttr", 4, 56};
  static constexpr size_t kResult = 4;
  static constexpr size_t kWord = 8;
  static constexpr size_t kConnection = 12;
  static constexpr size_t kAttributeCount = 52;  // u16
  static constexpr size_t kAttributeBytes = 54;  // u16
  static constexpr size_t kAttributes = kRow.replySize;
};

inline constexpr Operation kOperations[] = {
  GetRuleSetCount::kRow, GetRuleSetList::kRow, CreateRuleSet::kRow, GetRootRuleSet::kRow,
  SetRootRuleSet::kRow, ClearRuleSet::kRow, DestroyRuleSet::kRow, GetRuleCountOfRuleSet::kRow,
  GetRuleOfRuleSet::kRow, GetStatOfRuleSet::kRow, GetDlbOfRuleSet::kRow, CreateAddrSet::kRow,
  DestroyAddrSet::kRow, GetAddrSetSize::kRow, GetAddressOfAddrSet::kRow, GetAddrValidOfAddrSet::kRow,
  GetAddressStatOfAddrSet::kRow, GetAddrSetCount::kRow, GetAddrSetList::kRow, GetAddrSetStatList::kRow,
  GetConnectionCount::kRow, GetConnectionStat::kRow, CreateSpoofGuard::kRow, DeleteSpoofGuard::kRow,
  CheckSpoofGuard::kRow, GetSpoofGuardStat::kRow, GetKifStat::kRow, EnableVerbose::kRow,
  ClearRootRuleSet::kRow, SetConnectionByList::kRow, SetConnectionActionByFilter::kRow, ConfigTCPStrict::kRow,
  GetTCPStrict::kRow, GetKifFlags::kRow, SetTimeout::kRow, GetTimeout::kRow,
  ClearAllConnection::kRow, ConfigSharedAddrSet::kRow, GetSharedAddrSet::kRow, SetAddrSetCfg::kRow,
  DestroyAllRuleSet::kRow, SetRuleSetJump::kRow, GetRuleSetJump::kRow, ClearRuleSetJump::kRow,
  ClearAddrSet::kRow, DestroyAllAddrSet::kRow, SetConnectionByFilter::kRow, SetAllConnection::kRow,
  SetConnectionAttr::kRow,
};
// clang-format on

// The highest number; operations run from 1 to it.
inline constexpr uint32_t kHighest = static_cast<uint32_t>(std::size(kOperations));

// Each row stands at its number, so a number finds its row by index.
constexpr bool RowsStandAtTheirNumbers() {
  for (uint32_t i = 0; i < kHighest; ++i) {
    if (kOperations[i].number != i + 1) return false;
  }
  return true;
}
static_assert(RowsStandAtTheirNumbers(), "the operations' rows go from 1 in order");

constexpr bool Holds(uint32_t number) {
  return number >= 1 && number <= kHighest;
}

// The row of an operation the catalogue holds.
constexpr const Operation& Row(uint32_t number) {
  return kOperations[number - 1];
}

// The name in log lines; "unknown" for any other number.
constexpr const char* Name(uint32_t number) {
  return Holds(number) ? Row(number).name : "unknown";
}

// What a socket peer reads of the body; 0 for any other number.
constexpr uint32_t RequestSize(uint32_t number) {
  return Holds(number) ? Row(number).requestSize : 0;
}

constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// Whether `row` is the catalogue's own row at its number: an operation's
// struct that the table does not list fails where a command class names it.
constexpr bool Lists(const Operation& row) {
  return Holds(row.number) && SameText(Row(row.number).name, row.name) &&
         Row(row.number).requestSize == row.requestSize &&
         Row(row.number).replySize == row.replySize;
}

}  // namespace OperationCatalogue
