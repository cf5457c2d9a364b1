/*
 * Supplies the timeout names and tells whether a filter's settings still equal their defaults.
 */
#include "FilterSettings.h"

namespace Sim {

// Position is the index, so dfw.tcp.established is 2; the order must stay in step with the
// timeouts array.
const std::array<const char*, kTimeoutCount> kTimeoutNames = {
    "dfw.tcp.first_packet",  "dfw.tcp.opening",      "dfw.tcp.established",
    "dfw.tcp.closing",       "dfw.tcp.fin_wait",     "dfw.tcp.closed",
    "dfw.udp.first_packet",  "dfw.udp.single",       "dfw.udp.multiple",
    "dfw.icmp.first_packet", "dfw.icmp.error_reply", "dfw.other.first_packet",
    "dfw.other.single",      "dfw.other.multiple",   "dfw.ip.frag",
    "dfw.interval",          "dfw.adaptive_start",   "dfw.adaptive_end",
    "dfw.src_node",          "dfw.ts_diff",
};

bool SimFilterSettings::empty() const {
  const SimSpoofGuard none;
  if (!connections.empty() || spoofGuard.enabled || spoofGuard.mac != none.mac ||
      !spoofGuard.addresses.empty() || spoofGuard.stats != none.stats)
    return false;
  // A timeout of 0 marked unreported still makes the settings non-empty, as does a stored
  // attribute request whatever it contains.
  for (const SimTimeout& t : timeouts) {
    if (t.value != 0 || t.unreported) return false;
  }
  return kifStats == decltype(kifStats){} && kifFlagsWord == 0 && kifFlags.empty() && !tcpStrict &&
         !lastAttributes;
}

}  // namespace Sim
