// The two read-only views of a ruleset: the message as loaded (print) and
// that followed by the converted state (dump).
#include <memory>
#include <string>

#include "config/PBNameTables.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "config/QrelFWProtoBufRuleSetNames.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/QrelFWRule.h"
#include "support/QrelFWException.h"
#include "support/QrelFWProtoRead.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

namespace {

// Each entry brings its own leading space, so an empty list prints nothing; the label before it
// and the newline after it are the caller's.
void printList(fw_pretty_printing_t fn, void* ctx,
               const google::protobuf::RepeatedPtrField<std::string>& list) {
  for (const std::string& entry : list) fn(ctx, " %s", entry.c_str());
}

// The negations here go by the presence of their not-field alone, unlike printAddress, which also
// reads the value. The fields inside the braces are optional and leave no line when absent.
void printProtocol(fw_pretty_printing_t fn, void* ctx, const tarn::ProtocolSpec& p) {
  fn(ctx, "  Protocol  : %s%u\n", p.has_notprotocol() ? "not " : "",
     static_cast<unsigned>(p.protocolnumber()));
  fn(ctx, "  {\n");
  if (p.has_icmptype()) fn(ctx, "    ICMP type : %u\n", static_cast<unsigned>(p.icmptype()));
  if (p.has_icmpcode()) fn(ctx, "    ICMP code : %u\n", static_cast<unsigned>(p.icmpcode()));
  // The label, the list and the newline belong together under the size test, so a protocol without
  // source ports gets no half-empty line.
  if (p.srcports_size() > 0) {
    fn(ctx, "    SRC ports :%s", p.has_notsrcports() ? " not" : "");
    printList(fn, ctx, p.srcports());
    fn(ctx, "\n");
  }
  if (p.dstports_size() > 0) {
    fn(ctx, "    DST ports :%s", p.has_notdstports() ? " not" : "");
    printList(fn, ctx, p.dstports());
    fn(ctx, "\n");
  }
  if (p.has_protocolname()) fn(ctx, "    Name      : %s\n", p.protocolname().c_str());
  if (p.has_algflags()) fn(ctx, "    ALG Flags : 0x%x\n", static_cast<unsigned>(p.algflags()));
  if (p.has_tcpflags())
    fn(ctx, "    TCP Flags : %s0x%x\n", p.has_nottcpflags() ? "not " : "",
       static_cast<unsigned>(p.tcpflags()));
  fn(ctx, "  }\n");
}

void printAddress(fw_pretty_printing_t fn, void* ctx, const tarn::AddressSpec& a, bool isSrc) {
  // An address is negated when the field is both present and true; a negate field set to false
  // prints the plain label.
  bool negated = a.has_negate() && a.negate();
  if (isSrc)
    fn(ctx, negated ? "  NOT From  :" : "  From      :");
  else
    fn(ctx, negated ? "  NOT To    :" : "  To        :");
  printList(fn, ctx, a.addressids());
  printList(fn, ctx, a.ipaddress());
  printList(fn, ctx, a.macaddress());
  fn(ctx, "\n");
}

void printRule(fw_pretty_printing_t fn, void* ctx, const tarn::Rule& r) {
  fn(ctx, "%s rule %u {\n", EnumName(g_rule_layer, r.rulelayer()), static_cast<unsigned>(r.id()));
  if (r.has_pos()) fn(ctx, "  Position  : %u\n", static_cast<unsigned>(r.pos()));
  // This line needs the value true, while the Options line further down goes by presence: a
  // default field set to false is missing here but listed there.
  if (r.has_default_() && r.default_()) fn(ctx, "  Default   : true\n");
  fn(ctx, "  Direction : %s\n", EnumName(g_direction, r.direction()));
  if (r.has_protocol()) printProtocol(fn, ctx, r.protocol());
  if (r.has_fromaddress()) printAddress(fn, ctx, r.fromaddress(), true);
  if (r.has_toaddress()) printAddress(fn, ctx, r.toaddress(), false);
  // Without a target the second text is empty, so the line ends in a space after the action.
  fn(ctx, "  Action    : %s %s\n", EnumName(g_rule_action, r.action()),
     r.has_actiontarget() ? r.actiontarget().c_str() : "");
  // Presence, not the value, lists an option.
  if (r.has_copy() || r.has_log() || r.has_noflow() || r.has_default_()) {
    fn(ctx, "  Options   :");
    if (r.has_default_()) fn(ctx, " default");
    if (r.has_log()) fn(ctx, " log");
    if (r.has_copy()) fn(ctx, " copy");
    if (r.has_noflow()) fn(ctx, " noflow");
    fn(ctx, "\n");
  }
  if (r.appliedon_size() > 0) {
    fn(ctx, "  Tag/Host  :");
    printList(fn, ctx, r.appliedon());
    fn(ctx, "\n");
  }
  if (r.vnic_size() > 0) {
    fn(ctx, "  vNic      :");
    printList(fn, ctx, r.vnic());
    fn(ctx, "\n");
  }
  fn(ctx, "}\n");
}

// The id a container is kept under: long ids are shortened on loading.
std::string keptId(const std::string& id) {
  // Ids of up to 35 characters are returned as they are, and so is a longer one that cannot be
  // shortened; look-ups with the result then use the full text.
  char shortId[FWAddrSetID_t::kSize] = {};
  if (id.size() > 35 && containerid2addrsetid(id, shortId)) return shortId;
  return id;
}

// Both `count` and `open` are passed on as format strings: `count` must take exactly one unsigned
// value and `open` none. An empty set still prints its count, but neither the opening text nor the
// closing brace, so `open` has to contain the brace that is closed here.
void printSetNames(fw_pretty_printing_t fn, void* ctx, const char* count, const char* open,
                   const PBStringSet_t& names) {
  fn(ctx, count, static_cast<unsigned>(names.size()));
  if (names.empty()) return;
  fn(ctx, open);
  CQrelFWProtoBuf::PrintStringSet(fn, ctx, names);
  fn(ctx, "}\n");
}

}  // namespace

