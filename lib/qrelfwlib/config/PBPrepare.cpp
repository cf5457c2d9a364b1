// Normalising containers and address specs before they are converted: ids
// bounded to what a kernel address set can be named, IP ranges split into
// the CIDR blocks that address sets hold.
#include <netinet/in.h>

#include <cstring>
#include <string>

#include "config/QrelFWProtoBuf.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/QrelFWAddressRecordText.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWRange.h"
#include "support/QrelFWUtilAddress.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace {

// With its terminator, an id of this length just fills the 36-byte buffer of PrepareAddressSpec.
constexpr size_t kMaxContainerIdLength = 35;

// A block stays a block, /32 and /128 included, so that it prints as one.
bool collectIPv4Block(void* blocks, in_addr network, unsigned prefix) {
  // Zeroed first, so the bytes a block does not use are the same in each record. `blocks` must
  // point to the PBAddrSet_t that splitRange passes; being a set, it keeps a block that two ranges
  // share once.
  FWAddress_t record{};
  record.setType(FW_ADDR_IPV4_CIDR);
  std::memcpy(record.payload(), &network.s_addr, 4);
  record.raw[FWAddress_t::kIPv4PrefixOffset] = static_cast<uint8_t>(prefix);
  static_cast<PBAddrSet_t*>(blocks)->insert(record);
  return true;
}

bool collectIPv6Block(void* blocks, in6_addr network, unsigned prefix) {
  FWAddress_t record{};
  record.setType(FW_ADDR_IPV6_CIDR);
  std::memcpy(record.payload(), network.s6_addr, 16);
  record.raw[FWAddress_t::kIPv6PrefixOffset] = static_cast<uint8_t>(prefix);
  static_cast<PBAddrSet_t*>(blocks)->insert(record);
  return true;
}

bool splitRange(const FWAddress_t& range, PBAddrSet_t& blocks) {
  if (range.type() == FW_ADDR_IPV4_RANGE) {
    in_addr first, last;
    std::memcpy(&first.s_addr, range.payload(), 4);
    std::memcpy(&last.s_addr, range.payload() + 4, 4);
    return ipv4range2cidr(first, last, &blocks, collectIPv4Block);
  }
  in6_addr first, last;
  std::memcpy(first.s6_addr, range.payload(), 16);
  std::memcpy(last.s6_addr, range.payload() + 16, 16);
  return ipv6range2cidr(first, last, &blocks, collectIPv6Block);
}

struct RangeWording {
  const char* restore;
  const char* add;
};

// Rebuilds the list only when it holds a range: first the other texts,
// sorted and without repeats, then the ranges' blocks in address order.
void expandRanges(google::protobuf::RepeatedPtrField<std::string>& list,
                  const RangeWording& wording) {
  PBStringSet_t kept;
  PBAddrSet_t blocks;
  bool rangeFound = false;
  for (const std::string& text : list) {
    FWAddress_t record{};
    // Each text is parsed, ranges or not, so a bad one throws even in a list without ranges. The
    // list is still untouched at that point.
    if (!string2ip(text.c_str(), &record)) throw CInvalidAddressException(text.c_str());
    if (record.type() == FW_ADDR_IPV4_RANGE || record.type() == FW_ADDR_IPV6_RANGE) {
      rangeFound = true;
      if (!splitRange(record, blocks)) throw CInvalidAddressException(text.c_str());
    } else {
      kept.insert(text);
    }
  }
  // Without a range the list keeps its order and its repeats.
  if (!rangeFound) return;
  list.Clear();
  for (const std::string& text : kept) {
    if (LogLevel(FW_LOG_PROTOBUF) > 1)
      Log(LOG_DEBUG, wording.restore, LogName(FW_LOG_PROTOBUF), text.c_str());
    list.Add()->assign(text);
  }
  for (const FWAddress_t& block : blocks) {
    char text[128];
    ip2string(&block, text, sizeof text);
    if (LogLevel(FW_LOG_PROTOBUF) > 1) Log(LOG_DEBUG, wording.add, LogName(FW_LOG_PROTOBUF), text);
    list.Add()->assign(text);
  }
}

}  // namespace

// A container's own id is refused when too long, whereas PrepareAddressSpec tries to shorten the
// ids it refers to. The check comes first, so a refused container keeps its addresses as they
// were.
void CQrelFWProtoBuf::PrepareContainer(tarn::Container& c) {
  if (c.id().size() > kMaxContainerIdLength) throw CIDTooLongException(c.id().c_str());
  expandRanges(*c.mutable_address(), {"[DEBUG(%s)]     restore ip address %s\n",
                                      "[DEBUG(%s)]     add ip/cidr from range: %s\n"});
}

void CQrelFWProtoBuf::PrepareAddressSpec(tarn::AddressSpec& spec) {
  // Ids are replaced in place and keep their positions; one of up to 35 characters stays as it is,
  // and a longer one that cannot be shortened throws.
  for (std::string& id : *spec.mutable_addressids()) {
    if (id.size() <= kMaxContainerIdLength) continue;
    char shortened[36];
    if (!containerid2addrsetid(id, shortened)) throw CIDTooLongException(id.c_str());
    id.assign(shortened);
  }
  expandRanges(*spec.mutable_ipaddress(), {"[DEBUG(%s)]     restore local ip address %s\n",
                                           "[DEBUG(%s)]     add local ip/cidr from range: %s\n"});
}

}  // namespace QrelFirewall
