/*
 * Asks for the counters of several address sets and prints a block for each entry. The base class
 * keeps the request's values, and parseReply() reads each entry at fixed offsets from its start.
 */
#include "kernel/QrelFWCmdGetAddrSetStatList.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

// Here clear takes the argument place that the name list query uses for its start index.
CQrelFWCmdGetAddrSetStatList::CQrelFWCmdGetAddrSetStatList(const pyx_port_t* port,
                                                           FWAddrSetType_t type, uint32_t count,
                                                           uint32_t clear)
    : CQrelFWCmdOf(port, type, count, clear, Body::kEntrySize,
                   "invalid number of addrset stat to retrieve") {}

std::string CQrelFWCmdGetAddrSetStatList::toString() const {
  return "describe stat of addrsets " + portToString("of");
}

void CQrelFWCmdGetAddrSetStatList::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  const uint32_t n = CmdBody::returned(reply, Body::kReturned, m_count);
  auto u64 = [reply](uint32_t at) {
    // The cast matches %llu on platforms where a 64-bit integer is unsigned long.
    return static_cast<unsigned long long>(ByteOrder::LE::get64(reply, at));
  };
  // Counter pairs as this printer labels them; the front end's own printer
  // of the same record labels them its own way.
  static const struct {
    const char* label;
    uint32_t packets;
  } kPairs[] = {{"in + pass ", 52}, {"in + drop ", 60}, {"out + pass", 36}, {"out + drop", 44}};
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = entryOffset(i);
    printer.print("addrset %s:\n", CmdBody::name(reply, at, 36).c_str());
    // Each byte counter lies 32 bytes after its packet counter: "in + pass" reads packets at 52
    // and bytes at 84.
    for (const auto& pair : kPairs)
      printer.print("    %s : packets = %-16llu  bytes = %-16llu\n", pair.label,
                    u64(at + pair.packets), u64(at + pair.packets + 32));
    // The last read, at 116, ends at byte 124 of the entry.
    printer.print("    match = %-16llu  no_match = %-16llu  uptime = %-16llu\n", u64(at + 100),
                  u64(at + 108), u64(at + 116));
  }
}

}  // namespace QrelFirewall
