/*
 * Prints the rule id of each entry in a ruleset's dlb reply, one per line. The inherited rule
 * query supplies the entry count and the position of each id, the only field read here.
 */
#include "kernel/QrelFWCmdGetDlbOfRuleSet.h"

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetDlbOfRuleSet::textPrefix() const {
  // One text for every rule type.
  return "describe dlb of ruleset ";
}

void CQrelFWCmdGetDlbOfRuleSet::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  const uint32_t n = returnedEntries(reply, printer, "dlb");
  for (uint32_t i = 0; i < n; ++i)
    printer.print("rule %5u\n", ByteOrder::LE::get32(reply, idOffset(i)));
}

}  // namespace QrelFirewall
