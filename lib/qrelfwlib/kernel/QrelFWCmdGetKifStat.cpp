/*
 * Prints a port's interface counters from 17 consecutive little-endian 64-bit slots: eight packet
 * counts, eight byte counts, then the sessions. The label tables give each slot its meaning, so
 * their row order has to match the reply.
 */
#include "kernel/QrelFWCmdGetKifStat.h"

#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

namespace {

struct Labels {
  const char* family;
  const char* direction;
  const char* verdict;
};

// The packet block lists pass before other, the byte block the reverse.
constexpr Labels kPackets[] = {
    {"v4", " in", " pass"}, {"v4", " in", "other"}, {"v4", "out", " pass"}, {"v4", "out", "other"},
    {"v6", " in", " pass"}, {"v6", " in", "other"}, {"v6", "out", " pass"}, {"v6", "out", "other"},
};
// Row 0 here labels slot 8, the v4 inbound "other" bytes, whereas row 0 of kPackets is a "pass"
// count; sharing one table would swap the verdicts.
constexpr Labels kBytes[] = {
    {"v4", " in", "other"}, {"v4", " in", " pass"}, {"v4", "out", "other"}, {"v4", "out", " pass"},
    {"v6", " in", "other"}, {"v6", " in", " pass"}, {"v6", "out", "other"}, {"v6", "out", " pass"},
};

// The index counts 64-bit slots, not bytes: index 16, the sessions, is read at byte 128.
unsigned long long counter(const void* reply, size_t index) {
  return ByteOrder::LE::get64(reply, 8 * index);
}

}  // namespace

void CQrelFWCmdGetKifStat::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  for (size_t i = 0; i < 8; ++i)
    printer.print("packets[%2s][%3s][%5s]: %llu\n", kPackets[i].family, kPackets[i].direction,
                  kPackets[i].verdict, counter(reply, i));
  for (size_t i = 0; i < 8; ++i)
    printer.print("bytes  [%2s][%3s][%5s]  : %llu\n", kBytes[i].family, kBytes[i].direction,
                  kBytes[i].verdict, counter(reply, 8 + i));
  printer.print("sessions: %llu\n", counter(reply, 16));
}

}  // namespace QrelFirewall
