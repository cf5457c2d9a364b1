// Loading a spoofguard set into per-vNIC entries, and answering a vNIC's
// addresses.
#include "config/QrelFWProtoBufSpoofguard.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "config/PBLog.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/QrelFWAddress.h"
#include "support/QrelFWException.h"
#include "support/QrelFWProtoRead.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace {

// Turns a serialized spoofguard message into a map of entries keyed by vNIC uuid and index, and
// answers lookups on it. Both constructors run load(), which parses the bytes held by the base
// class and hands the message to prepare(); a refusal there becomes an exception, so no object
// comes out of a bad configuration. Afterwards entryOf() finds the entry for a port, and
// getVnicAddress() copies its MAC and IPs out for the caller. findVnic() searches a parsed message
// instead and does not use the map.
constexpr size_t kMaxMessageIdLength = 63;

}  // namespace

CQrelFWProtoBufSpoofguard::CQrelFWProtoBufSpoofguard(const char* path) : CQrelFWProtoBuf(path) {
  load();
}

CQrelFWProtoBufSpoofguard::CQrelFWProtoBufSpoofguard(const void* data, uint32_t length)
    : CQrelFWProtoBuf(data, length) {
  load();
}

CQrelFWProtoBufSpoofguard::~CQrelFWProtoBufSpoofguard() = default;

void CQrelFWProtoBufSpoofguard::load() {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
  tarn::SpoofguardSet set;
  if (!ParseCompleteFromArray(&set, data(), length())) {
    mEntries.clear();
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "invalid spoofguard config data");
  }
  if (!prepare(set)) {
    // prepare() stores entries as it goes, so a failure at the third vNIC would leave the first
    // two in the map without this.
    mEntries.clear();
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR, "bad spoofguard config data");
  }
  Log(LOG_INFO, "[INFO] loaded spoofguard\n");
}

bool CQrelFWProtoBufSpoofguard::prepare(const tarn::SpoofguardSet& set) {
  // Only a whole replacement is applied: the entries are evaluated one vNIC
  // at a time, so an update has nothing to merge into.
  if (set.action() != tarn::REPLACE) {
    Log(LOG_WARNING, "[WARN] invalid spoofguard action: %d\n", static_cast<int>(set.action()));
    return false;
  }
  // An id of 63 bytes passes and one of 64 is refused. Like the action check, this runs before the
  // loop, so a refusal here has stored nothing.
  if (set.id().size() > kMaxMessageIdLength) {
    Log(LOG_WARNING, "[WARN] Spoofguard message id %s is too long\n", set.id().c_str());
    return false;
  }
  PB_DEBUG(0, "spoofguard has %d entries\n", set.vniclist_size());
  try {
    for (const tarn::VnicData& vnic : set.vniclist()) {
      FWVnicId_t id{};
      // The vNIC text carries both the uuid and the index. A text that does not parse costs only
      // that vNIC: the rest still load, and a later lookup of it ends in FW_STATUS_PORT_NOT_FOUND.
      // An exception while converting an address, by contrast, refuses the whole set.
      if (!string2vnicid(id.uuid, &id.index, vnic.vnicuuid().c_str())) {
        Log(LOG_WARNING, "[WARN] bad vnic uuid: %s\n", vnic.vnicuuid().c_str());
        continue;
      }
      PB_DEBUG(1, "processing spoofguard for vnic %s\n", vnic.vnicuuid().c_str());
      Entry entry;
      entry.enabled = vnic.enabled();
      for (const std::string& ip : vnic.vnicip()) {
        PB_DEBUG(1, "    ip %s\n", ip.c_str());
        entry.ips.insert(PBAddressRecord(FW_ADDRSET_TYPE_IP, ip));
      }
      if (vnic.vnicip_size() == 0) PB_DEBUG(1, "    ip not defined\n");
      PB_DEBUG(1, "    mac %s\n", vnic.vnicmac().c_str());
      entry.mac = PBAddressRecord(FW_ADDRSET_TYPE_MAC, vnic.vnicmac());
      // A vNIC listed twice keeps only its last entry; the IPs of the two are not merged.
      mEntries[id] = std::move(entry);
    }
  } catch (const CQrelFWException& e) {
    // prepare() answers yes/no; its caller picks the code of a refusal.
    Log(LOG_WARNING, "[WARN] prepare spoofguard error %d: %s\n", static_cast<int>(e.getCode()),
        e.what());
    return false;
  } catch (...) {
    // As above: anything else is a refusal too.
    return false;
  }
  // Reached only when the loop has finished, so a refused set never records its id and generation
  // here.
  setContext(QREL_CFG_SPOOFGUARD, set.id(), static_cast<uint64_t>(set.generationnumber()), 1);
  return true;
}

