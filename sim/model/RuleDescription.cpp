/*
 * Converts a rule between its readable JSON form and the binary record the module uses, with the
 * statistics and load-balancing state kept beside the record in SimRule. Reading goes through
 * helpers that each fill their own part of one record, and they share the rule's flags byte, so
 * the direction is assigned first and the later helpers only add bits. A value that cannot be read
 * ends in HostFields::refuse with the place and the key. The way back reads the record itself and
 * gives a summary: ports, protocol and family are not part of it.
 */
#include "RuleDescription.h"

#include <cstring>
#include <stdexcept>

#include "AddressText.h"
#include "FirewallRecords.h"
#include "HostFields.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

using namespace FirewallRecord;
using HostFields::field;
namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;

namespace {

// A word of the host file and the number the record holds for it; named() does the lookup.
struct Named {
  const char* name;
  uint32_t value;
};

// The values double as indexes into the directions array of describeRule, so the two have to
// agree.
constexpr Named kDirections[] = {{"inout", 0}, {"in", 1}, {"out", 2}};
constexpr Named kFamilies[] = {{"any", 0}, {"inet", 1}, {"inet6", 2}};
// The standard IP protocol numbers; a protocol without a word here can be given as a number.
constexpr Named kProtocols[] = {{"icmp", 1}, {"tcp", 6}, {"udp", 17}, {"ipv6-icmp", 58}};
// Only the actions that stand alone. Those with an argument (jumpto, snat, dnat, macrewrite) are
// recognised in putAction before this table is asked.
constexpr Named kPlainActions[] = {{"accept", 1}, {"drop", 2},   {"reject", 3},
                                   {"punt", 5},   {"divert", 6}, {"copy", 10}};
// Indexed by action id, so the order matters: "punt" sits at 5 and "copy" at 10, as in
// kPlainActions.
constexpr const char* kActionNames[] = {"unknown", "accept", "drop", "reject",     "jumpto", "punt",
                                        "divert",  "snat",   "dnat", "macrewrite", "copy"};

template <size_t N>
uint32_t named(const Named (&table)[N], const std::string& word, const std::string& where,
               const char* key) {
  // The match is exact, including case. Nothing is returned after the loop, so the function
  // depends on refuse not coming back.
  for (const Named& n : table) {
    if (word == n.name) return n.value;
  }
  HostFields::refuse(where, key, "has the unknown value '" + word + "'");
}

// "80" or "80-90": low and high, equal for one port.
void portsFromText(const std::string& text, uint16_t& low, uint16_t& high, const std::string& where,
                   const char* key) {
  // Without a dash this is npos, and substr(0, npos) below then takes the whole text as the low
  // port.
  const size_t dash = text.find('-');
  auto port = [&](const std::string& s) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 10);
    // The end check rejects trailing characters such as "80x". The empty check is needed as well,
    // since strtoul reads "" as 0 with nothing left over; it is what refuses "80-".
    if (s.empty() || *end != '\0' || v > 0xFFFF) HostFields::refuse(where, key, "is not a port");
    return static_cast<uint16_t>(v);
  };
  low = port(text.substr(0, dash));
  high = dash == std::string::npos ? low : port(text.substr(dash + 1));
  // "80-80" and "90-80" are both refused. Callers can therefore take low == high to mean a single
  // port and never a range of one.
  if (dash != std::string::npos && low >= high)
    HostFields::refuse(where, key, "must be a rising port range");
}

// Fills one port match, source or destination. The leading word is little-endian, the ports are in
// network order: "80-90" puts 00 50 at the payload and 00 5A two bytes on, while "80" writes only
// the first pair.
void putPortArea(RuleRecord& r, size_t area, uint16_t direction, const std::string& text,
                 const std::string& where, const char* key) {
  uint16_t low = 0, high = 0;
  portsFromText(text, low, high, where, key);
  const uint16_t kind = low == high ? kSinglePortKind : kPortRangeKind;
  // The direction (1 for source ports, 2 for destination ports) takes the low bits and the kind
  // sits above them in the same word.
  LE::put16(r.data(), area, static_cast<uint16_t>(direction | (kind << kPortKindShift)));
  BE::put16(r.data(), area + kPortPayload, low);
  if (kind == kPortRangeKind) BE::put16(r.data(), area + kPortPayload + 2, high);
}

