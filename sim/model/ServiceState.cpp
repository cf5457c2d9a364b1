// Service instances and profiles of a host description:
//
//   "serviceInstances": [{"id": "si-1", "name": "ids", "slot": 3, "deployType": 4,
//                         "markedForDeletion": false,
//                         "transport": {"protocol": 4, "address": "10.0.0.9", "key": 5,
//                                       "flags": 0, "encapProto": 25944,
//                                       "gatewayMac": "00:50:56:01:02:03", "flipDir": 1}}]
//   "serviceProfiles":  [{"id": "sp-1", "instance": "si-1", "filter": "nic-...",
//                         "vendorTemplate": "vt-1", "vendorProvidedTemplate": "vpt-1"}]
#include <stdexcept>

#include "HostFields.h"
#include "HostState.h"
#include "ServiceRecords.h"
#include "SimBytes.h"

namespace Sim {

namespace {

using namespace ServiceRecord;

using HostFields::field;

// Expects an already zeroed record. Protocols 3 and 4 lay out the bytes from 248 on differently,
// so just one layout may be written: for 3, the flip is at 248 and the MAC at 249-280; for 4, the
// key is at 248, the MAC at 260-291 and the flip at 292, the last byte of the record.
void putTransport(uint8_t* rec, const nlohmann::json& t, const std::string& where) {
  uint32_t protocol = field<uint32_t>(t, "protocol", 11, where);
  Bytes::put32(rec + kInstProtocol, protocol);
  // For other protocols, including the default 11, the remaining transport fields are not even
  // read, and their bytes stay zero.
  if (protocol != 3 && protocol != 4) return;
  Bytes::putText(rec + kInstAddress, kInstAddressWidth,
                 field<std::string>(t, "address", "", where));
  std::string mac = field<std::string>(t, "gatewayMac", "", where);
  uint8_t flip = field<uint8_t>(t, "flipDir", 0, where);
  if (protocol == 3) {
    rec[kMacredFlip] = flip;
    Bytes::putText(rec + kMacredMac, kMacWidth, mac);
    return;
  }
  Bytes::put32(rec + kGreKey, field<uint32_t>(t, "key", 0, where));
  Bytes::put32(rec + kGreFlags, field<uint32_t>(t, "flags", 0, where));
  Bytes::put32(rec + kGreEncap, field<uint32_t>(t, "encapProto", 0, where));
  Bytes::putText(rec + kGreMac, kMacWidth, mac);
  rec[kGreFlip] = flip;
}

// Returns a reference, so the empty object is static to outlive the call. An instance without a
// transport thus takes every default in putTransport, while a transport of the wrong type is
// refused.
const nlohmann::json& transportOf(const nlohmann::json& instance, const std::string& where) {
  static const nlohmann::json none = nlohmann::json::object();
  if (!instance.is_object() || !instance.contains("transport")) return none;
  if (!instance.at("transport").is_object())
    throw std::runtime_error(where + ": field 'transport' must be an object");
  return instance.at("transport");
}

}  // namespace

// Appends to the state as it reads, so when an entry is refused by an exception, the entries
// before it are already in the state. The index in each `where` text tells the user which entry
// was at fault.
void loadServiceDescription(const nlohmann::json& doc, HostState& state) {
  const nlohmann::json& instances = HostFields::array(doc, "serviceInstances", "host");
  for (size_t i = 0; i < instances.size(); ++i) {
    const auto& j = instances[i];
    const std::string where = "serviceInstances[" + std::to_string(i) + "]";
    SimServiceInstance inst;
    inst.id = field<std::string>(j, "id", "", where);
    // The id is the key by which profile requests find an instance, so an entry without one is
    // refused.
    if (inst.id.empty()) throw std::runtime_error(where + ": field 'id' is missing");
    // Zeroing the full size first gives every field not written below a defined value. The
    // reference count and the mark in the record are among those left zero; the mark is kept in
    // inst.markedForDeletion instead.
    inst.record.assign(kInstanceSize, 0);
    uint8_t* rec = inst.record.data();
    Bytes::putText(rec + kInstId, kInstIdWidth, inst.id);
    Bytes::putText(rec + kInstName, kInstNameWidth, field<std::string>(j, "name", "", where));
    Bytes::put32(rec + kInstSlot, field<uint32_t>(j, "slot", 0, where));
    Bytes::put32(rec + kInstDeployType, field<uint32_t>(j, "deployType", 0, where));
    // The flag takes a whole 32-bit field in the record, not one byte.
    Bytes::put32(rec + kInstFlagged, field<bool>(j, "flagged", false, where) ? 1 : 0);
    putTransport(rec, transportOf(j, where), where + ".transport");
    inst.markedForDeletion = field<bool>(j, "markedForDeletion", false, where);
    state.instances.push_back(std::move(inst));
  }

  const nlohmann::json& profiles = HostFields::array(doc, "serviceProfiles", "host");
  for (size_t i = 0; i < profiles.size(); ++i) {
    const auto& j = profiles[i];
    const std::string where = "serviceProfiles[" + std::to_string(i) + "]";
    SimServiceProfile prof;
    prof.filter = field<std::string>(j, "filter", "", where);
    // Requests find a profile by its filter, so this field is required. The instance may be left
    // out, and it is not looked up among the instances loaded above.
    if (prof.filter.empty()) throw std::runtime_error(where + ": field 'filter' is missing");
    prof.instanceId = field<std::string>(j, "instance", "", where);
    // getProfiles copies exactly kProfileSize bytes from each record, so the record must have its
    // full length even when most fields are empty.
    prof.record.assign(kProfileSize, 0);
    uint8_t* rec = prof.record.data();
    Bytes::putText(rec + kProfId, kProfIdWidth, field<std::string>(j, "id", "", where));
    // The instance and the filter are held twice, in the record that is answered to callers and in
    // the fields that the handlers search. Both copies must be set from the same text.
    Bytes::putText(rec + kProfInstance, kProfInstanceWidth, prof.instanceId);
    Bytes::putText(rec + kProfFilter, kProfFilterWidth, prof.filter);
    Bytes::putText(rec + kProfVendorTemplate, kProfTemplateWidth,
                   field<std::string>(j, "vendorTemplate", "", where));
    Bytes::putText(rec + kProfVendorProvided, kProfTemplateWidth,
                   field<std::string>(j, "vendorProvidedTemplate", "", where));
    state.profiles.push_back(std::move(prof));
  }
}

// A summary rather than a description to load again: the slot, the deploy type and most of the
// transport are left out, and the protocol stands directly in the instance instead of under
// "transport".
void dumpServiceState(const HostState& state, nlohmann::json& doc) {
  // Assigning an array first makes a host without instances print an empty list rather than null.
  doc["serviceInstances"] = nlohmann::json::array();
  for (const auto& inst : state.instances) {
    doc["serviceInstances"].push_back(
        {{"id", inst.id},
         {"name", Bytes::text(inst.record, kInstName, kInstNameWidth)},
         {"protocol", Bytes::get32(inst.record, kInstProtocol)},
         {"markedForDeletion", inst.markedForDeletion}});
  }
  doc["serviceProfiles"] = nlohmann::json::array();
  for (const auto& prof : state.profiles) {
    // The id is read from the record, so after an apply it shows the id that the request brought.
    doc["serviceProfiles"].push_back({{"id", Bytes::text(prof.record, kProfId, kProfIdWidth)},
                                      {"instance", prof.instanceId},
                                      {"filter", prof.filter}});
  }
}

}  // namespace Sim
