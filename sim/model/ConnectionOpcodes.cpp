// A filter's connections (opcodes 21, 22, 30, 37, 47, 48) and the
// connection-attribute request (49), which the model keeps as it arrived so
// that `show` can tell what was sent.
#include <cstring>

#include "AttributeArea.h"
#include "FirewallOpcodes.h"
#include "Handlers.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;

constexpr size_t kCountAnswer = 4;
constexpr size_t kStatStart = 4, kStatCount = 12, kStatReturned = 16, kStatRecords = 20;
constexpr size_t kListCount = 0, kListResult = 4, kListRecords = 8, kConnectionSize = 40;
constexpr size_t kFilterResult = 80;
constexpr size_t kAttrResult = 4, kAttrWord = 8, kAttrConnection = 12, kAttrCount = 52;
constexpr size_t kAttrBytes = 54, kAttrArea = 56;

void getConnectionCount(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  // The number goes at offset 4; the first word of the body is left as it came.
  const auto n = static_cast<uint32_t>(fw.settings.connections.size());
  LE::put32(cmd.body(), kCountAnswer, answeredCount(cmd, n));
}

// The start is the position of the first connection wanted.
void getConnectionStat(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  const std::vector<ConnectionRecord>& all = fw.settings.connections;
  // The start is a 64-bit big-endian number, unlike the little-endian count after it, and fills
  // bytes 4 to 11.
  const uint64_t start = ByteOrder::BE::get64(body, kStatStart);
  const uint32_t count = LE::get32(body, kStatCount);
  uint32_t n = 0;
  for (uint64_t i = start; i < all.size() && n < count; ++i, ++n)
    std::memcpy(body + kStatRecords + kConnectionRecordSize * n, all[i].data(),
                kConnectionRecordSize);
  // A start at or past the end gives 0 here. With 10 connections, start 8 and count 5, two records
  // are written and the answer is 2.
  LE::put32(body, kStatReturned, answeredCount(cmd, n));
}

void clearAllConnection(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  // Counted before the clear, because the answer is how many connections were dropped.
  const auto n = static_cast<uint32_t>(fw.settings.connections.size());
  fw.settings.connections.clear();
  LE::put32(cmd.body(), 0, answeredCount(cmd, n));
}

// What setting connections does belongs to the module; it answers success.
void setConnectionByList(SimHost&, LibraryCommand& cmd, SimFirewall&) {
  // Neither the list nor the stored connections are touched; this and the next two handlers differ
  // only in where the result word lies.
  LE::put32(cmd.body(), kListResult, 0);
}
void setConnectionByFilter(SimHost&, LibraryCommand& cmd, SimFirewall&) {
  LE::put32(cmd.body(), kFilterResult, 0);
}
void setAllConnection(SimHost&, LibraryCommand& cmd, SimFirewall&) {
  LE::put32(cmd.body(), 0, 0);
}

void setConnectionAttr(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  const uint8_t* body = cmd.body();
  SimAttributeRequest req;
  req.word = LE::get32(body, kAttrWord);
  std::memcpy(req.connection.data(), body + kAttrConnection, kConnectionSize);
  req.count = LE::get16(body, kAttrCount);
  req.bytes = LE::get16(body, kAttrBytes);
  // The area is everything from offset 56 to the end of the body, so its length comes from the
  // body and not from the byte count stored beside it.
  req.area.assign(body + kAttrArea, body + cmd.bodySize());
  // Parsed only as a check, before anything is stored: a malformed area leaves the last good
  // request in place.
  if (!parseAttributeArea(req.area, req.count)) return cmd.setStatus(Msg::kStatusBadMessage);
  fw.settings.lastAttributes = std::move(req);
  // Written through cmd.body(), since `body` is a pointer to const here.
  LE::put32(cmd.body(), kAttrResult, 0);
}

}  // namespace

void registerConnectionOpcodes(SimHost& host) {
  addFirewallOpcode(host, 21, {8}, getConnectionCount);
  addFirewallOpcode(host, 22, {kStatRecords, kConnectionRecordSize, kStatCount}, getConnectionStat);
  addFirewallOpcode(host, 30, {kListRecords, kConnectionSize, kListCount}, setConnectionByList);
  addFirewallOpcode(host, 37, {4}, clearAllConnection);
  addFirewallOpcode(host, 47, {84}, setConnectionByFilter);
  addFirewallOpcode(host, 48, {4}, setAllConnection);
  // The count at kAttrBytes is in bytes, so the entry size is 1 where the other requests have
  // whole records.
  addFirewallOpcode(host, 49, {kAttrArea, 1, kAttrBytes, 2}, setConnectionAttr);
}

}  // namespace Sim
