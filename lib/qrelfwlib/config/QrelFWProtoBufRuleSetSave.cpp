// Saving a ruleset: the file as loaded, and beside it the "_update"
// companion holding every container replaced since, which the next load
// applies again.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"
#include "config/QrelFWProtoBufAddrSet.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/AddressText.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWPreparedSave.h"

namespace QrelFirewall {

namespace {

// Byte offsets into FWAddress_t::raw, with the address at 4. A second field follows directly: at 4
// + 4 = 8 for IPv4, 4 + 16 = 20 for IPv6 and 4 + 6 = 10 for a MAC. A range end and a prefix length
// share an offset because a record is one kind or the other.
constexpr size_t kIPv4Offset = 4;
constexpr size_t kIPv4EndOffset = 8;
constexpr size_t kIPv4PrefixOffset = 8;
constexpr size_t kIPv6Offset = 4;
constexpr size_t kIPv6EndOffset = 20;
constexpr size_t kIPv6PrefixOffset = 20;
constexpr size_t kMacOffset = 4;
constexpr size_t kMacMaskOffset = 10;

// Copies the bytes unswapped, so the record must hold the address in network order, as in_addr
// does; memcpy also spares `raw` any alignment need.
std::string ipv4At(const FWAddress_t& a, size_t offset) {
  in_addr address{};
  std::memcpy(&address, a.raw + offset, sizeof address);
  return AddressText::ipv4(address);
}

std::string ipv6At(const FWAddress_t& a, size_t offset) {
  in6_addr address{};
  std::memcpy(&address, a.raw + offset, sizeof address);
  return AddressText::ipv6(address);
}

std::string prefixed(const std::string& address, const FWAddress_t& a, size_t offset) {
  return address + "/" + std::to_string(ByteOrder::LE::get8(a.raw, offset));
}

// The container text of a member; empty for a kind loading never stores.
std::string memberText(const FWAddress_t& a, bool mac) {
  // A member whose kind does not fit the container, such as an IP address in a MAC set, also gives
  // an empty text, which addAddressContainer leaves out.
  switch (a.type()) {
    case FW_ADDR_IPV4:
      return mac ? "" : ipv4At(a, kIPv4Offset);
    case FW_ADDR_IPV6:
      return mac ? "" : ipv6At(a, kIPv6Offset);
    case FW_ADDR_IPV4_RANGE:
      return mac ? "" : ipv4At(a, kIPv4Offset) + "-" + ipv4At(a, kIPv4EndOffset);
    case FW_ADDR_IPV6_RANGE:
      return mac ? "" : ipv6At(a, kIPv6Offset) + "-" + ipv6At(a, kIPv6EndOffset);
    case FW_ADDR_IPV4_CIDR:
      return mac ? "" : prefixed(ipv4At(a, kIPv4Offset), a, kIPv4PrefixOffset);
    case FW_ADDR_IPV6_CIDR:
      return mac ? "" : prefixed(ipv6At(a, kIPv6Offset), a, kIPv6PrefixOffset);
    case FW_ADDR_ETHER:
      return mac ? AddressText::mac(a.raw + kMacOffset) : "";
    case FW_ADDR_ETHER_MASK:
      return mac ? AddressText::mac(a.raw + kMacOffset) + "/" +
                       AddressText::mac(a.raw + kMacMaskOffset)
                 : "";
    default:
      return "";
  }
}

// The returned container is owned by `set` and must not be deleted or used after it. REPLACE marks
// its list as the whole content, not an addition.
tarn::Container* newContainer(tarn::ContainerSet& set, tarn::ContainerType type,
                              const std::string& id) {
  tarn::Container* c = set.add_container();
  c->set_type(type);
  c->set_action(tarn::REPLACE);
  c->set_id(id);
  c->set_generationnumber(0);
  return c;
}

void addAddressContainer(tarn::ContainerSet& set, const PBContainerMap_t& map,
                         const std::string& id, bool mac) {
  tarn::Container* c = newContainer(set, mac ? tarn::MACSET : tarn::IPSET, id);
  // The name must have an entry in `map`, since at() throws std::out_of_range otherwise: whoever
  // adds a name to a set of new containers has to store the container too.
  for (const FWAddress_t& member : *map.at(id)) {
    std::string text = memberText(member, mac);
    if (!text.empty()) c->add_address(text);
  }
}

}  // namespace

FWStatus_t CQrelFWProtoBufRuleSet::save(const char* path) {
  // The companion belongs to the ruleset file beside it: a failure writing
  // either leaves both as they were.
  PreparedSave file;
  // Both files are prepared before either is committed, so the early returns below leave with
  // nothing committed.
  if (!prepareSave(file, path)) return FW_STATUS_CANNOT_SAVE_FILE;
  std::unique_ptr<CQrelFWProtoBufAddrSet> updates;
  const FWStatus_t status = updatedContainers(updates);
  if (status != FW_STATUS_OK) return status;
  const std::string companionPath = std::string(path) + "_update";
  PreparedSave companion;
  // There is no test for an empty update: with nothing replaced, the companion is saved as a set
  // without containers.
  if (!updates->prepareSave(companion, companionPath.c_str())) return FW_STATUS_CANNOT_SAVE_FILE;
  const bool saved = CommitTogether({&file, &companion});
  if (file.committed()) LogSaved(path);
  if (!saved) return FW_STATUS_CANNOT_SAVE_FILE;
  LogSaved(companionPath.c_str());
  return FW_STATUS_OK;
}

// Sets `out` only on success. The current contents are read from the converted maps, and the sets
// of new names choose which containers go in.
FWStatus_t CQrelFWProtoBufRuleSet::updatedContainers(
    std::unique_ptr<CQrelFWProtoBufAddrSet>& out) const {
  try {
    tarn::ContainerSet set;
    set.set_action(tarn::REPLACE);
    set.set_id("UpdatedAddrSets");
    for (const std::string& id : m_new_ip_containers)
      addAddressContainer(set, m_ip_containers, id, false);
    for (const std::string& id : m_new_mac_containers)
      addAddressContainer(set, m_mac_containers, id, true);
    for (const std::string& id : m_new_tags) {
      tarn::Container* c = newContainer(set, tarn::VNICSET, id);
      for (const FWVnicId_t& vnic : *m_tags.at(id)) {
        char text[64] = {};
        // A vNIC whose id cannot be written as text is left out, and the rest of the tag is still
        // saved.
        if (vnicid2string(vnic.uuid, vnic.index, text, sizeof text)) c->add_address(text);
      }
    }
    for (const std::string& id : m_new_hosts) {
      tarn::Container* c = newContainer(set, tarn::HOSTSET, id);
      // Hosts are kept as text already, so they need no conversion.
      for (const std::string& host : *m_hosts.at(id)) c->add_address(host);
    }
    std::string bytes;
    if (!set.SerializeToString(&bytes)) {
      Log(LOG_ERR, "[ERROR] Failed to serialize updated addrsets\n");
      return FW_STATUS_INTERNAL_ERROR;
    }
    // The set is passed on as serialized bytes, so the companion is built from a message just as a
    // received one would be.
    out =
        std::make_unique<CQrelFWProtoBufAddrSet>(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    // Keeps its own error line; the status goes up unchanged.
    Log(LOG_ERR, "[ERROR] save updated addrsets error %d: %s\n", static_cast<int>(e.getCode()),
        e.what());
    return e.getCode();
  }
}

}  // namespace QrelFirewall
