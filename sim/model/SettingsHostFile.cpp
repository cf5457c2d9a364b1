/*
 * Turns the per-filter part of a JSON host description into SimFilterSettings and prints such
 * settings back as JSON. Loading goes through one helper for each group of settings; each fills
 * its part of the same structure and refuses bad input with the path of the offending field.
 * Missing fields fall back to defaults, so a filter that describes none of this still loads.
 * Dumping uses the same keys and name tables, and adds the last attribute request, which loading
 * does not read.
 */
#include "SettingsHostFile.h"

#include <cstdio>
#include <cstring>

#include "AddressText.h"
#include "AttributeArea.h"
#include "ConnectionDescription.h"
#include "FirewallRecords.h"
#include "HostFields.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

using HostFields::field;

// The position of a name is the index of its counter in SimSpoofGuard::stats, for loading and
// dumping alike, so reordering the names would attach them to other counters.
const char* const kSpoofGuardCounterNames[kSpoofGuardCounters] = {
    "l3Drop", "l2Drop", "invalidArp", "unknownArp", "badMacArp", "badIpArp", "goodArp"};

// Lets callers read optional groups without a special case, since a missing key gives an empty
// object. A value that is present is returned whatever its type, so a caller that needs an object
// must check. The reference may point into `obj` and must not outlive it.
const nlohmann::json& objectOrEmpty(const nlohmann::json& obj, const char* key) {
  static const nlohmann::json empty = nlohmann::json::object();
  return obj.is_object() && obj.contains(key) ? obj.at(key) : empty;
}

// Reads exactly six bytes from `m`. The text is 17 characters and a NUL, which fits the buffer.
std::string macText(const uint8_t* m) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4],
                m[5]);
  return buf;
}

SimSpoofGuard loadSpoofGuard(const nlohmann::json& j, const std::string& where) {
  SimSpoofGuard sg;
  sg.enabled = field<bool>(j, "enabled", false, where);
  const std::string mac = field<std::string>(j, "mac", "", where);
  if (!mac.empty()) {
    // The prefix lets the general address parser read the MAC. The type of the resulting record is
    // then checked, so only a record of the Ethernet type has its payload copied.
    const AddressRecord r = addressFromText("mac " + mac, where + ".mac");
    if (ByteOrder::LE::get16(r.data(), FirewallRecord::kAddressType) != FirewallRecord::kEther)
      HostFields::refuse(where, "mac", "must be one MAC address");
    std::memcpy(sg.mac.data(), r.data() + FirewallRecord::kAddressPayload, sg.mac.size());
  }
  const nlohmann::json& addresses = HostFields::array(j, "addresses", where);
  // Checked before any address is parsed, so an oversized list is refused as a whole.
  if (addresses.size() > kSpoofGuardCapacity)
    HostFields::refuse(where, "addresses", "holds at most 256 addresses");
  for (size_t i = 0; i < addresses.size(); ++i) {
    const std::string aw = where + ".addresses[" + std::to_string(i) + "]";
    if (!addresses[i].is_string()) HostFields::refuse(aw, "address", "must be a text");
    sg.addresses.push_back(addressFromText(addresses[i].get<std::string>(), aw));
    const bool setReference =
        ByteOrder::LE::get16(sg.addresses.back().data(), FirewallRecord::kAddressType) ==
        FirewallRecord::kAddrSet;
    if (setReference && addresses.size() > 1)
      HostFields::refuse(where, "addresses", "a set reference stands alone");
  }
  const nlohmann::json& stats = objectOrEmpty(j, "stats");
  for (size_t i = 0; i < kSpoofGuardCounters; ++i)
    sg.stats[i] = field<uint64_t>(stats, kSpoofGuardCounterNames[i], 0, where + ".stats");
  return sg;
}

// The index found in kTimeoutNames is also the index into SimFilterSettings::timeouts, so the two
// must keep the same order. `key` only serves the error text. An unknown name ends in refuse(),
// which must not return, as no index follows it.
size_t timeoutIndex(const std::string& name, const std::string& where, const char* key) {
  for (size_t i = 0; i < kTimeoutCount; ++i) {
    if (name == kTimeoutNames[i]) return i;
  }
  HostFields::refuse(where, key, "names no timeout: " + name);
}

