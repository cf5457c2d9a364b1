// getrules' load-balancing mode.
#include <arpa/inet.h>

#include <cstdio>
#include <string>

#include "FieldText.h"
#include "RecordText.h"
#include "ReplyStatus.h"
#include "RuleSetPrinting.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWRuleSets.h"

namespace Qrelioctl {

namespace {

constexpr uint32_t kDnat = 2;
// The first 36 bytes of a 56-byte state entry.
constexpr size_t kFlows = 0;
// Now and last used are two readings of one clock in seconds; DlbStateLine uses just their
// difference.
constexpr size_t kNow = 4;
constexpr size_t kLastUsed = 8;
constexpr size_t kPersistMinutes = 12;
// 1 marks an IPv4 address at kAddress, 2 an IPv6 one, whose 16 bytes end at byte 36.
constexpr size_t kFamily = 16;
constexpr size_t kAddress = 20;

// A DNAT rule balances load when the two high bits of its match flags hold 2.
bool isLoadBalancing(const FWRule_t& rule) {
  // 0xC0 keeps bits 7 and 6. Flags 0x85 give 0x80, the value 2, and match; 0xC5 gives 0xC0, the
  // value 3, and does not.
  return (rule.matchFlags() & 0xC0) == 0x80;
}

// Gives an empty string for a family other than 1 or 2, which makes DlbStateLine leave the address
// out.
std::string persistAddress(const FWRuleDlb_t& state) {
  char text[INET6_ADDRSTRLEN] = {};
  const uint16_t family = ByteOrder::LE::get16(state.raw, kFamily);
  if (family == 1) inet_ntop(AF_INET, state.raw + kAddress, text, sizeof text);
  if (family == 2) inet_ntop(AF_INET6, state.raw + kAddress, text, sizeof text);
  return text;
}

template <typename... Args>
void appendf(std::string* out, const char* format, Args... args) {
  // A piece is cut at 127 characters. The longest one here, the address part, needs at most 62.
  char piece[128];
  std::snprintf(piece, sizeof piece, format, args...);
  *out += piece;
}

const char kNoDlbRules[] = "  <no DLB rules in active ruleset>\n";

}  // namespace

std::string DlbStateLine(const FWRuleDlb_t& state) {
  const uint32_t flows = ByteOrder::LE::get32(state.raw, kFlows);
  const uint32_t timeout = ByteOrder::LE::get16(state.raw, kPersistMinutes);
  std::string line;
  appendf(&line, "      num flows = %d", static_cast<int>(flows));
  if (timeout != 0) {
    appendf(&line, ", persist timeout = %dm", static_cast<int>(timeout));
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    // While flows are live no countdown runs: the full timeout is shown.
    if (flows != 0) {
      minutes = timeout;
    } else {
      // The kernel's clock may have wrapped since the last use.
      const uint32_t elapsed =
          ByteOrder::LE::get32(state.raw, kNow) - ByteOrder::LE::get32(state.raw, kLastUsed);
      // Unsigned subtraction survives one wrap: now 5 minus last use 0xFFFFFFFB gives 10. With a
      // timeout of 5 minutes and 130 seconds elapsed, 170 are left, shown as 2:50; from 300 on
      // both parts stay zero. The largest 16-bit timeout times 60 still fits 32 bits.
      if (elapsed < timeout * 60) {
        const uint32_t left = timeout * 60 - elapsed;
        minutes = left / 60;
        seconds = left % 60;
      }
    }
    appendf(&line, ", timeout remaining = %d:%02ds", static_cast<int>(minutes),
            static_cast<int>(seconds));
    // An entry with no flows and no time left shows 0:00 and no address.
    if (flows != 0 || minutes != 0 || seconds != 0) {
      const std::string address = persistAddress(state);
      if (!address.empty()) appendf(&line, ", persist addr = %s", address.c_str());
    }
  }
  return line + "\n";
}

bool PrintRuleSetDlb(FWLibHandle_t lib, pyx_port_t* port, const FWRuleSetID_t& name) {
  const std::string shown = FieldText(name.id, FWRuleSetID_t::kSize);
  uint32_t count = 0;
  FWStatus_t status = FW_GetRuleCountOfRuleSet(lib, port, nullptr, name, kDnat, &count);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get dnat rule count for ruleset %s: %s\n", shown.c_str(),
                 FW_GetErrorString(status));
    return false;
  }
  // Printed after the count succeeds, so a failed count puts nothing on standard output.
  std::printf("ruleset %s {\n", shown.c_str());
  bool printedAny = false;
  for (uint32_t j = 0; j < count; ++j) {
    FWRule_t rule{};
    uint32_t got = 0;
    status = FW_GetRuleOfRuleSet(lib, port, nullptr, name, kDnat, 1, j, nullptr, &rule, &got);
    status = ReplyStatus(status, got, 1);
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: failed to get dnat rule in ruleset %s: %s\n", shown.c_str(),
                   FW_GetErrorString(status));
      return false;
    }
    if (!isLoadBalancing(rule)) continue;
    std::string text;
    status = RuleText(rule, &text);
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR:   rule conversion failed %s\n", FW_GetErrorString(status));
      return false;
    }
    std::printf("  %s\n", text.c_str());
    printedAny = true;
    FWRuleDlb_t state{};
    got = 0;
    // Takes the same index j as the rule call, not a count of printed rules: if rules 0 and 2
    // balance load, the second state is asked for at 2.
    status = FW_GetDlbOfRuleSet(lib, port, nullptr, name, kDnat, 1, j, nullptr, &state, &got);
    status = ReplyStatus(status, got, 1);
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: failed to get dlb rule info: %s\n", FW_GetErrorString(status));
      return false;
    }
    std::fputs(DlbStateLine(state).c_str(), stdout);
  }
  if (!printedAny) std::fputs(kNoDlbRules, stdout);
  std::printf("}\n\n");
  return true;
}

}  // namespace Qrelioctl
