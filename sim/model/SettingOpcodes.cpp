// A filter's switches and counters (opcodes 27, 32-36, 38) and the module's
// own log level (28), which is module-wide: any port or none.
#include <cstring>

#include "FirewallOpcodes.h"
#include "Handlers.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

namespace LE = ByteOrder::LE;

// The flags word takes bytes 0-3, then come 32 names of 40 bytes (4 + 32 * 40 = 1284), then one
// value byte per name (1284 + 32 = 1316).
constexpr size_t kFlagNames = 4, kFlagValues = 1284, kKifFlagsSize = 1316;
// Room for 20 values of 4 bytes, followed by 20 one-byte set flags: 80 + 20 = 100.
constexpr size_t kTimeoutSets = 80, kTimeoutSize = 100;
constexpr uint32_t kComponentDp = 1, kComponentCp = 2;

void getKifStat(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  for (size_t i = 0; i < kKifCounters; ++i) LE::put64(cmd.body(), 8 * i, fw.settings.kifStats[i]);
}

void getKifFlags(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  // The body is both request and answer, so it is cleared first; otherwise unused slots would
  // return the caller's own bytes.
  std::memset(body, 0, kKifFlagsSize);
  LE::put32(body, 0, fw.settings.kifFlagsWord);
  const std::vector<SimKifFlag>& flags = fw.settings.kifFlags;
  // The second bound keeps the writes inside the slots of the body, however long the list is.
  for (size_t i = 0; i < flags.size() && i < kKifFlagSlots; ++i) {
    putAnsweredName(cmd, body + kFlagNames + kKifFlagNameWidth * i, kKifFlagNameWidth,
                    flags[i].name);
    body[kFlagValues + i] = flags[i].value;
  }
}

void configTcpStrict(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  // Only bit 0 counts: a word of 3 switches it on, a word of 2 switches it off.
  fw.settings.tcpStrict = (LE::get32(cmd.body(), 0) & 1u) != 0;
}

void getTcpStrict(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  LE::put32(cmd.body(), 0, fw.settings.tcpStrict ? 1 : 0);
}

void configSharedAddrSet(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  fw.sharedAddrSets = (LE::get32(cmd.body(), 0) & 1u) != 0;
}

void setTimeout(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  const uint8_t* body = cmd.body();
  for (size_t i = 0; i < kTimeoutCount; ++i) {
    // A timeout whose set flag is zero keeps its value, so a caller can change one without knowing
    // the others.
    if (body[kTimeoutSets + i] != 0) fw.settings.timeouts[i].value = LE::get32(body, 4 * i);
  }
}

// The set flags select the timeouts wanted; one the module does not report
// comes back with its flag cleared.
void getTimeout(SimHost&, LibraryCommand& cmd, SimFirewall& fw) {
  uint8_t* body = cmd.body();
  for (size_t i = 0; i < kTimeoutCount; ++i) {
    const SimTimeout& t = fw.settings.timeouts[i];
    // The caller's flag must be read before the writes below replace it. Any nonzero flag selects,
    // and it comes back as exactly 1.
    const bool wanted = body[kTimeoutSets + i] != 0 && !t.unreported;
    LE::put32(body, 4 * i, wanted ? t.value : 0);
    body[kTimeoutSets + i] = wanted ? 1 : 0;
  }
}

// Bits 0-23 the component, 24-27 the level, 28-31 zero.
void enableVerbose(SimHost& host, LibraryCommand& cmd) {
  if (cmd.bodySize() != 4) return cmd.setStatus(Msg::kStatusBadMessage);
  const uint32_t word = LE::get32(cmd.body(), 0);
  const uint32_t component = word & 0xFFFFFFu;
  // The word 0x03000002 sets component 2 to level 3, while 0x13000002 is refused because bit 28 is
  // set.
  if ((word >> 28) != 0 || (component != kComponentDp && component != kComponentCp))
    return cmd.setStatus(kStatusInvalidArgument);
  // The check above leaves only components 1 and 2, so the index is 0 or 1.
  host.state().kernelLogLevels[component - 1] = (word >> 24) & 0xFu;
}

}  // namespace

void registerSettingOpcodes(SimHost& host) {
  addFirewallOpcode(host, 27, {8 * kKifCounters}, getKifStat);
  // Added directly to the library's opcodes because its handler takes no firewall, unlike the
  // others here.
  host.libraryOpcodes().add(28, 4, enableVerbose);
  addFirewallOpcode(host, 32, {4}, configTcpStrict);
  addFirewallOpcode(host, 33, {4}, getTcpStrict);
  addFirewallOpcode(host, 34, {kKifFlagsSize}, getKifFlags);
  addFirewallOpcode(host, 35, {kTimeoutSize}, setTimeout);
  addFirewallOpcode(host, 36, {kTimeoutSize}, getTimeout);
  addFirewallOpcode(host, 38, {4}, configSharedAddrSet);
}

}  // namespace Sim