uint32_t addressType(const AddressRecord& a) {
  return LE::get16(a.data(), kAddressType);
}

// 1 for an IPv4 member, 2 for IPv6, else 0.
uint32_t ipFamily(const AddressRecord& a) {
  // The results are the numbers kFamilies uses, so they can go into the family byte directly.
  // Every other address type falls to 0, which putAddresses takes as "tells nothing about the
  // family".
  switch (addressType(a)) {
    case kIPv4:
    case kIPv4Range:
    case kIPv4Cidr:
      return 1;
    case kIPv6:
    case kIPv6Range:
    case kIPv6Cidr:
      return 2;
    default:
      return 0;
  }
}

void putAction(RuleRecord& r, const nlohmann::json& j, const std::string& where) {
  uint8_t* action = r.data() + kRuleAction;
  const std::string text = field<std::string>(j, "action", "accept", where);
  const size_t blank = text.find(' ');
  const std::string word = text.substr(0, blank);
  const std::string rest = blank == std::string::npos ? "" : text.substr(blank + 1);
  uint8_t id = 0;
  if (word == "jumpto") {
    // A name of full width would leave no byte for the closing NUL. The copy below brings none of
    // its own and relies on the bytes after the name being zero already.
    if (rest.empty() || rest.size() >= kActionTargetWidth)
      HostFields::refuse(where, "action", "needs a target of 1 to 63 characters");
    id = kActionJumpto;
    std::memcpy(action + kActionTarget, rest.data(), rest.size());
  } else if (word == "snat" || word == "dnat") {
    id = word == "snat" ? kActionSnat : kActionDnat;
    // For both NAT actions the whole address record, type included, goes into the target area.
    const AddressRecord nat = addressFromText(rest, where + ".action");
    std::memcpy(action + kActionTarget, nat.data(), nat.size());
  } else if (word == "macrewrite") {
    // The prefix makes the address parser read the argument as a MAC address. Only its six payload
    // bytes are stored, without the address type.
    const AddressRecord mac = addressFromText("mac " + rest, where + ".action");
    id = kActionMacRewrite;
    std::memcpy(action + kActionTarget, mac.data() + kAddressPayload, 6);
  } else {
    if (!rest.empty()) HostFields::refuse(where, "action", "takes no argument");
    id = static_cast<uint8_t>(named(kPlainActions, word, where, "action"));
  }
  action[kActionId] = id;
  if (id == kActionDnat) {
    // Bits 2-5 hold the low four bits of the pool, bit 0 says a port is given and bit 1 that it is
    // a range. Pool 4 with natPort "8080" gives 16 | 1 = 17; with "8080-8090" it gives 19.
    uint8_t portFlags = static_cast<uint8_t>((field<uint32_t>(j, "pool", 0, where) & 0xF) << 2);
    if (j.contains("natPort")) {
      uint16_t low = 0, high = 0;
      portsFromText(field<std::string>(j, "natPort", "", where), low, high, where, "natPort");
      BE::put16(action, kDnatPort, low);
      portFlags |= 1;
      if (low != high) {
        BE::put16(action, kDnatPortEnd, high);
        portFlags |= 2;
      }
    }
    action[kDnatPortFlags] = portFlags;
    // Little-endian, unlike the NAT ports just above it, which are in network order.
    LE::put16(action, kDnatPersist, field<uint16_t>(j, "persist", 0, where));
  }
  uint8_t flags = 0;
  if (field<bool>(j, "log", false, where)) flags |= kActionLog;
  if (field<bool>(j, "noflow", false, where)) flags |= kActionNoflow;
  action[kActionFlags] = flags;
}

