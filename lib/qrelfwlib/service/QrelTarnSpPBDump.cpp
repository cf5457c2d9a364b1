// The profile printout, rulesets and rules included.
#include "locks/ScopedLock.h"
#include "service/QrelTarnSpPB.h"
#include "service/TarnNames.h"
#include "services/QrelFWRuleService.h"

namespace QrelTarn {

namespace {

// An empty list prints nothing at all, so a rule without tags shows no Tag line. Each item is
// passed as an argument to "%s", never as the format, so a percent sign in it prints as it is.
// Items a and b under the Tag heading come out as "Tag       : a b".
void DumpList(fw_pretty_printing_t fn, void* ctx, const char* head,
              const google::protobuf::RepeatedPtrField<std::string>& items) {
  if (items.empty()) return;
  fn(ctx, "%s", head);
  for (const auto& item : items) fn(ctx, " %s", item.c_str());
  fn(ctx, "\n");
}

// The number is printed without a presence test, so an unset one shows as the field's default. The
// optional fields are tested with has_ and not by value: an ICMP type explicitly set to 0 still
// gets its line.
void DumpProtocol(fw_pretty_printing_t fn, void* ctx, const tarn::ProtocolSpec& p) {
  fn(ctx, "        Protocol  : %s%u\n", p.notprotocol() ? "not " : "",
     static_cast<unsigned>(p.protocolnumber()));
  fn(ctx, "        {\n");
  if (p.has_icmptype()) fn(ctx, "          ICMP type : %u\n", static_cast<unsigned>(p.icmptype()));
  if (p.has_icmpcode()) fn(ctx, "          ICMP code : %u\n", static_cast<unsigned>(p.icmpcode()));
  // The negation flag is read only when there are ports to negate; with an empty list it leaves no
  // trace in the printout.
  if (!p.srcports().empty()) {
    fn(ctx, "          SRC ports :%s", p.notsrcports() ? " not" : "");
    for (const auto& port : p.srcports()) fn(ctx, " %s", port.c_str());
    fn(ctx, "\n");
  }
  if (!p.dstports().empty()) {
    fn(ctx, "          DST ports :%s", p.notdstports() ? " not" : "");
    for (const auto& port : p.dstports()) fn(ctx, " %s", port.c_str());
    fn(ctx, "\n");
  }
  if (p.has_protocolname()) fn(ctx, "          Name      : %s\n", p.protocolname().c_str());
  if (p.has_algflags())
    fn(ctx, "          ALG Flags : 0x%x\n", static_cast<unsigned>(p.algflags()));
  if (p.has_tcpflags()) {
    fn(ctx, "          TCP Flags : %s0x%x\n", p.nottcpflags() ? "not " : "",
       static_cast<unsigned>(p.tcpflags()));
  }
  fn(ctx, "        }\n");
}

// The caller passes two complete headings, already padded, so the columns line up whichever one
// negate() picks. Ids, IP addresses and MAC addresses follow in that fixed order on one line.
// Unlike DumpList, an empty spec still prints its heading.
void DumpAddress(fw_pretty_printing_t fn, void* ctx, const tarn::AddressSpec& a, const char* plain,
                 const char* negated) {
  fn(ctx, "%s", a.negate() ? negated : plain);
  for (const auto& id : a.addressids()) fn(ctx, " %s", id.c_str());
  for (const auto& ip : a.ipaddress()) fn(ctx, " %s", ip.c_str());
  for (const auto& mac : a.macaddress()) fn(ctx, " %s", mac.c_str());
  fn(ctx, "\n");
}

void DumpRule(fw_pretty_printing_t fn, void* ctx, const tarn::Rule& rule) {
  // Any layer other than LAYER2 is printed as layer3.
  fn(ctx, "      %s rule %u {\n", rule.rulelayer() == tarn::LAYER2 ? "layer2" : "layer3",
     static_cast<unsigned>(rule.id()));
  if (rule.has_pos()) fn(ctx, "        Position  : %u\n", static_cast<unsigned>(rule.pos()));
  fn(ctx, "        Direction : %s\n", DirectionName(rule.direction()));
  // The getter of an unset submessage returns a default instance, so without this test a rule with
  // no protocol would print a block made of default values. The two address tests below serve the
  // same end.
  if (rule.has_protocol()) DumpProtocol(fn, ctx, rule.protocol());
  if (rule.has_fromaddress())
    DumpAddress(fn, ctx, rule.fromaddress(), "        From      :", "        NOT From  :");
  if (rule.has_toaddress())
    DumpAddress(fn, ctx, rule.toaddress(), "        To        :", "        NOT To    :");
  fn(ctx, "        Action    : %s %s\n", RuleActionName(rule.action()),
     rule.actiontarget().c_str());
  // The outer test keeps the heading from being printed with no option after it.
  if (rule.has_default_() || rule.has_log() || rule.has_copy() || rule.has_noflow()) {
    fn(ctx, "        Options   :");
    if (rule.has_default_()) fn(ctx, " default");
    if (rule.has_log()) fn(ctx, " log");
    if (rule.has_copy()) fn(ctx, " copy");
    if (rule.has_noflow()) fn(ctx, " noflow");
    fn(ctx, "\n");
  }
  DumpList(fn, ctx, "        Tag       :", rule.appliedon());
  DumpList(fn, ctx, "        vNic      :", rule.vnic());
  fn(ctx, "      }\n");
}

}  // namespace

void CQrelTarnSpPB::dump(fw_pretty_printing_t fn, void* ctx) const {
  fn(ctx, "  Profile %s {\n", mId.c_str());
  fn(ctx, "    Name        : %s\n", mName.c_str());
  // The cast makes the argument match %llu whatever width the field has, since a variadic call
  // does not convert it to the format's type. The other casts in these printouts do the same for
  // %u.
  fn(ctx, "    Generation  : %llu\n", static_cast<unsigned long long>(mGenerationNumber));
  fn(ctx, "    Instance Id : %s\n", mServiceInstanceId.c_str());
  fn(ctx, "    Priority    : %u\n", static_cast<unsigned>(mPriority));
  fn(ctx, "    Profile Set Count : %u\n", static_cast<unsigned>(mProfileSets.size()));
  for (const auto& set : mProfileSets) fn(ctx, "    Profile Set : %s\n", set.c_str());
  if (!mVendorTemplateId.empty())
    fn(ctx, "    Vendor Template Id : %s\n", mVendorTemplateId.c_str());
  if (!mVendorProvidedTemplateId.empty())
    fn(ctx, "    Vendor Provided Template Id: %s\n", mVendorProvidedTemplateId.c_str());
  // The count is printed even when it is 0, while the braces appear only around actual entries.
  fn(ctx, "    Attributes Count : %u\n", static_cast<unsigned>(mAttributes.size()));
  if (!mAttributes.empty()) {
    fn(ctx, "    {\n");
    for (const auto& [key, value] : mAttributes)
      fn(ctx, "      %s : %s\n", key.c_str(), value.c_str());
    fn(ctx, "    }\n");
  }
  dumpRuleSets(fn, ctx);
  fn(ctx, "  }\n");
}

void CQrelTarnSpPB::dumpRuleSets(fw_pretty_printing_t fn, void* ctx) const {
  // The lock is static, shared by all profiles, and sendChange holds it too while it updates a
  // port's containers. It is held here for the whole walk, calls to fn included, so that mRuleSets
  // cannot change under the iteration; a slow printer therefore delays whoever waits for it.
  Locks::ScopedLock lock(mRuleSetLock);
  fn(ctx, "    RuleSet  Count: %u\n", static_cast<unsigned>(mRuleSets.size()));
  for (const auto& [id, entry] : mRuleSets) {
    const tarn::RuleSet& rs = entry.service->ruleSet();
    fn(ctx, "    RuleSet %s {\n", rs.id().c_str());
    fn(ctx, "      Action Type     : %s\n", ActionTypeName(rs.action()));
    fn(ctx, "      Name            : %s\n", rs.name().c_str());
    fn(ctx, "      Generation      : %llu\n",
       static_cast<unsigned long long>(rs.generationnumber()));
    fn(ctx, "      Rule Count      : %u\n", static_cast<unsigned>(rs.rule_size()));
    for (const auto& rule : rs.rule()) DumpRule(fn, ctx, rule);
    fn(ctx, "    }\n");
  }
}

}  // namespace QrelTarn
