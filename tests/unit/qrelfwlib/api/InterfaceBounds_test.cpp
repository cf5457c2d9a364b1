// No entry point reads or writes past what its arguments allow, and a limit
// is checked before the records it counts are read.  Every buffer a row
// hands over is a heap block of exactly the size the arguments state, so a
// read or write past it is reported by the address sanitizer of the test
// build; the kernel's replies claim more entries than were asked for.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "byteorder/ByteOrder.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleActionPlain.h"
#include "qrelfw/FWAddrSets.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWConnections.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWFlowExclusionText.h"
#include "qrelfw/FWFlowRecord.h"
#include "qrelfw/FWFlowRecords.h"
#include "qrelfw/FWIpfix.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "qrelfw/FWRender.h"
#include "qrelfw/FWRuleService.h"
#include "qrelfw/FWRuleSets.h"
#include "qrelfw/FWServiceInsertion.h"
#include "qrelfw/FWSettings.h"
#include "qrelfw/FWSpoofGuard.h"
#include "qrelfw/FWTextUtil.h"
#include "wire/OperationCatalogue.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;
namespace Op = OperationCatalogue;

namespace {

// n objects of T on the heap and not one byte more.
template <typename T>
class Exact {
 public:
  // Sets the block by bytes, so T must be a plain record: no constructor of T runs, and none of
  // its destructors run when the block is freed.
  explicit Exact(size_t n, uint8_t fill = 0) : mCount(n) {
    // A count of 0 still allocates one byte, because malloc(0) may answer null and memset must not
    // be given a null pointer. With n = 2 the block is 2 * sizeof(T) bytes, with nothing added.
    mBytes = static_cast<uint8_t*>(std::malloc(n * sizeof(T) + (n == 0)));
    std::memset(mBytes, fill, n * sizeof(T));
  }
  ~Exact() { std::free(mBytes); }
  // The destructor frees mBytes, so a copy would free the same block twice.
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;

  T* get() { return reinterpret_cast<T*>(mBytes); }
  T& operator[](size_t i) { return get()[i]; }
  // The library takes its counts and lengths as uint32_t. The narrowing loses nothing at the sizes
  // used here, 257 elements at most.
  uint32_t count() const { return static_cast<uint32_t>(mCount); }
  uint32_t bytes() const { return static_cast<uint32_t>(mCount * sizeof(T)); }

