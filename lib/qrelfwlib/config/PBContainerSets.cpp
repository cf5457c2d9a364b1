// Containers and address specs of the daemon's messages as ordered sets.
#include <cstdio>
#include <memory>
#include <string>

#include "config/PBIPText.h"
#include "config/PBLog.h"
#include "config/PBNameTables.h"
#include "config/QrelFWProtoBuf.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/QrelFWAddressRecordText.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

// Turns the texts of containers and address specs into ordered sets, and compares a container with
// a set already held. IP and MAC texts share addressSet, which takes the parser and a logging
// callback; vNICs need their own loop because their parser fills a uuid and an index, and hosts
// are kept as plain text. A text that does not parse throws, so a caller gets a full set or none.
// The Refuse functions turn undefined or clashing containers into exceptions.
typedef bool (*AddressParser)(const char* text, FWAddress_t* out);

// Serves only the debug line of IPContainer2Set: a record of any other type is logged as ipv4.
bool isIPv6Record(const FWAddress_t& a) {
  return a.type() == FW_ADDR_IPV6 || a.type() == FW_ADDR_IPV6_CIDR;
}

// Every text into the set; the first that does not parse throws with it.
template <typename Texts, typename Found>
std::unique_ptr<PBAddrSet_t> addressSet(const Texts& texts, AddressParser parse, Found found) {
  auto set = std::make_unique<PBAddrSet_t>();
  for (const std::string& text : texts) {
    // A fresh zeroed record for each text, so nothing of the previous address is left in bytes the
    // parser does not write.
    FWAddress_t record{};
    if (!parse(text.c_str(), &record)) throw CInvalidAddressException(text.c_str());
    // Runs before the insert and for each text, so a repeated address is logged twice but held
    // once: the count logged at the end can be lower than the number of found lines.
    found(record, text);
    set->insert(record);
  }
  return set;
}

}  // namespace

std::unique_ptr<PBAddrSet_t> CQrelFWProtoBuf::IPContainer2Set(const tarn::Container& c) {
  auto set =
      addressSet(c.address(), PBIPTextRecord, [](const FWAddress_t& a, const std::string& t) {
        PB_DEBUG(1, "      found ipv%s address %s\n", isIPv6Record(a) ? "6" : "4", t.c_str());
      });
  PB_DEBUG(0, "  prepared ip container %s with %d addresses\n", c.id().c_str(),
           static_cast<int>(set->size()));
  return set;
}

std::unique_ptr<PBAddrSet_t> CQrelFWProtoBuf::MACContainer2Set(const tarn::Container& c) {
  auto set = addressSet(c.address(), string2mac, [](const FWAddress_t&, const std::string& t) {
    PB_DEBUG(1, "      found mac address %s\n", t.c_str());
  });
  PB_DEBUG(0, "  prepared mac container %s with %d addresses\n", c.id().c_str(),
           static_cast<int>(set->size()));
  return set;
}

std::unique_ptr<PBAddrSet_t> CQrelFWProtoBuf::IPAddressSpec2Set(const tarn::AddressSpec& spec,
                                                                const char* id) {
  // The id serves only the log line below; it has no part in the set.
  auto set =
      addressSet(spec.ipaddress(), PBIPTextRecord, [](const FWAddress_t&, const std::string& t) {
        PB_DEBUG(1, "      found ip address %s\n", t.c_str());
      });
  PB_DEBUG(0, "  prepared local ip container %s with %d addresses\n", id,
           static_cast<int>(set->size()));
  return set;
}

std::unique_ptr<PBAddrSet_t> CQrelFWProtoBuf::MACAddressSpec2Set(const tarn::AddressSpec& spec,
                                                                 const char* id) {
  auto set =
      addressSet(spec.macaddress(), string2mac, [](const FWAddress_t&, const std::string& t) {
        PB_DEBUG(1, "      found mac address %s\n", t.c_str());
      });
  PB_DEBUG(0, "  prepared local mac container %s with %d addresses\n", id,
           static_cast<int>(set->size()));
  return set;
}

