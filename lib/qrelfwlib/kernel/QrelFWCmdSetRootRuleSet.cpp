/*
 * Turns the two root names into jump rules while the command is being constructed, so a bad name
 * fails before a body is written. Size and body are both derived from that one rule list and so
 * describe the same rules, while the text is made from the stored names.
 */
#include "kernel/QrelFWCmdSetRootRuleSet.h"

#include <strings.h>

#include <memory>

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdPortText.h"
#include "kernel/QrelFWCmdRuleSetBody.h"
#include "model/QrelFWProtocolSpecStateless.h"
#include "model/QrelFWRuleActionJumpto.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

std::string nameOf(const FWRuleSetID_t& id) {
  return CmdBody::name(id.id, 0, FWRuleSetID_t::kSize);
}

// "rule N at N inout protocol|ethertype any stateless from any to any jumpto T"
std::unique_ptr<CQrelFWRule> jumpRule(uint32_t id, bool layer3, const std::string& target) {
  auto action = std::make_unique<CQrelFWRuleActionJumpto>(target.c_str());
  auto specs = std::make_unique<CQrelFWProtocolSpecList>(0);
  auto stateless = std::make_unique<CQrelFWProtocolSpecStateless>();
  specs->add(stateless.get());
  stateless.release();
  auto protocol = std::make_unique<CQrelFWProtocol>(false, 0, layer3, false);
  // The id is passed twice, as the rule's id and as its position. The parts stay in their
  // unique_ptrs until the rule exists, so a throw on the way frees them; the releases below then
  // leave them to the rule alone.
  auto rule =
      std::make_unique<CQrelFWRule>(id, static_cast<int32_t>(id), 0, protocol.get(), specs.get(),
                                    nullptr, nullptr, nullptr, nullptr, action.get());
  protocol.release();
  specs.release();
  action.release();
  return rule;
}

// A list that refuses the rule leaves it with the caller.
void addJumpRule(CQrelFWRuleList& rules, std::unique_ptr<CQrelFWRule> rule) {
  rules.addRule(rule.get());
  rule.release();
}

}  // namespace

CQrelFWCmdSetRootRuleSet::CQrelFWCmdSetRootRuleSet(const pyx_port_t* port, FWRuleSetID_t layer3,
                                                   FWRuleSetID_t layer2)
    : CQrelFWCmdOf(port), m_layer3(layer3), m_layer2(layer2) {
  const std::string l3 = nameOf(layer3), l2 = nameOf(layer2);
  if (l3.empty() && l2.empty())
    throw CUnsupportedException(FW_STATUS_INVALID_ARGUMENT, "root ruleset name is empty");
  // Ids count only the names that are given: with both, layer 3 gets rule 1 and layer 2 rule 2;
  // with a layer 2 name alone, that rule is 1.
  uint32_t id = 0;
  if (!l3.empty()) addJumpRule(m_rules, jumpRule(++id, true, l3));
  if (!l2.empty()) addJumpRule(m_rules, jumpRule(++id, false, l2));
}

uint32_t CQrelFWCmdSetRootRuleSet::getMsgSize() const {
  return RuleSetBodySize(m_rules);
}

std::string CQrelFWCmdSetRootRuleSet::toString() const {
  const std::string l3 = nameOf(m_layer3), l2 = nameOf(m_layer2);
  std::string text = "set root ruleset " + (l3.empty() ? std::string("\"\"") : l3);
  // The usual layer 2 companion of a layer 3 root goes without saying.
  const std::string companion = l3 + "_L2";
  // Case is ignored: for "web" and "WEB_l2" the text names just web, while "web" and "other" gives
  // "web and other". An empty layer 2 name does not match either and is shown as a pair of quotes.
  if (strcasecmp(l2.c_str(), companion.c_str()) != 0)
    text += " and " + (l2.empty() ? std::string("\"\"") : l2);
  return text + " for pyxport " + PyxportText(getPort());
}

bool CQrelFWCmdSetRootRuleSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                         uint32_t) const {
  return WriteRuleSetBody(buf, size, nullptr, m_rules, written);
}

}  // namespace QrelFirewall