 private:
  size_t mCount;
  uint8_t* mBytes;
};

// The same bytes in a block of exactly their size.
Exact<char>* exactCopy(const std::string& bytes) {
  // The caller owns the result. No terminator is copied, so a reader that looks for one runs off
  // the end of the block.
  auto* copy = new Exact<char>(bytes.size());
  std::memcpy(copy->get(), bytes.data(), bytes.size());
  return copy;
}

// Encodes the address through the library's own model class, so the tests hold no copy of the
// record layout. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value; a failed encoding is reported and the test goes on with the record it has.
FWAddress_t ipv4(const char* text) {
  CQrelFWAddressIPv4 address(text, false);
  FWAddress_t record{};
  uint32_t written = 0;
  EXPECT_TRUE(address.toMessage(record.raw, sizeof record.raw, &written));
  return record;
}

// Builds a rule the same way as ipv4 builds an address, with an address and a drop action. The id
// also serves as the second argument, so rule(1) and rule(7) differ in both.
FWRule_t rule(uint32_t id) {
  CQrelFWRule r(id, static_cast<int32_t>(id), 1, new CQrelFWProtocol(true, 17, true, false),
                nullptr, new CQrelFWAddressIPv4("10.0.0.1", false), nullptr, nullptr, nullptr,
                new CQrelFWRuleActionDrop());
  FWRule_t record{};
  uint32_t written = 0;
  EXPECT_TRUE(r.toMessage(record.raw, sizeof record.raw, &written));
  return record;
}

// A kernel that answers every list with this many entries, far more than
// any row asks for.
constexpr uint32_t kClaimed = 1000;

// Used as the answer function of a CannedPeer: it edits the reply body in place. The opcode
// selects the offset of the count field in that operation's layout, and kClaimed is written there
// in little-endian order.
uint32_t claimTooMany(uint16_t opcode, uint8_t* body, uint32_t size) {
  size_t at = SIZE_MAX;
  // Operations that share a body layout share a branch: the address set names and their statistics
  // both keep the count at AddrSetListQuery::kReturned, and the three rule queries keep it at
  // RuleQuery::kReturned.
  if (opcode == Op::GetAddrSetList::kRow.number || opcode == Op::GetAddrSetStatList::kRow.number)
    at = Op::AddrSetListQuery::kReturned;
  else if (opcode == Op::GetAddressOfAddrSet::kRow.number ||
           opcode == Op::GetAddrValidOfAddrSet::kRow.number)
    at = Op::GetAddressOfAddrSet::kReturned;
  else if (opcode == Op::GetAddressStatOfAddrSet::kRow.number)
    at = Op::GetAddressStatOfAddrSet::kReturned;
  else if (opcode == Op::GetRuleSetList::kRow.number)
    at = Op::GetRuleSetList::kReturned;
  else if (opcode == Op::GetRuleOfRuleSet::kRow.number ||
           opcode == Op::GetStatOfRuleSet::kRow.number ||
           opcode == Op::GetDlbOfRuleSet::kRow.number)
    at = Op::RuleQuery::kReturned;
  else if (opcode == Op::GetConnectionStat::kRow.number)
    at = Op::GetConnectionStat::kReturned;
  else if (opcode == Op::CheckSpoofGuard::kRow.number)
    at = Op::CheckSpoofGuard::kCount;
  if (at + 4 <= size) ByteOrder::LE::put32(body, at, kClaimed);
  // Status 0 makes the request succeed, so the library goes on to use the inflated count instead
  // of stopping at an error.
  return 0;
}

// A printf-style sink whose context is the std::string to append to. Text past 1023 characters in
// a single call is cut by vsnprintf, which keeps the last byte of the line for the terminator.
int collect(void* context, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[1024];
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *static_cast<std::string*>(context) += line;
  // This is the length of the whole formatted text, which is more than was appended when the line
  // was cut.
  return n;
}

// One call and the status it must give. The closures mostly capture the test's locals by
// reference, so they see the values those have when the row runs, not when the table is built.
struct Row {
  const char* what;
  std::function<uint32_t()> call;
  uint32_t expected;
};

// Runs the rows in order and goes on after a mismatch, so one run shows each row that fails. Rows
// may write to the same output variables, and those are not checked here.
void runRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(row.call(), row.expected) << row.what;
}

