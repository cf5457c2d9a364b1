// The flow part of a host description (FlowState.h):
//
//   "flowConfig": {"flags": 0, "exclusions": ["<162 bytes as hex>", ...]},
//   "filterFlowConfigs": {"<filter name>": {"flags": 1, "exclusions": [...]}},
//   "thresholds": {"cpu": 80, "cpuUsage": 12, "memory": 90, "cps": 5000},
//   "greEntries": ["<30 bytes as hex>", ...],
//   "ipDiscovery": {"<filter name>": {"features": 3, "adds": 4, "deletes": 1,
//       "lastUpdate": 1700000000, "entries": [{"vlan": 10, "mac": "00:50:56:00:00:01",
//                                              "address": "10.0.0.5", "source": 1}]}},
//   "heapStats": "100,200\n"
//
// `show` prints them the same way.
#include <arpa/inet.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "HostFields.h"
#include "HostState.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

using HostFields::field;

// Discovered-IP entry: VLAN, MAC, IPv4 flag, address, source.
constexpr size_t kVlan = 0, kMac = 2, kIsIpv4 = 8, kAddress = 9, kSource = 25;

// A missing key gives the static empty object, which outlives the call as the returned reference
// requires. A key that is present but holds something else, null included, is refused rather than
// read as empty.
const nlohmann::json& objectOrEmpty(const nlohmann::json& obj, const char* key,
                                    const std::string& where) {
  static const nlohmann::json empty = nlohmann::json::object();
  if (!obj.is_object() || !obj.contains(key)) return empty;
  if (!obj.at(key).is_object()) HostFields::refuse(where, key, "must be an object");
  return obj.at(key);
}

// Decodes exactly N bytes. A value that is not a text becomes "" and fails the length test. The
// digits are checked first because stoul alone would also take a sign or a space; "1f" gives 31.
template <size_t N>
std::array<uint8_t, N> bytesFromHex(const nlohmann::json& value, const std::string& where,
                                    const char* key) {
  std::array<uint8_t, N> out{};
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  if (text.size() != 2 * N || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    HostFields::refuse(where, key, "must hold texts of " + std::to_string(N) + " bytes in hex");
  for (size_t i = 0; i < N; ++i)
    out[i] = static_cast<uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
  return out;
}

template <size_t N>
std::string hexOf(const std::array<uint8_t, N>& bytes) {
  std::string text;
  // Two digits and the NUL that snprintf adds.
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    text += pair;
  }
  return text;
}

// The number of records is checked before decoding starts, which keeps the list within the limit
// that the flow configuration requests also apply.
SimFlowConfig loadFlowConfig(const nlohmann::json& j, const std::string& where) {
  SimFlowConfig config;
  config.flags = field<uint32_t>(j, "flags", 0, where);
  const nlohmann::json& records = HostFields::array(j, "exclusions", where);
  if (records.size() > kMaxFlowExclusions)
    HostFields::refuse(where, "exclusions", "holds at most 1024 records");
  for (const nlohmann::json& r : records)
    config.records.push_back(bytesFromHex<kFlowExclusionSize>(r, where, "exclusions"));
  return config;
}

nlohmann::json dumpFlowConfig(const SimFlowConfig& config) {
  nlohmann::json records = nlohmann::json::array();
  for (const FlowExclusionRecord& r : config.records) records.push_back(hexOf(r));
  return {{"flags", config.flags}, {"exclusions", records}};
}

// The name of the filter the key names, refused when it names none.
std::string filterKey(HostState& state, const std::string& name, const std::string& where) {
  // The lookup ignores case, so the stored spelling is returned as the map key: an entry for FW-1
  // lands under fw-1 if the filter is so named, where the flow configuration requests look for it.
  const SimFilter* filter = findActiveFilter(state, name);
  if (filter == nullptr) HostFields::refuse(where, name.c_str(), "names no filter");
  return filter->name;
}

// Builds the packed entry. It starts zeroed, so an IPv4 address, which fills 4 of the 16 address
// bytes, leaves the other 12 at zero, and the IPv4 flag stays 0 for IPv6.
DiscoveredIp loadDiscoveredIp(const nlohmann::json& j, const std::string& where) {
  DiscoveredIp entry{};
  ByteOrder::LE::put16(entry.data(), kVlan, field<uint16_t>(j, "vlan", 0, where));
  const std::string mac = field<std::string>(j, "mac", "00:00:00:00:00:00", where);
  unsigned m[6];
  char extra;
  // The trailing %c detects leftovers: six fields alone convert to 6, a shorter text to fewer and
  // one with a further character to 7.
  if (std::sscanf(mac.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &m[0], &m[1], &m[2], &m[3], &m[4],
                  &m[5], &extra) != 6)
    HostFields::refuse(where, "mac", "must be a MAC address");
  for (size_t i = 0; i < 6; ++i) entry[kMac + i] = static_cast<uint8_t>(m[i]);
  const std::string address = field<std::string>(j, "address", "", where);
  // An absent address arrives here as an empty text, which neither family accepts, so the key is
  // in effect required.
  if (inet_pton(AF_INET, address.c_str(), entry.data() + kAddress) == 1) {
    entry[kIsIpv4] = 1;
  } else if (inet_pton(AF_INET6, address.c_str(), entry.data() + kAddress) != 1) {
    HostFields::refuse(where, "address", "must be an IPv4 or IPv6 address");
  }
  entry[kSource] = field<uint8_t>(j, "source", 0, where);
  return entry;
}

