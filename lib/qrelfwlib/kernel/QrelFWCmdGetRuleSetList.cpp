#include "kernel/QrelFWCmdGetRuleSetList.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

CQrelFWCmdGetRuleSetList::CQrelFWCmdGetRuleSetList(const pyx_port_t* port, uint32_t count,
                                                   uint32_t start)
    : CQrelFWCmdOf(port), m_count(count), m_start(start) {
  if (count > kMaxCount)
    throw CIntegerOverflowException("invalid number of ruleset id to retrieve",
                                    static_cast<int>(count));
}

std::string CQrelFWCmdGetRuleSetList::toString() const {
  return "describe list of ruleset" + portToString("of") + CmdBody::fromText(m_start);
}

bool CQrelFWCmdGetRuleSetList::writeBody(void* buf, uint32_t size, uint32_t* written,
                                         uint32_t) const {
  // The name area is the kernel's to fill.
  if (!CmdBody::begin(buf, size, getMsgSize(), kBodySize, written)) return false;
  ByteOrder::LE::put32(buf, Body::kCount, m_count);
  ByteOrder::LE::put32(buf, Body::kStart, m_start);
  return true;
}

void CQrelFWCmdGetRuleSetList::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.debug("[DEBUG(%s)] retrieved %d rulesets\n", LogName(FW_LOG_CMD),
                static_cast<int>(ByteOrder::LE::get32(reply, Body::kReturned)));
  const uint32_t n = CmdBody::returned(reply, Body::kReturned, m_count);
  // A count beyond the names the kernel wrote is no answer: no ruleset has
  // an empty name, so the first empty one ends the list.
  for (uint32_t i = 0; i < n; ++i) {
    const std::string name =
        CmdBody::name(reply, Body::kNames + Body::kEntrySize * i, Body::kEntrySize);
    if (name.empty()) break;
    printer.print("%s\n", name.c_str());
  }
}

}  // namespace QrelFirewall