// Rows come in pairs: a count far beyond the block, which must be refused on the count alone, and
// a count that matches the block, which must pass. Without the second kind, an entry point that
// refused everything would pass too.
TEST(InterfaceBounds, RecordsAndTextsAreReadNoFurtherThanTheirCountsAndLengths) {
  CannedPeer peer;
  FWLibHandle_t lib = peer.lib();
  const FWAddrSetID_t set = idOf<FWAddrSetID_t>("s");
  const FWRuleSetID_t rs = idOf<FWRuleSetID_t>("r");
  const fw_ether_t mac{{2, 0, 0, 0, 0, 1}};

  Exact<FWAddress_t> oneAddress(1);
  oneAddress[0] = ipv4("10.0.0.1");
  // One more than the 256 records spoofguard takes. The same block serves both sides of the limit:
  // 257 is refused and 256 accepted. The records are all alike, so the accepted row also shows
  // that duplicates are no error.
  Exact<FWAddress_t> addresses257(257);
  for (uint32_t i = 0; i < 257; ++i) addresses257[i] = ipv4("10.0.0.2");
  Exact<FWRule_t> oneRule(1);
  oneRule[0] = rule(1);
  Exact<FWConnection_t> oneConnection(1);
  Exact<uint32_t> twoIds(2);
  twoIds[0] = 1;
  twoIds[1] = 2;
  Exact<FWRuleStat_t> twoStats(2);
  uint32_t count = 0, result = 0;

  runRows({
      {"spoofguard: count far past the limit, one record",
       [&] {
         // The block holds a single record, so a loop that read records before checking the count
         // would leave it at the second one.
         return FW_CreateSpoofGuard(lib, nullptr, nullptr, oneAddress.get(), 0xFFFFFFFFu, mac);
       },
       FW_STATUS_NOT_SUPPORTED},
      {"spoofguard: 257 records",
       [&] { return FW_CreateSpoofGuard(lib, nullptr, nullptr, addresses257.get(), 257, mac); },
       FW_STATUS_NOT_SUPPORTED},
      {"spoofguard: 256 records",
       [&] { return FW_CreateSpoofGuard(lib, nullptr, nullptr, addresses257.get(), 256, mac); },
       FW_STATUS_OK},
      {"address set: count past one message, one record",
       [&] {
         // The limit here is what fits in one message, not a fixed number of records, hence a
         // different status from the spoofguard rows.
         return FW_CreateAddrSet(lib, nullptr, nullptr, set, 1, 0xFFFFFFFFu, oneAddress.get());
       },
       FW_STATUS_INTEGER_TOO_LARGE},
      {"address set: one record",
       [&] { return FW_CreateAddrSet(lib, nullptr, nullptr, set, 1, 1, oneAddress.get()); },
       FW_STATUS_OK},
      {"ruleset: count past one message, one rule",
       [&] { return FW_CreateRuleSet(lib, nullptr, nullptr, rs, rs, 0xFFFFFFFFu, oneRule.get()); },
       FW_STATUS_INTEGER_TOO_LARGE},
      {"ruleset: one rule",
       [&] { return FW_CreateRuleSet(lib, nullptr, nullptr, rs, rs, 1, oneRule.get()); },
       FW_STATUS_OK},
      {"connections: count past one message, one record",
       [&] {
         return FW_SetConnectionByList(lib, nullptr, nullptr, 0xFFFFFFFFu, oneConnection.get(),
                                       &result);
       },
       FW_STATUS_INTEGER_TOO_LARGE},
      {"connections: one record",
       [&] {
         return FW_SetConnectionByList(lib, nullptr, nullptr, 1, oneConnection.get(), &result);
       },
       FW_STATUS_OK},
      {"rule statistics by id: count past one message, two ids",
       [&] {
         // This count governs two blocks at once: the ids that are read and the statistics that
         // are written. Both hold two entries, so going by the stated count would overrun either
         // of them.
         return FW_GetStatOfRuleSet(lib, nullptr, nullptr, rs, 0, 0xFFFFFFFFu, 0, twoIds.get(),
                                    twoStats.get(), &count);
       },
       FW_STATUS_INTEGER_TOO_LARGE},
      {"rule statistics by id: two ids",
       [&] {
         return FW_GetStatOfRuleSet(lib, nullptr, nullptr, rs, 0, 2, 0, twoIds.get(),
                                    twoStats.get(), &count);
       },
       FW_STATUS_OK},
  });
}