// The returned pointer refers into mEntries, so it must not outlive this object or a change to
// that entry.
const CQrelFWProtoBufSpoofguard::Entry* CQrelFWProtoBufSpoofguard::entryOf(
    const pyx_port_t& port, FWStatus_t* status) const {
  if (port.type() != pyx_port_t::kVnic) {
    *status = FW_STATUS_NOT_SUPPORTED;
    return nullptr;
  }
  // A port id that does not parse leaves the zeroed uuid: no such vNIC.
  FWVnicId_t id{};
  string2uuid(id.uuid, port.id().c_str());
  // The index is part of the key: the right uuid with another index finds nothing.
  id.index = static_cast<int32_t>(port.index());
  auto found = mEntries.find(id);
  if (found == mEntries.end()) {
    Log(LOG_WARNING, "[WARN] Cannot find spoofguard setting for vnic %s\n", PBVnicText(id).c_str());
    *status = FW_STATUS_PORT_NOT_FOUND;
    return nullptr;
  }
  *status = FW_STATUS_OK;
  return &found->second;
}

// The outputs are reset once the pointers are checked, so every later failure leaves null arrays
// and zero counts, while FW_STATUS_INVALID_ARGUMENT leaves them untouched. The entry's enabled
// flag is not consulted: a vNIC with spoofguard off still gets its addresses.
FWStatus_t CQrelFWProtoBufSpoofguard::getVnicAddress(const pyx_port_t* port, FWAddress_t** macs,
                                                     uint32_t* macCount, FWAddress_t** ips,
                                                     uint32_t* ipCount) const {
  if (port == nullptr || macs == nullptr || macCount == nullptr || ips == nullptr ||
      ipCount == nullptr)
    return FW_STATUS_INVALID_ARGUMENT;
  *macs = nullptr;
  *ips = nullptr;
  *macCount = 0;
  *ipCount = 0;
  if (port->type() != pyx_port_t::kVnic) return FW_STATUS_NOT_SUPPORTED;
  if (LogLevel(FW_LOG_PROTOBUF) > 0) {
    FWVnicId_t id{};
    string2uuid(id.uuid, port->id().c_str());
    id.index = static_cast<int32_t>(port->index());
    PB_DEBUG(0, "looking for mac and ip addresses for vnic %s\n", PBVnicText(id).c_str());
  }
  FWStatus_t status;
  const Entry* entry = entryOf(*port, &status);
  if (entry == nullptr) return status;

  auto* mac = static_cast<FWAddress_t*>(std::calloc(1, sizeof(FWAddress_t)));
  if (mac == nullptr) {
    Log(LOG_ERR, "[ERROR] no memory for 1 mac address\n");
    return FW_STATUS_OUT_OF_MEMORY;
  }
  *mac = entry->mac;
  // With no IPs this stays null, and the call succeeds with one MAC and an IP count of 0.
  FWAddress_t* addresses = nullptr;
  if (!entry->ips.empty()) {
    addresses = static_cast<FWAddress_t*>(std::calloc(entry->ips.size(), sizeof(FWAddress_t)));
    if (addresses == nullptr) {
      // The MAC array has not been handed out yet, so the caller could not free it. The outputs
      // are filled only after both allocations succeed.
      std::free(mac);
      Log(LOG_ERR, "[ERROR] no memory for %u ip addresses\n",
          static_cast<unsigned>(entry->ips.size()));
      return FW_STATUS_OUT_OF_MEMORY;
    }
    size_t i = 0;
    for (const FWAddress_t& ip : entry->ips) addresses[i++] = ip;
  }
  *macs = mac;
  *macCount = 1;
  *ips = addresses;
  *ipCount = static_cast<uint32_t>(entry->ips.size());
  PB_DEBUG(0, "found 1 mac address and %u ip addresses\n", *ipCount);
  return FW_STATUS_OK;
}

// Compares the text byte for byte, so a uuid in other letter case is no match. Of duplicates the
// first wins, whereas the map keeps the last. The reference points into the given set, which must
// outlive it.
const tarn::VnicData& CQrelFWProtoBufSpoofguard::findVnic(const tarn::SpoofguardSet& set,
                                                          const std::string& vnicUuid) {
  for (const tarn::VnicData& vnic : set.vniclist())
    if (vnic.vnicuuid() == vnicUuid) return vnic;
  throw CUnsupportedException(FW_STATUS_VNIC_UUID_NOT_FOUND,
                              "vnic uuid not found in spoofguard set");
}

}  // namespace QrelFirewall