// Leaves one of three states: an ethertype sets kProtocolDefined without kLayer3, a protocol sets
// both, and "any" or no protocol sets kLayer3 alone. setRoots later tells layer 3 rules from layer
// 2 ones by that same flag.
void putProtocol(RuleRecord& r, const nlohmann::json& j, const std::string& where) {
  uint8_t& flags = r[kRuleFlags];
  if (j.contains("ethertype")) {
    if (j.contains("protocol")) HostFields::refuse(where, "ethertype", "cannot go with a protocol");
    flags |= kProtocolDefined;
    // The field is shared with the IP protocol number, but an ethertype is stored big-endian and
    // the protocol little-endian, so kLayer3 has to be known before it is read.
    BE::put16(r.data(), kRuleProtocol, field<uint16_t>(j, "ethertype", 0, where));
    return;
  }
  flags |= kLayer3;
  if (!j.contains("protocol")) return;
  const nlohmann::json& p = j.at("protocol");
  uint16_t number = 0;
  if (p.is_string()) {
    if (p == "any") return;
    number = static_cast<uint16_t>(named(kProtocols, p.get<std::string>(), where, "protocol"));
  } else {
    number = HostFields::integer<uint8_t>(p, where, "protocol");
  }
  flags |= kProtocolDefined;
  LE::put16(r.data(), kRuleProtocol, number);
}

void putAddresses(RuleRecord& r, const nlohmann::json& j, const std::string& where) {
  const AddressRecord from = addressFromText(field<std::string>(j, "from", "any", where), where);
  const AddressRecord to = addressFromText(field<std::string>(j, "to", "any", where), where);
  // "any" is expressed by the missing flag; the address area is then left untouched.
  if (addressType(from) != kAny) {
    r[kRuleFlags] |= kHasSource;
    std::memcpy(r.data() + kRuleSource, from.data(), from.size());
  }
  if (addressType(to) != kAny) {
    r[kRuleFlags] |= kHasDestination;
    std::memcpy(r.data() + kRuleDestination, to.data(), to.size());
  }
  // A family given in words wins over the addresses and is not marked as derived, even when it is
  // "any".
  if (j.contains("family")) {
    r[kRuleFamily] = static_cast<uint8_t>(
        named(kFamilies, field<std::string>(j, "family", "", where), where, "family"));
    return;
  }
  // Without a family the writer derives one from the addresses.
  uint32_t derived = ipFamily(from) ? ipFamily(from) : ipFamily(to);
  // The source is asked first and the destination only if the source gives 0: an address set as
  // source with an IPv4 destination yields 1. If neither tells, both bytes stay as they are.
  if (derived != 0) {
    r[kRuleFamily] = static_cast<uint8_t>(derived);
    r[kRuleFamilyFlags] |= kFamilyDerived;
  }
}

// The keys stand in the order of the stats array, the order describeRule and the statistics opcode
// use too. Without "stats" an empty object takes its place, so each counter becomes 0.
void readStats(const nlohmann::json& j, SimRule& rule, const std::string& where) {
  const nlohmann::json stats = j.contains("stats") ? j.at("stats") : nlohmann::json::object();
  const char* keys[] = {"evals", "packetsIn", "packetsOut", "bytesIn", "bytesOut"};
  for (size_t i = 0; i < rule.stats.size(); ++i)
    rule.stats[i] = field<uint64_t>(stats, keys[i], 0, where + ".stats");
}

void readDlb(const nlohmann::json& j, uint32_t clock, SimRule& rule, const std::string& where) {
  if (!j.contains("dlb")) return;
  const nlohmann::json& d = j.at("dlb");
  const std::string dw = where + ".dlb";
  rule.dlb.flows = field<uint32_t>(d, "flows", 0, dw);
  // A state without a time counts as used just now, by the host's clock.
  rule.dlb.lastUsed = field<uint32_t>(d, "lastUsed", clock, dw);
  rule.dlb.persistMinutes = field<uint16_t>(d, "persistMinutes", 0, dw);
  const std::string address = field<std::string>(d, "address", "", dw);
  // Without an address the counters are kept, and family and address stay as SimRule starts them.
  if (address.empty()) return;
  uint8_t ip[16];
  const int family = ipFromText(address, ip);
  if (family == 0) HostFields::refuse(dw, "address", "is not an IP address");
  rule.dlb.family = static_cast<uint16_t>(family);
  std::memcpy(rule.dlb.address.data(), ip, sizeof ip);
}

}  // namespace