std::unique_ptr<PBVnicSet_t> CQrelFWProtoBuf::VnicContainer2Set(const tarn::Container& c) {
  auto set = std::make_unique<PBVnicSet_t>();
  for (const std::string& text : c.address()) {
    FWVnicId_t vnic{};
    // One bad text gives up the whole container; the entries gathered so far go with the
    // unique_ptr.
    if (!string2vnicid(vnic.uuid, &vnic.index, text.c_str()))
      throw CInvalidAddressException(text.c_str());
    PB_DEBUG(1, "      found vnic %s\n", text.c_str());
    set->insert(vnic);
  }
  PB_DEBUG(0, "  prepared vnic tag %s with %d vnics\n", c.id().c_str(),
           static_cast<int>(set->size()));
  return set;
}

std::unique_ptr<PBStringSet_t> CQrelFWProtoBuf::HostContainer2Set(const tarn::Container& c) {
  auto set = std::make_unique<PBStringSet_t>();
  for (const std::string& text : c.address()) {
    PB_DEBUG(1, "      found host %s\n", text.c_str());
    // Host names are not parsed or checked, so nothing is refused here and even an empty text
    // becomes an entry.
    set->insert(text);
  }
  PB_DEBUG(0, "  prepared host set %s with %d hosts\n", c.id().c_str(),
           static_cast<int>(set->size()));
  return set;
}

void CQrelFWProtoBuf::RefuseUndefinedContainer(const std::string& id) {
  char text[64];
  // The buffer holds 63 characters, of which the fixed words take 35. An id of up to 28 characters
  // leaves the sentence whole; a longer one costs its end but cannot overrun the buffer.
  std::snprintf(text, sizeof text, "Container %s is used but not defined!", id.c_str());
  throw CUnsupportedException(FW_STATUS_PARSING_ERROR, text);
}

void CQrelFWProtoBuf::RefuseContainerTypeClash(const std::string& id, int heldType, int otherType) {
  char text[128];
  // The type already held is named first, the newly met one second, so callers must keep that
  // order for the message to read correctly.
  std::snprintf(text, sizeof text, "container %s is defined twice with other types: %s and %s",
                id.c_str(), PBContainerTypeName(heldType), PBContainerTypeName(otherType));
  throw CUnsupportedException(FW_STATUS_PARSING_ERROR, text);
}

void CQrelFWProtoBuf::RefuseContainerAddressClash(const std::string& id) {
  char text[128];
  std::snprintf(text, sizeof text, "container %s is defined twice with other addresses",
                id.c_str());
  throw CUnsupportedException(FW_STATUS_PARSING_ERROR, text);
}

bool CQrelFWProtoBuf::IsSameVnicSet(const tarn::Container& c, const PBVnicSet_t& vnics) {
  // Unequal counts settle the answer before any text is parsed, so a malformed address throws only
  // when the counts agree.
  if (static_cast<size_t>(c.address_size()) != vnics.size()) return false;
  for (const std::string& text : c.address()) {
    FWVnicId_t vnic{};
    if (!string2vnicid(vnic.uuid, &vnic.index, text.c_str()))
      throw CInvalidAddressException(text.c_str());
    // The parsed ids are compared, not the texts, so the order of the list does not matter.
    if (vnics.count(vnic) == 0) return false;
  }
  return true;
}

bool CQrelFWProtoBuf::IsSameHostSet(const tarn::Container& c, const PBStringSet_t& hosts) {
  if (static_cast<size_t>(c.address_size()) != hosts.size()) return false;
  // Hosts are looked up by their text as it stands, so unlike the vNIC comparison this one has no
  // parse that could throw.
  for (const std::string& text : c.address())
    if (hosts.count(text) == 0) return false;
  return true;
}

}  // namespace QrelFirewall