// Adds two texts from one unterminated block, sends them, and looks for them in the bytes the peer
// received. The handle gathers the attributes between its creation and FW_SetConnectionAttr, and
// must still be released afterwards.
TEST(InterfaceBounds, AnAttributeTextIsItsLengthAndNoMore) {
  CannedPeer peer;
  const FWConnection_t connection{};
  void* handle = nullptr;
  ASSERT_EQ(FW_CreateConnectionAttr(peer.lib(), nullptr, 0, &connection, &handle), FW_STATUS_OK);
  // Ten characters and no terminator, at the very end of their block.
  Exact<char> text(10);
  std::memcpy(text.get(), "abcdefghij", 10);
  EXPECT_EQ(FW_AddAttrSTR(handle, 1, text.get(), 10), FW_STATUS_OK);
  // Only the stated length may end this text: the block goes on with "defghij" after the third
  // character.
  EXPECT_EQ(FW_AddAttrSTR(handle, 2, text.get(), 3), FW_STATUS_OK);
  uint32_t result = 0;
  ASSERT_EQ(FW_SetConnectionAttr(peer.lib(), nullptr, nullptr, handle, &result), FW_STATUS_OK);
  // Must stop the test on failure, since the next line indexes the first body.
  ASSERT_EQ(peer.bodies.size(), 1u);
  // Built from iterators, so NUL bytes inside the message stay in the string and can be searched
  // for.
  const std::string body(peer.bodies[0].begin(), peer.bodies[0].end());
  // Newest first: "abc" padded with NULs, then all ten.
  const size_t first = body.find("abc");
  // substr throws when its start is npos, so a missing text has to end the test here.
  ASSERT_NE(first, std::string::npos);
  // Checks order as well as length. Were the ten characters first in the message, the search would
  // hit them and the four bytes would be "abcd". The explicit length 4 keeps the NUL in the
  // expected string.
  EXPECT_EQ(body.substr(first, 4), std::string("abc\0", 4));
  // The eleventh byte is a NUL that the source block does not hold, so it must come from the
  // library's own padding and not from a read past the block.
  EXPECT_NE(body.find(std::string("abcdefghij\0", 11)), std::string::npos);
  EXPECT_EQ(FW_ReleaseConnectionAttr(handle), FW_STATUS_OK);
}

