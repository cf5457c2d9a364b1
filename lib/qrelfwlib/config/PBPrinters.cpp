// Sets as comma-separated rule-language texts, for the configuration printers.
#include <cstdio>
#include <memory>

#include "config/QrelFWProtoBuf.h"
#include "model/QrelFWAddress.h"

namespace QrelFirewall {

namespace {

// Calls `fn` once per member, with the separator in front of all but the first: {a, b} gives "a",
// then ", b". An empty set makes no call. The text passed lives only until `fn` returns.
template <typename Set, typename Text>
void printJoined(fw_pretty_printing_t fn, void* ctx, const Set& set, Text text) {
  bool first = true;
  for (const auto& member : set) {
    fn(ctx, first ? "%s" : ", %s", text(member).c_str());
    first = false;
  }
}

}  // namespace

void CQrelFWProtoBuf::PrintAddrSet(fw_pretty_printing_t fn, void* ctx, const PBAddrSet_t& addrs) {
  printJoined(fn, ctx, addrs, [](const FWAddress_t& record) {
    std::unique_ptr<CQrelFWAddress> address(CQrelFWAddress::newFromMsgBuf(&record));
    // A record that makes no address prints as empty text, but its separator stays.
    return address ? address->toString() : std::string();
  });
}

void CQrelFWProtoBuf::PrintStringSet(fw_pretty_printing_t fn, void* ctx,
                                     const PBStringSet_t& names) {
  printJoined(fn, ctx, names, [](const std::string& name) { return name; });
}

void CQrelFWProtoBuf::PrintVnicSet(fw_pretty_printing_t fn, void* ctx, const PBVnicSet_t& vnics) {
  printJoined(fn, ctx, vnics, [](const FWVnicId_t& vnic) { return PBVnicText(vnic); });
}

// The 16 bytes print as a UUID of 36 characters, then a dot and the index padded to at least three
// digits: 7 ends in ".007", 1234 in ".1234".
std::string PBVnicText(const FWVnicId_t& vnic) {
  const uint8_t* u = vnic.uuid;
  char text[64];
  snprintf(text, sizeof text,
           "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x.%03d", u[0], u[1],
           u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15],
           vnic.index);
  return text;
}

}  // namespace QrelFirewall
