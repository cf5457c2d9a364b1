/*
 * Prints one line of counters for each rule in a ruleset's statistics reply, using the entry count
 * and offsets from the inherited rule query.
 */
#include "kernel/QrelFWCmdGetStatOfRuleSet.h"

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdReplyPrinter.h"
#include "kernel/QrelFWCmdRuleType.h"

namespace QrelFirewall {

std::string CQrelFWCmdGetStatOfRuleSet::textPrefix() const {
  return std::string("describe ") + RuleTypeWord(m_ruleType) + "stat of ruleset ";
}

void CQrelFWCmdGetStatOfRuleSet::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  const uint32_t n = returnedEntries(reply, printer, "stats");
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = entryOffset(i);
    unsigned long long c[5];
    // The five counters are consecutive 64-bit values: evaluations, packets in and out, bytes in
    // and out. Bytes in, c[3], is therefore read at at + 24.
    for (uint32_t k = 0; k < 5; ++k) c[k] = ByteOrder::LE::get64(reply, at + 8 * k);
    printer.print("rule %5u: %llu evals, in %llu out %llu pkts, in %llu out %llu bytes\n",
                  ByteOrder::LE::get32(reply, idOffset(i)), c[0], c[1], c[2], c[3], c[4]);
  }
}

}  // namespace QrelFirewall