// The IPv4 flag decides how the address bytes are printed. The address buffer starts empty so that
// it is a valid text even if inet_ntop fails.
nlohmann::json dumpDiscoveredIp(const DiscoveredIp& e) {
  char mac[24], address[INET6_ADDRSTRLEN] = "";
  std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", e[kMac], e[kMac + 1], e[kMac + 2],
                e[kMac + 3], e[kMac + 4], e[kMac + 5]);
  inet_ntop(e[kIsIpv4] ? AF_INET : AF_INET6, e.data() + kAddress, address, sizeof address);
  return {{"vlan", ByteOrder::LE::get16(e.data(), kVlan)},
          {"mac", mac},
          {"address", address},
          {"source", e[kSource]}};
}

SimIpDiscovery loadDiscovery(const nlohmann::json& j, const std::string& where) {
  SimIpDiscovery d;
  d.features = field<uint32_t>(j, "features", 0, where);
  d.adds = field<uint64_t>(j, "adds", 0, where);
  d.deletes = field<uint64_t>(j, "deletes", 0, where);
  d.lastUpdate = field<uint64_t>(j, "lastUpdate", 0, where);
  const nlohmann::json& entries = HostFields::array(j, "entries", where);
  for (size_t i = 0; i < entries.size(); ++i)
    d.entries.push_back(
        loadDiscoveredIp(entries[i], where + ".entries[" + std::to_string(i) + "]"));
  return d;
}

}  // namespace

// Returns the first active filter of that name, ignoring case, or null. The pointer goes into
// state.filters, so it lasts no longer than that element.
SimFilter* findActiveFilter(HostState& state, const std::string& name) {
  for (SimFilter& f : state.filters) {
    if (f.active && strcasecmp(f.name.c_str(), name.c_str()) == 0) return &f;
  }
  return nullptr;
}

// The filters must already be in state and active, since filterKey refuses a name it cannot find
// there. The host-wide configuration and the thresholds are replaced, while GRE entries are
// appended to those present.
void loadFlowDescription(const nlohmann::json& doc, HostState& state) {
  SimFlowState& flow = state.flow;
  flow.hostWide = loadFlowConfig(objectOrEmpty(doc, "flowConfig", "host"), "flowConfig");
  for (const auto& [name, j] : objectOrEmpty(doc, "filterFlowConfigs", "host").items()) {
    const std::string where = "filterFlowConfigs." + name;
    // Two keys that differ only in case name the same filter, and the one read later replaces the
    // earlier.
    flow.perFilter[filterKey(state, name, "filterFlowConfigs")] = loadFlowConfig(j, where);
  }
  const nlohmann::json& t = objectOrEmpty(doc, "thresholds", "host");
  // Filled by position, so the order here must follow that of the struct's fields.
  flow.thresholds = {
      field<uint8_t>(t, "cpu", 0, "thresholds"), field<uint8_t>(t, "cpuUsage", 0, "thresholds"),
      field<uint8_t>(t, "memory", 0, "thresholds"), field<uint32_t>(t, "cps", 0, "thresholds")};
  for (const nlohmann::json& e : HostFields::array(doc, "greEntries", "host"))
    flow.greEntries.push_back(bytesFromHex<kGreEntrySize>(e, "host", "greEntries"));
  for (const auto& [name, j] : objectOrEmpty(doc, "ipDiscovery", "host").items())
    flow.discovery[filterKey(state, name, "ipDiscovery")] = loadDiscovery(j, "ipDiscovery." + name);
  // Set only when the key is there, so that an absent heap text stays distinct from an empty one;
  // dumpFlowState prints the former as null.
  if (doc.is_object() && doc.contains("heapStats"))
    flow.heapStats = field<std::string>(doc, "heapStats", "", "host");
}

void dumpFlowState(const HostState& state, nlohmann::json& doc) {
  const SimFlowState& flow = state.flow;
  doc["flowConfig"] = dumpFlowConfig(flow.hostWide);
  // Assigned first so that the key appears as {} even when no filter has a configuration.
  doc["filterFlowConfigs"] = nlohmann::json::object();
  for (const auto& [name, config] : flow.perFilter)
    doc["filterFlowConfigs"][name] = dumpFlowConfig(config);
  doc["thresholds"] = {{"cpu", flow.thresholds.cpu},
                       {"cpuUsage", flow.thresholds.cpuUsage},
                       {"memory", flow.thresholds.memory},
                       {"cps", flow.thresholds.cps}};
  doc["greEntries"] = nlohmann::json::array();
  for (const GreEntry& e : flow.greEntries) doc["greEntries"].push_back(hexOf(e));
  doc["ipDiscovery"] = nlohmann::json::object();
  for (const auto& [name, d] : flow.discovery) {
    nlohmann::json entries = nlohmann::json::array();
    for (const DiscoveredIp& e : d.entries) entries.push_back(dumpDiscoveredIp(e));
    doc["ipDiscovery"][name] = {{"features", d.features},
                                {"adds", d.adds},
                                {"deletes", d.deletes},
                                {"lastUpdate", d.lastUpdate},
                                {"entries", entries}};
  }
  // Both branches are made json explicitly because the conditional operator needs a common type.
  doc["heapStats"] = flow.heapStats ? nlohmann::json(*flow.heapStats) : nlohmann::json(nullptr);
}

}  // namespace Sim