void loadTimeouts(const nlohmann::json& jf, const std::string& where, SimFilterSettings& s) {
  const nlohmann::json& values = objectOrEmpty(jf, "timeouts");
  // Needed because items() also walks a list, giving its positions as keys; "0" would then be
  // reported as an unknown timeout instead of the real mistake.
  if (!values.is_object()) HostFields::refuse(where, "timeouts", "must be an object");
  for (const auto& [name, value] : values.items())
    s.timeouts[timeoutIndex(name, where, "timeouts")].value =
        HostFields::integer<uint32_t>(value, where + ".timeouts", name.c_str());
  // Sets only the flag and leaves the value alone. A timeout can therefore have a value here and
  // still be answered by getTimeout as 0 with its set flag cleared.
  for (const nlohmann::json& name : HostFields::array(jf, "unreportedTimeouts", where)) {
    if (!name.is_string()) HostFields::refuse(where, "unreportedTimeouts", "must hold texts");
    s.timeouts[timeoutIndex(name.get<std::string>(), where, "unreportedTimeouts")].unreported =
        true;
  }
}

void loadKif(const nlohmann::json& jf, const std::string& where, SimFilterSettings& s) {
  const nlohmann::json& stats = HostFields::array(jf, "kifStats", where);
  // A shorter list is accepted: it fills the counters from the first on, and the rest keep their
  // initial values.
  if (stats.size() > kKifCounters) HostFields::refuse(where, "kifStats", "holds at most 17");
  for (size_t i = 0; i < stats.size(); ++i)
    s.kifStats[i] = HostFields::integer<uint64_t>(stats[i], where, "kifStats");
  const nlohmann::json& flags = objectOrEmpty(jf, "kifFlags");
  const std::string fw = where + ".kifFlags";
  s.kifFlagsWord = field<uint32_t>(flags, "word", 0, fw);
  const nlohmann::json& list = HostFields::array(flags, "flags", fw);
  if (list.size() > kKifFlagSlots) HostFields::refuse(fw, "flags", "holds at most 32");
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string lw = fw + ".flags[" + std::to_string(i) + "]";
    SimKifFlag flag{field<std::string>(list[i], "name", "", lw),
                    field<uint8_t>(list[i], "value", 0, lw)};
    // The field in the answer is 40 bytes wide, so 39 characters leave room for the NUL.
    if (flag.name.size() >= kKifFlagNameWidth)
      HostFields::refuse(lw, "name", "must have at most 39 characters");
    s.kifFlags.push_back(std::move(flag));
  }
}

// Decodes the raw request only when it is printed. The connection is a packed record: the two
// addresses in 16-byte slots at 0 and 16, the ports at 32 and 34, the flags at 36 and the protocol
// at 39.
nlohmann::json describeAttributes(const SimAttributeRequest& req) {
  const AddressRecord& c = req.connection;
  nlohmann::json attributes = nlohmann::json::array();
  // If the area cannot be parsed, the attribute list stays empty, but the count and byte size
  // below still show what the request stated.
  if (auto parsed = parseAttributeArea(req.area, req.count)) {
    for (const SimAttribute& a : *parsed) {
      nlohmann::json values = nlohmann::json::array();
      // Numbers are printed as objects with their operator and texts as plain strings, so the two
      // can be told apart in one list.
      for (const auto& [op, value] : a.numbers) values.push_back({{"op", op}, {"value", value}});
      for (const std::string& text : a.texts) values.push_back(text);
      attributes.push_back({{"id", a.id}, {"type", a.type}, {"values", values}});
    }
  }
  // Byte 36 bit 0 marks IPv6 addresses; ports are in network order.
  const bool v6 = (c[36] & 1u) != 0;
  // Rebuilt as address records so that addressToText can print them. Zeroed first, because an IPv4
  // address fills only 4 bytes of the payload.
  AddressRecord from{}, to{};
  ByteOrder::LE::put16(from.data(), FirewallRecord::kAddressType,
                       v6 ? FirewallRecord::kIPv6 : FirewallRecord::kIPv4);
  // Both ends share one address family, so the type just written is copied along.
  to = from;
  std::memcpy(from.data() + FirewallRecord::kAddressPayload, c.data(), v6 ? 16 : 4);
  std::memcpy(to.data() + FirewallRecord::kAddressPayload, c.data() + 16, v6 ? 16 : 4);
  // Ports are read big-endian, unlike the type fields above: the bytes 01 BB give 443.
  return {{"word", req.word},
          {"connection",
           {{"from", addressToText(from)},
            {"to", addressToText(to)},
            {"fromPort", ByteOrder::BE::get16(c.data(), 32)},
            {"toPort", ByteOrder::BE::get16(c.data(), 34)},
            {"flags", c[36]},
            {"protocol", c[39]}}},
          {"attributeCount", req.count},
          {"attributeBytes", req.bytes},
          {"attributes", attributes}};
}

}  // namespace