// Each list call asks for 2 entries and has room for exactly 2, while the reply claims 1000.
// Trusting the reply would write past the block, so the count handed back must be 2 as well.
TEST(InterfaceBounds, RepliesFillNoMoreThanTheCallerMadeRoomFor) {
  CannedPeer peer(claimTooMany);
  FWLibHandle_t lib = peer.lib();
  const FWAddrSetID_t set = idOf<FWAddrSetID_t>("s");
  const FWRuleSetID_t rs = idOf<FWRuleSetID_t>("r");
  uint32_t count = 0;
  Exact<FWAddrSetID_t> names(2);
  Exact<FWAddress_t> addresses(2);
  Exact<FWAddrValid_t> valid(2);
  Exact<FWAddressStat_t> addressStats(2);
  Exact<FWAddrSetStat_t> setStats(2);
  Exact<FWRuleSetID_t> ruleSets(2);
  Exact<FWRule_t> rules(2);
  Exact<FWRuleStat_t> ruleStats(2);
  Exact<FWRuleDlb_t> dlbs(2);
  Exact<FWConnectionStat_t> connections(2);
  Exact<FWAddress_t> spoofed(2);
  uint32_t enabled = 0;
  fw_ether_t mac{};

  // Run by the loop below and not by runRows, because the shared count has to be reset before each
  // row and checked after it.
  const std::vector<Row> rows = {
      {"address set names",
       [&] { return FW_GetAddrSetList(lib, nullptr, nullptr, 1, 2, 0, names.get(), &count); },
       FW_STATUS_OK},
      {"addresses",
       [&] {
         return FW_GetAddressOfAddrSet(lib, nullptr, nullptr, set, 2, 0, addresses.get(), &count);
       },
       FW_STATUS_OK},
      {"valid flags",
       [&] {
         return FW_GetAddrValidOfAddrSet(lib, nullptr, nullptr, set, 2, 0, valid.get(), &count);
       },
       FW_STATUS_OK},
      {"address statistics",
       [&] {
         return FW_GetAddressStatOfAddrSet(lib, nullptr, nullptr, set, 2, 0, 0, addressStats.get(),
                                           &count);
       },
       FW_STATUS_OK},
      {"address set statistics",
       [&] {
         return FW_GetAddrSetStatList(lib, nullptr, nullptr, 1, 2, 0, setStats.get(), &count);
       },
       FW_STATUS_OK},
      {"ruleset names",
       [&] { return FW_GetRuleSetList(lib, nullptr, nullptr, 2, 0, ruleSets.get(), &count); },
       FW_STATUS_OK},
      {"rules",
       [&] {
         return FW_GetRuleOfRuleSet(lib, nullptr, nullptr, rs, 0, 2, 0, nullptr, rules.get(),
                                    &count);
       },
       FW_STATUS_OK},
      {"rule statistics",
       [&] {
         // The null pointer stands where the earlier test passes its two ids, so these statistics
         // are asked for without a list of ids.
         return FW_GetStatOfRuleSet(lib, nullptr, nullptr, rs, 0, 2, 0, nullptr, ruleStats.get(),
                                    &count);
       },
       FW_STATUS_OK},
      {"load balancing",
       [&] {
         return FW_GetDlbOfRuleSet(lib, nullptr, nullptr, rs, 0, 2, 0, nullptr, dlbs.get(), &count);
       },
       FW_STATUS_OK},
      {"connections",
       [&] { return FW_GetConnectionStat(lib, nullptr, nullptr, 2, 0, connections.get(), &count); },
       FW_STATUS_OK},
  };
  for (const Row& row : rows) {
    // Without the reset, a call that never set the count would pass on the 2 left by the row
    // before.
    count = 0;
    EXPECT_EQ(row.call(), row.expected) << row.what;
    EXPECT_EQ(count, 2u) << row.what;
  }
  // The spoofguard entry tells how many it holds and copies none that do not fit.
  count = 2;
  // Here count works both ways: it goes in as the room, 2, and comes back as the number claimed,
  // 1000. Unlike the lists above, a reply that does not fit is an error and is not cut down to the
  // room.
  EXPECT_EQ(FW_CheckSpoofGuard(lib, nullptr, nullptr, &enabled, spoofed.get(), &count, &mac),
            FW_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(count, kClaimed);
}

// Gives the same broken message to each parser that takes a pointer and a length. In protobuf
// encoding 0x0a opens field 1 as a length-delimited value and 0x7f gives its length as 127, yet
// the block ends right there, so a parser that believed the length would read 127 bytes beyond it.
TEST(InterfaceBounds, BytesAreParsedNoFurtherThanTheirLength) {
  // A field that announces more bytes than the block holds, at its end.
  const std::unique_ptr<Exact<char>> truncated(exactCopy(std::string("\x0a\x7f", 2)));
  const void* data = truncated->get();
  const uint32_t length = truncated->count();
  FWPBHandle_t pb = nullptr;
  FWFlowConfig_t flowConfig{};
  FWGlobalConfig_t global{};
  FWThresholds_t thresholds{};
  FWFlowRequestParams_t request{};
  ContainerNameSet_t* changed = nullptr;
  CQrelFWRuleService* service = nullptr;
  // The status depends on the entry point: the IPFIX controller answers an invalid input buffer
  // where the others answer a parsing error.
  runRows({
      {"ruleset configuration",
       [&] { return FW_LoadPBConfig(data, length, QREL_CFG_RULESET, &pb); },
       FW_STATUS_PARSING_ERROR},
      {"flow configuration", [&] { return FW_LoadFlowConfig(data, length, &flowConfig); },
       FW_STATUS_PARSING_ERROR},
      {"global configuration", [&] { return FW_LoadGlobalConfig(data, length, &global); },
       FW_STATUS_PARSING_ERROR},
      {"thresholds", [&] { return FW_LoadDFWThresholds(data, length, &thresholds); },
       FW_STATUS_PARSING_ERROR},
      {"flow request", [&] { return FW_LoadFlowRequest(data, length, &request); },
       FW_STATUS_PARSING_ERROR},
      {"IPFIX configuration", [&] { return IpfixController_LoadConfig(data, length); },
       FW_STATUS_INVALID_INPUT_BUFFER},
      {"container set",
       [&] { return ContainerService_ApplyContainerSetData(data, length, &changed); },
       FW_STATUS_PARSING_ERROR},
      {"rule service", [&] { return RuleService_NewFromBuffer(data, length, &service); },
       FW_STATUS_PARSING_ERROR},
  });
}

// First measures how much each output needs, then offers exactly that much and one byte less. The
// exact row shows that no spare room is demanded, the short row that the shortage is noticed
// before anything is written past the end.
TEST(InterfaceBounds, OutputsFitTheSizeGivenOrAreRefused) {
  FWThresholds_t thresholds{};
  thresholds.confCpu = 80;
  thresholds.confCps = 100000;
  // The encoded size: the smallest buffer that takes it.
  uint32_t encoded = 64;
  uint8_t probe[64];
  // Tries one byte less until the encoder refuses. If the encoding took 5 bytes, sizes 63 down to
  // 5 would succeed and lower encoded to 5, then 4 would fail and leave it there.
  while (encoded > 0 && FW_EncodeDFWThresholds(&thresholds, probe, encoded - 1) == FW_STATUS_OK)
    --encoded;
  // Keeps the short block at one byte or more. At size 0 Exact would allocate a spare byte, and a
  // write of one byte would go unnoticed.
  ASSERT_GT(encoded, 1u);
  Exact<uint8_t> exactThresholds(encoded), shortThresholds(encoded - 1, 0xEE);
  PBContext_t context{};
  context.cfgType = QREL_CFG_SERVICE_PROFILE_SET;
  std::snprintf(context.id, sizeof context.id, "%s", "set-1");
  uint32_t needed = 0;
  uint8_t room[256];
  // Run once with ample room to learn the size. The other encoder is measured separately below, so
  // the two sizes need not be equal.
  ASSERT_EQ(QrelTarn_ContextToBinary(&context, room, sizeof room, &needed), 0u);
  uint32_t pbNeeded = 0;
  ASSERT_EQ(FW_PBContextToBinary(&context, room, sizeof room, &pbNeeded), FW_STATUS_OK);

  Exact<uint8_t> exactResponse(needed), shortResponse(needed - 1);
  Exact<uint8_t> exactPB(pbNeeded), shortPB(pbNeeded - 1);
  uint32_t length = 0;
  Exact<FWRule_t> rules(1);
  rules[0] = rule(7);
  char ruleText[512] = {};
  ASSERT_EQ(FW_GetRuleString(rules.get(), 1, ruleText, sizeof ruleText), FW_STATUS_OK);
  // The terminator counts towards the room. The short block therefore has space for all the
  // characters but not for the NUL, which is the easiest case to get wrong by one.
  const uint32_t ruleBytes = static_cast<uint32_t>(std::strlen(ruleText)) + 1;
  Exact<char> exactRuleText(ruleBytes), shortRuleText(ruleBytes - 1);
  Exact<FWAddress_t> addresses(1);
  addresses[0] = ipv4("192.0.2.1");
  char addressText[128] = {};
  ASSERT_EQ(FW_GetAddressString(addresses.get(), 1, addressText, sizeof addressText), FW_STATUS_OK);
  const uint32_t addressBytes = static_cast<uint32_t>(std::strlen(addressText)) + 1;
  Exact<char> exactAddressText(addressBytes), shortAddressText(addressBytes - 1);
  // Filled to the last byte, so only the length argument ends it. The output has 25 bytes: the 24
  // characters and a terminator.
  Exact<char> sslText(24, 'x');
  Exact<char> sslOut(25);
  Exact<uint16_t> ethertypes(2);
  Exact<uint8_t> protocols(2);
  int stored = 0;

  runRows({
      {"thresholds, exact",
       [&] { return FW_EncodeDFWThresholds(&thresholds, exactThresholds.get(), encoded); },
       FW_STATUS_OK},
      {"thresholds, a byte short",
       [&] { return FW_EncodeDFWThresholds(&thresholds, shortThresholds.get(), encoded - 1); },
       FW_STATUS_BUFFER_TOO_SMALL},
      {"service response, exact",
       [&] { return QrelTarn_ContextToBinary(&context, exactResponse.get(), needed, &length); }, 0},
      {"service response, a byte short",
       [&] { return QrelTarn_ContextToBinary(&context, shortResponse.get(), needed - 1, &length); },
       4},
      {"configuration response, exact",
       [&] { return FW_PBContextToBinary(&context, exactPB.get(), pbNeeded, &length); },
       FW_STATUS_OK},
      {"configuration response, a byte short",
       [&] { return FW_PBContextToBinary(&context, shortPB.get(), pbNeeded - 1, &length); },
       FW_STATUS_BUFFER_TOO_SMALL},
      {"rule text, exact",
       [&] { return FW_GetRuleString(rules.get(), 1, exactRuleText.get(), ruleBytes); },
       FW_STATUS_OK},
      {"rule text, a byte short",
       [&] { return FW_GetRuleString(rules.get(), 1, shortRuleText.get(), ruleBytes - 1); },
       FW_STATUS_BUFFER_TOO_SMALL},
      {"address text, exact",
       [&] {
         return FW_GetAddressString(addresses.get(), 1, exactAddressText.get(), addressBytes);
       },
       FW_STATUS_OK},
      {"address text, a byte short",
       [&] {
         // A short buffer gives an out-of-memory status here, while the rule text answers that the
         // buffer is too small. Callers have to handle the two differently.
         return FW_GetAddressString(addresses.get(), 1, shortAddressText.get(), addressBytes - 1);
       },
       FW_STATUS_OUT_OF_MEMORY},
      {"TLS text of 24 bytes without a terminator",
       [&] { return sslinfo2string(sslText.get(), 24, sslOut.get(), 25) ? 0u : 1u; }, 0},
      {"ethertypes beyond the room",
       [&] {
         // Three values with room for two: the call still succeeds and stores 2, so the surplus is
         // dropped without an error. The row turns that result into 0 for a pass and 1 for a
         // failure.
         return string2ethertypes("1,2,3", ethertypes.get(), 2, &stored) && stored == 2 ? 0u : 1u;
       },
       0},
      {"protocols beyond the room",
       [&] {
         return string2protocols("6,17,1", protocols.get(), 2, &stored) && stored == 2 ? 0u : 1u;
       },
       0},
  });
}

// These functions take a record without any length, so only the record's fixed size bounds them.
// The blocks are filled with extreme values to draw out any index or count taken from the record
// unchecked.
TEST(InterfaceBounds, FixedRecordsAreReadWithinTheirSize) {
  Exact<FWFlowExclusion_t> exclusion(1);
  // Every item present, the counts far past their fields.
  ByteOrder::LE::put32(exclusion.get(), 0, 0xFFFFFFFFu);
  reinterpret_cast<uint8_t*>(exclusion.get())[8] = 200;
  reinterpret_cast<uint8_t*>(exclusion.get())[9] = 200;
  std::string printed;
  PrintFlowExclusion(collect, &printed, exclusion.get());
  // Only shows that something was printed. Whether the reads stayed inside the record is for the
  // address sanitizer to tell.
  EXPECT_FALSE(printed.empty());

  Exact<FWFlowRecord_t> flow(1, 0xAB);
  const FWFlowFields fields = decodeFlowRecord(*flow.get());
  // With each byte of the record set to 0xAB, a one-byte field must decode to 0xAB wherever it
  // lies, so the check does not depend on the offset.
  EXPECT_EQ(fields.protocol, 0xAB);
}

}  // namespace