// Parses the ruleset's own bytes anew on each call instead of keeping a parsed message. Bytes that
// do not parse give one error line and FW_STATUS_INVALID_ARGUMENT, with nothing else printed.
FWStatus_t CQrelFWProtoBufRuleSet::print(fw_pretty_printing_t fn, void* ctx) const {
  auto rset = std::make_unique<tarn::RuleSet>();
  if (!ParseCompleteFromArray(rset.get(), data(), length())) {
    fn(ctx, "Failed to parse ruleset message\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  printMessage(*rset, fn, ctx);
  return FW_STATUS_OK;
}

// Most of the text comes from `rset`, but the pending counts and the contents of replaced IP and
// MAC containers come from this object, so `rset` has to be the message this ruleset was loaded
// from for the two to match.
void CQrelFWProtoBufRuleSet::printMessage(const tarn::RuleSet& rset, fw_pretty_printing_t fn,
                                          void* ctx) const {
  fn(ctx, "##################################################\n");
  fn(ctx, "#             ruleset message dump               #\n");
  fn(ctx, "##################################################\n");
  fn(ctx, "ActionType      : %s\n", PBActionTypeName(rset.action()));
  fn(ctx, "Id              : %s\n", rset.id().c_str());
  fn(ctx, "Name            : %s\n", rset.name().c_str());
  fn(ctx, "Generation      : %llu\n", static_cast<unsigned long long>(rset.generationnumber()));
  fn(ctx, "Rule Count      : %u\n", static_cast<unsigned>(rset.rule_size()));
  for (const tarn::Rule& rule : rset.rule()) printRule(fn, ctx, rule);
  fn(ctx, "%u pending ip containers and %u pending mac containers\n",
     static_cast<unsigned>(m_pending_ip_containers.size()),
     static_cast<unsigned>(m_pending_mac_containers.size()));
  fn(ctx, "Container Count: %u\n", static_cast<unsigned>(rset.container_size()));
  for (const tarn::Container& c : rset.container()) {
    fn(ctx, "%s container %s {\n", PBContainerTypeName(c.type()), c.id().c_str());
    fn(ctx, "  Action Type: %s\n", PBActionTypeName(c.action()));
    fn(ctx, "  Generation : %llu\n", static_cast<unsigned long long>(c.generationnumber()));
    fn(ctx, "  Address    :");
    // The converted maps and the name sets are keyed by the kept id, so the look-ups below use it,
    // while the heading above shows the id as the message has it.
    std::string id = keptId(c.id());
    // A container replaced since loading shows its present addresses instead of the message's. The
    // type is tested together with the name, so an IP container is not taken for a replaced MAC
    // container of the same name.
    bool isIp = c.type() == tarn::IPSET && m_new_ip_containers.count(id);
    bool isMac = c.type() == tarn::MACSET && m_new_mac_containers.count(id);
    if (isIp || isMac) {
      const PBContainerMap_t& map = isIp ? m_ip_containers : m_mac_containers;
      auto it = map.find(id);
      // A name marked as new but absent from its map is reported in place, and the listing goes on
      // with the next container.
      if (it == map.end())
        fn(ctx,
           isIp ? "ERROR: failed to find ip container %s\n"
                : "ERROR: failed to find mac container %s\n",
           id.c_str());
      else
        PrintAddrSet(fn, ctx, *it->second);
    } else {
      // Reached for IP and MAC containers that were not replaced and for the other container
      // types, so tags and hosts show the message's list here even after a replacement;
      // dumpContainers shows their present state.
      printList(fn, ctx, c.address());
    }
    fn(ctx, "\n");
    fn(ctx, "}\n");
  }
}

// The status of print is not passed on: when the message does not parse, its error line is
// followed by the converted state all the same, and the result is still FW_STATUS_OK.
FWStatus_t CQrelFWProtoBufRuleSet::dump(fw_pretty_printing_t fn, void* ctx) const {
  print(fn, ctx);
  fn(ctx, "##################################################\n");
  fn(ctx, "#          ruleset data structure dump           #\n");
  fn(ctx, "##################################################\n");
  dumpContainers(fn, ctx);
  dumpRules(fn, ctx);
  dumpComposites(fn, ctx);
  dumpNewAndPending(fn, ctx);
  return FW_STATUS_OK;
}

// Walks the converted maps, which also hold the local sets createLocalSet added for inline address
// lists; such names do not come from the message. The sets are dereferenced directly, so a map
// entry must own one.
void CQrelFWProtoBufRuleSet::dumpContainers(fw_pretty_printing_t fn, void* ctx) const {
  fn(ctx, "IP Container Count: %u\n", static_cast<unsigned>(m_ip_containers.size()));
  for (const auto& [id, set] : m_ip_containers) {
    fn(ctx, "ip container %s {    \n", id.c_str());
    PrintAddrSet(fn, ctx, *set);
    fn(ctx, "}\n");
  }
  fn(ctx, "MAC Container Count: %u\n", static_cast<unsigned>(m_mac_containers.size()));
  for (const auto& [id, set] : m_mac_containers) {
    fn(ctx, "mac container %s {\n    ", id.c_str());
    PrintAddrSet(fn, ctx, *set);
    fn(ctx, "}\n");
  }
  // linkContainer adds a name here only for the first of several equal composites, so this count
  // can be lower than the map size dumpComposites prints.
  printSetNames(fn, ctx, "Composite Container Count: %u\n", "composite containers {\n    ",
                m_composite_ids);
  // Holds the containers a rule side names on its own and the local sets. createComposite adds
  // none of its members, so a container missing here may still be in use through a composite.
  printSetNames(fn, ctx, "Used IP Container Count: %u\n", "used ip containers {\n    ",
                m_used_ip_containers);
  printSetNames(fn, ctx, "Used MAC Container Count: %u\n", "used mac containers {\n    ",
                m_used_mac_containers);
  fn(ctx, "Tag Count: %u\n", static_cast<unsigned>(m_tags.size()));
  for (const auto& [id, vnics] : m_tags) {
    fn(ctx, "tag container %s {\n    ", id.c_str());
    PrintVnicSet(fn, ctx, *vnics);
    fn(ctx, "}\n");
  }
  fn(ctx, "Host Container Count: %u\n", static_cast<unsigned>(m_hosts.size()));
  for (const auto& [id, hosts] : m_hosts) {
    fn(ctx, "host container %s {\n    ", id.c_str());
    PrintStringSet(fn, ctx, *hosts);
    fn(ctx, "}\n");
  }
}

void CQrelFWProtoBufRuleSet::dumpRules(fw_pretty_printing_t fn, void* ctx) const {
  const struct {
    const char* count;
    const char* open;
    // A reference, so that building this table does not copy the rule lists.
    const PBRuleList_t& rules;
  } layers[] = {{"Layer2 Rule Count: %u\n", "Layer2 Ruleset %s {\n", m_l2_rules},
                {"Layer3 Rule Count: %u\n", "Layer3 Ruleset %s {\n", m_l3_rules}};
  for (const auto& layer : layers) {
    fn(ctx, layer.count, static_cast<unsigned>(layer.rules.size()));
    // A layer without rules shows just its count line, with no heading.
    if (layer.rules.empty()) continue;
    fn(ctx, layer.open, mContext.id);
    for (const auto& pbr : layer.rules) {
      try {
        // The text is made from the converted rule buffer, not from the message, so it shows what
        // the conversion produced. The unique_ptr frees the temporary rule when toString throws as
        // well.
        std::unique_ptr<CQrelFWRule> rule(CQrelFWRule::newFromMsgBuf(&pbr->rule));
        fn(ctx, "    %s\n", rule->toString().c_str());
      } catch (const CQrelFWException& e) {
        // A rule that does not print shows its error in place and the listing goes on.
        fn(ctx, "    ERROR: %s\n", e.what());
      }
      // Runs after a caught error too, so a rule that could not be printed still shows its vNICs
      // and tags. A rule without a scope has neither.
      if (!pbr->scope) continue;
      if (!pbr->scope->vnics.empty()) {
        fn(ctx, "    vnic: ");
        PrintVnicSet(fn, ctx, pbr->scope->vnics);
      }
      if (!pbr->scope->tags.empty()) {
        fn(ctx, "    tags: ");
        PrintStringSet(fn, ctx, pbr->scope->tags);
      }
    }
  }
}

void CQrelFWProtoBufRuleSet::dumpComposites(fw_pretty_printing_t fn, void* ctx) const {
  fn(ctx, "Composite Container Map Size: %u\n", static_cast<unsigned>(m_composites.size()));
  for (const auto& [name, c] : m_composites) {
    fn(ctx, "composite container %s {\n", name.c_str());
    // "id" is the composite's own name and "comp id" the set it is sent as. If rules 5 and 7 both
    // have the sources {A, B} and rule 5 was prepared first, src7 shows comp id src5, and src5
    // lists src7 as a referrer.
    fn(ctx, "  %s rule %d, id %s, comp id %s\n", c->layer2 ? "layer2" : "layer3",
       static_cast<int>(c->ruleId), c->name.c_str(), c->compId.c_str());
    if (!c->referrers.empty()) {
      fn(ctx, "  referred by rule {");
      PrintStringSet(fn, ctx, c->referrers);
      fn(ctx, "}\n");
    }
    if (!c->members.empty()) {
      fn(ctx, "  include containers {");
      PrintStringSet(fn, ctx, c->members);
      fn(ctx, "}\n");
      // The string joins the member names without a separator, so equal strings and hashes do not
      // prove a shared set; the comp id above does.
      fn(ctx, "  set string hash 0x%016llx, string %s\n", static_cast<unsigned long long>(c->hash),
         c->setString.c_str());
    }
    if (!c->addresses.empty()) {
      fn(ctx, "  include addresses {");
      PrintAddrSet(fn, ctx, c->addresses);
      fn(ctx, "}\n");
    }
    fn(ctx, "}\n");
  }
}

// Pending lines appear only when something is pending, while the new sets print their count even
// at zero. The four new sets are the names updatedContainers writes to the companion file.
void CQrelFWProtoBufRuleSet::dumpNewAndPending(fw_pretty_printing_t fn, void* ctx) const {
  if (!m_pending_ip_containers.empty())
    fn(ctx, "Found pending ip containers: %u\n",
       static_cast<unsigned>(m_pending_ip_containers.size()));
  if (!m_pending_mac_containers.empty())
    fn(ctx, "Found pending mac containers: %u\n",
       static_cast<unsigned>(m_pending_mac_containers.size()));
  printSetNames(fn, ctx, "New IP Container Count: %u\n", "new ip containers {\n    ",
                m_new_ip_containers);
  printSetNames(fn, ctx, "New MAC Container Count: %u\n", "new mac containers {\n    ",
                m_new_mac_containers);
  if (!m_pending_tags.empty())
    fn(ctx, "Found pending tags: %u\n", static_cast<unsigned>(m_pending_tags.size()));
  printSetNames(fn, ctx, "New Tag Count: %u\n", "new tags {\n    ", m_new_tags);
  if (!m_pending_hosts.empty())
    fn(ctx, "Found pending hostsets: %u\n", static_cast<unsigned>(m_pending_hosts.size()));
  printSetNames(fn, ctx, "New Hostset Count: %u\n", "new hostset {\n    ", m_new_hosts);
}

}  // namespace QrelFirewall
