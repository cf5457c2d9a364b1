/*
 * Describes the command by its port and prepares a body that carries no field, so begin() alone
 * decides both the result and the written count.
 */
#include "kernel/QrelFWCmdClearRootRuleSet.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdPortText.h"

namespace QrelFirewall {

std::string CQrelFWCmdClearRootRuleSet::toString() const {
  return "clear root ruleset of pyxport " + PyxportText(getPort());
}

bool CQrelFWCmdClearRootRuleSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                           uint32_t) const {
  return CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written);
}

}  // namespace QrelFirewall