// Builds the rule field by field; the first bad value ends the whole conversion, so a half-filled
// rule is never returned.
SimRule ruleFromDescription(const nlohmann::json& j, uint32_t position, uint32_t clock,
                            const std::string& where) {
  if (!j.is_object()) throw std::runtime_error(where + ": a rule must be an object");
  SimRule rule;
  RuleRecord& r = rule.record;
  const uint32_t id = field<uint32_t>(j, "id", position, where);
  LE::put32(r.data(), kRuleId, id);
  // The position is signed in the description and stored by its bit pattern: -1 becomes FF FF FF
  // FF, and describeRule casts it back to -1.
  LE::put32(r.data(), kRulePosition,
            static_cast<uint32_t>(field<int32_t>(j, "at", static_cast<int32_t>(position), where)));
  const uint32_t direction =
      named(kDirections, field<std::string>(j, "direction", "in", where), where, "direction");
  // An assignment, not an OR: it has to run before putProtocol and putAddresses, or it would wipe
  // their flags. The direction fills the topmost bits, as describeRule gets it back with a shift
  // and no mask.
  r[kRuleFlags] = static_cast<uint8_t>(direction << kDirectionShift);
  putProtocol(r, j, where);
  putAddresses(r, j, where);
  if (j.contains("fromPort"))
    putPortArea(r, kRuleSourcePorts, 1, field<std::string>(j, "fromPort", "", where), where,
                "fromPort");
  if (j.contains("toPort"))
    putPortArea(r, kRuleDestinationPorts, 2, field<std::string>(j, "toPort", "", where), where,
                "toPort");
  if (field<bool>(j, "stateless", false, where)) r[kRuleConnection] |= 1;
  putAction(r, j, where);
  const std::string tag = field<std::string>(j, "tag", "", where);
  // One byte of the field is kept for the closing NUL.
  if (tag.size() >= kRuleTagWidth)
    HostFields::refuse(where, "tag", "must be at most 31 characters");
  LE::putText(r.data(), kRuleTag, kRuleTagWidth, tag);
  readStats(j, rule, where);
  readDlb(j, clock, rule, where);
  return rule;
}

nlohmann::json describeRule(const SimRule& rule) {
  const RuleRecord& r = rule.record;
  // Records also arrive unchecked through opcode 3, so the id can be beyond the name table; 11,
  // for instance, is shown as "unknown".
  const uint8_t actionId = r[kRuleAction + kActionId];
  // The last entry covers the one value no direction word produces, so that a copied record cannot
  // index past the array.
  const char* directions[] = {"inout", "in", "out", "3"};
  nlohmann::json j = {
      {"id", rule.id()},
      {"at", static_cast<int32_t>(LE::get32(r.data(), kRulePosition))},
      {"direction", directions[r[kRuleFlags] >> kDirectionShift]},
      {"action", actionId < std::size(kActionNames) ? kActionNames[actionId] : "unknown"},
      {"stats",
       {{"evals", rule.stats[0]},
        {"packetsIn", rule.stats[1]},
        {"packetsOut", rule.stats[2]},
        {"bytesIn", rule.stats[3]},
        {"bytesOut", rule.stats[4]}}}};
  if (r[kRuleFlags] & kHasSource) {
    AddressRecord a;
    std::memcpy(a.data(), r.data() + kRuleSource, a.size());
    j["from"] = addressToText(a);
  }
  if (r[kRuleFlags] & kHasDestination) {
    AddressRecord a;
    std::memcpy(a.data(), r.data() + kRuleDestination, a.size());
    j["to"] = addressToText(a);
  }
  // "action" carries only the word, so the target of a jump gets a key of its own.
  if (actionId == kActionJumpto)
    j["jumpTo"] = LE::getText(r.data(), kRuleAction + kActionTarget, kActionTargetWidth);
  const std::string tag = LE::getText(r.data(), kRuleTag, kRuleTagWidth);
  if (!tag.empty()) j["tag"] = tag;
  // Shown only when there are flows or a persistence time; a last use or an address alone does not
  // bring it up.
  if (rule.dlb.persistMinutes != 0 || rule.dlb.flows != 0)
    j["dlb"] = {{"flows", rule.dlb.flows},
                {"lastUsed", rule.dlb.lastUsed},
                {"persistMinutes", rule.dlb.persistMinutes}};
  return j;
}

}  // namespace Sim
