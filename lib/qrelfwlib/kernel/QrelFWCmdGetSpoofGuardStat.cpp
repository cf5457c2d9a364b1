/*
 * Prints the spoofguard counters by walking a table that pairs each line's format with a byte
 * offset in the reply.
 */
#include "kernel/QrelFWCmdGetSpoofGuardStat.h"

#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

void CQrelFWCmdGetSpoofGuardStat::parseReply(void* reply, uint32_t) {
  // Rows are in print order, so offset 8 comes before 0. Each format must hold exactly one %llu to
  // match the single argument passed.
  static const struct {
    const char* format;
    size_t offset;
  } kLines[] = {
      {"l2 drop count     : %llu\n", 8},  {"l3 drop count     : %llu\n", 0},
      {"invalid arp count : %llu\n", 16}, {"unknown arp count : %llu\n", 24},
      {"bad MAC arp count : %llu\n", 32}, {"bad IP arp count  : %llu\n", 40},
      {"good arp count    : %llu\n", 48},
  };
  CQrelFWCmdReplyPrinter printer;
  for (const auto& line : kLines)
    printer.print(line.format,
                  static_cast<unsigned long long>(ByteOrder::LE::get64(reply, line.offset)));
}

}  // namespace QrelFirewall