// Throws on the first bad field. The result is built in a local object, so the caller never sees
// half-loaded settings.
SimFilterSettings loadFilterSettings(const nlohmann::json& jf, const std::string& where) {
  SimFilterSettings s;
  const nlohmann::json& connections = HostFields::array(jf, "connections", where);
  for (size_t i = 0; i < connections.size(); ++i)
    s.connections.push_back(connectionFromDescription(
        connections[i], where + ".connections[" + std::to_string(i) + "]"));
  s.spoofGuard = loadSpoofGuard(objectOrEmpty(jf, "spoofGuard"), where + ".spoofGuard");
  loadKif(jf, where, s);
  s.tcpStrict = field<bool>(jf, "tcpStrict", false, where);
  loadTimeouts(jf, where, s);
  return s;
}

// Sets its own keys in `out`, replacing values already there, and leaves the other keys alone.
void dumpFilterSettings(const SimFilterSettings& s, nlohmann::json& out) {
  nlohmann::json connections = nlohmann::json::array();
  for (const ConnectionRecord& r : s.connections) connections.push_back(describeConnection(r));
  out["connections"] = connections;
  const SimSpoofGuard& sg = s.spoofGuard;
  nlohmann::json addresses = nlohmann::json::array();
  for (const AddressRecord& a : sg.addresses) addresses.push_back(addressToText(a));
  nlohmann::json counters = nlohmann::json::object();
  for (size_t i = 0; i < kSpoofGuardCounters; ++i)
    counters[kSpoofGuardCounterNames[i]] = sg.stats[i];
  out["spoofGuard"] = {{"enabled", sg.enabled},
                       {"mac", macText(sg.mac.data())},
                       {"addresses", addresses},
                       {"stats", counters}};
  out["kifStats"] = s.kifStats;
  nlohmann::json flags = nlohmann::json::array();
  for (const SimKifFlag& f : s.kifFlags) flags.push_back({{"name", f.name}, {"value", f.value}});
  out["kifFlags"] = {{"word", s.kifFlagsWord}, {"flags", flags}};
  out["tcpStrict"] = s.tcpStrict;
  nlohmann::json timeouts = nlohmann::json::object();
  nlohmann::json unreported = nlohmann::json::array();
  // Every timeout is printed, also those the description never named, so the output shows the
  // values in effect.
  for (size_t i = 0; i < kTimeoutCount; ++i) {
    timeouts[kTimeoutNames[i]] = s.timeouts[i].value;
    if (s.timeouts[i].unreported) unreported.push_back(kTimeoutNames[i]);
  }
  out["timeouts"] = timeouts;
  out["unreportedTimeouts"] = unreported;
  // Null means that no attribute request has been recorded for this filter.
  out["lastAttributes"] = s.lastAttributes ? describeAttributes(*s.lastAttributes) : nullptr;
}

}  // namespace Sim
