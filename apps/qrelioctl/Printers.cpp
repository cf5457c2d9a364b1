/*
 * Turns raw little-endian records into labelled lines on standard output, and codes into short
 * names. The record printers read each field at a fixed offset through ByteOrder and hand it to
 * small line helpers that keep the colons in one column. No lengths are passed, so the caller must
 * supply a whole record. The two name functions write into the caller's buffer instead and print
 * nothing.
 */
#include "Printers.h"

#include <netdb.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFilterRecord.h"
#include "qrelfw/FWServiceRecords.h"

using namespace QrelFirewall;
using namespace QrelFirewall::ServiceRequest;

namespace Qrelioctl {

namespace {

void textLine(const char* label, const std::string& value) {
  std::printf("%-24s : %s\n", label, value.c_str());
}

// %d needs an int, so only the low 32 bits are shown: an unsigned 4294967295 prints as -1.
void numberLine(const char* label, long long value) {
  std::printf("%-24s : %d\n", label, static_cast<int>(value));
}

// Whole-number division, with 0 for a zero divisor, so a filter that has seen no packets prints
// rates of 0 instead of crashing.
uint64_t ratio(uint64_t a, uint64_t b) {
  return b == 0 ? 0 : a / b;
}

// Three spaces plus 21 columns equal the 24 columns of textLine, so indented lines keep their
// colons aligned.
void pairLine(const char* label, uint64_t a, uint64_t b) {
  std::printf("   %-21s : %lld %lld\n", label, static_cast<long long>(a),
              static_cast<long long>(b));
}

}  // namespace

void PrintFilter(const uint8_t* rec, bool withStats) {
  using namespace FilterRecord;
  std::printf("\n");
  textLine("Filter Name", ByteOrder::LE::getText(rec, kName, kNameWidth));
  textLine("VM UUID", ByteOrder::LE::getText(rec, kVmUuid, kVmUuidWidth));
  numberLine("VNIC Index", ByteOrder::LE::get32(rec, kVnicIndex));
  std::string profile = ByteOrder::LE::getText(rec, kServiceProfile, kServiceProfileWidth);
  // The profile line is left out when the field is empty; the other text fields are printed even
  // then.
  if (!profile.empty()) textLine("Service Profile", profile);
  numberLine("Filter Hash", ByteOrder::LE::get16(rec, kHash));

  uint32_t flags = ByteOrder::LE::get32(rec, kFlowFlags);
  // With no flag set the whole section is skipped, so its absence means that no kind is switched
  // off and there is no override.
  if (flags != 0) {
    std::printf("%-24s\n", "Flow Collection Flags");
    static const char* const kKinds[] = {"L2 Pass Flows",     "L2 Drop Flows",   "L3 Drop Flows",
                                         "L3 Inactive Flows", "L3 Active Flows", "All Flows"};
    for (int bit = 0; bit < 6; ++bit) {
      // Bits 0 to 5 are inverted: a set bit means the kind is off. Bit 6, below, reads the usual
      // way. Flags 0x41 thus print "L2 Pass Flows" as Off, the five other kinds as On and the
      // global override as On.
      std::printf("   %-21s : %-6s\n", kKinds[bit], (flags >> bit) & 1 ? "Off" : "On");
    }
    std::printf("   %-21s : %-6s\n", "Global override", (flags >> 6) & 1 ? "On" : "Off");
  }

  if (!withStats) return;
  uint64_t s[kStatCount];
  // The counters come in pairs: 0-1 time, 2-3 packets, 4-5 slow time, 6-7 slow packets. Counters 8
  // to 19 are the reject reasons, so kStatCount must be at least 20.
  for (size_t i = 0; i < kStatCount; ++i) s[i] = ByteOrder::LE::get64(rec, kStats + 8 * i);
  std::printf("Basic Stats\n");
  pairLine("Total packets", s[2], s[3]);
  pairLine("Total time (us)", s[0], s[1]);
  pairLine("Rate (us/pkt)", ratio(s[0], s[2]), ratio(s[1], s[3]));
  // Packets are scaled to millionths before dividing, or the fraction would be lost. With 400
  // packets in 1500 us, the line above gives 1500 / 400 = 3 us per packet and this one 400000000 /
  // 1500 = 266666 packets per second.
  pairLine("Rate (pkt/s)", ratio(s[2] * 1000000, s[0]), ratio(s[3] * 1000000, s[1]));
  pairLine("Total Slow packets", s[6], s[7]);
  pairLine("Total Slow time (us)", s[4], s[5]);
  pairLine("Slow Rate (us/pkt)", ratio(s[4], s[6]), ratio(s[5], s[7]));
  pairLine("Slow Rate (pkt/s)", ratio(s[6] * 1000000, s[4]), ratio(s[7] * 1000000, s[5]));
  std::printf("Reject Failure Stats\n");
  static const char* const kRejects[] = {
      "Bad L2",  "Bad Ethernet", "Non IP",          "Short IP",     "Bad IPv4",     "Bad IPv6",
      "Bad TCP", "Bad ICMP",     "Rst for TCP Rst", "Rate Limited", "Failed Alloc", "Failed Other"};
  for (int i = 0; i < 12; ++i) {
    std::printf("   %-21s : %lld\n", kRejects[i], static_cast<long long>(s[8 + i]));
  }
}

void PrintServiceInstance(const uint8_t* rec) {
  using namespace InstanceRecord;
  textLine("Instance Id", ByteOrder::LE::getText(rec, kId, kIdWidth));
  textLine("Name", ByteOrder::LE::getText(rec, kName, kNameWidth));
  numberLine("Deployment Type", static_cast<int32_t>(ByteOrder::LE::get32(rec, kDeployType)));
  numberLine("Ref Count", static_cast<int32_t>(ByteOrder::LE::get32(rec, kRefCount)));
  numberLine("Mark for Deletion", static_cast<int32_t>(ByteOrder::LE::get32(rec, kMarked)));
  std::printf("-- Transport --\n");
  int32_t protocol = static_cast<int32_t>(ByteOrder::LE::get32(rec, kProtocol));
  numberLine("Protocol", protocol);
  // Only the fields of the record's own protocol are shown; for any other protocol the section
  // ends after its number. Both branches read the address at the same offset, but the MAC and flip
  // fields have separate ones.
  if (protocol == static_cast<int32_t>(kGre)) {
    textLine("Address Str", ByteOrder::LE::getText(rec, kAddress, kAddressWidth));
    numberLine("GRE key", static_cast<int32_t>(ByteOrder::LE::get32(rec, kGreKey)));
    numberLine("GRE Flags", static_cast<int32_t>(ByteOrder::LE::get32(rec, kGreFlags)));
    numberLine("GRE Encap Protocol", static_cast<int32_t>(ByteOrder::LE::get32(rec, kGreEncap)));
    textLine("GRE Gtway Mac", ByteOrder::LE::getText(rec, kGreMac, kMacWidth));
    numberLine("GRE Flip dir", ByteOrder::LE::get8(rec, kGreFlip));
  } else if (protocol == static_cast<int32_t>(kMacred)) {
    textLine("Address Str", ByteOrder::LE::getText(rec, kAddress, kAddressWidth));
    textLine("MACRED Gtway Mac", ByteOrder::LE::getText(rec, kMacredMac, kMacWidth));
    numberLine("MACRED Flip dir", ByteOrder::LE::get8(rec, kMacredFlip));
  }
  std::printf("\n");
}

void PrintServiceProfile(const uint8_t* rec) {
  using namespace ProfileRecord;
  // A wider column than textLine's, because "Vendor Provided Template Id" has 27 characters and
  // would overrun 24.
  auto line = [](const char* label, const std::string& v) {
    std::printf("%-30s : %s\n", label, v.c_str());
  };
  line("Profile Id", ByteOrder::LE::getText(rec, kId, kIdWidth));
  line("Instance Id", ByteOrder::LE::getText(rec, kInstance, kInstanceWidth));
  line("Filter Name", ByteOrder::LE::getText(rec, kFilter, kFilterWidth));
  line("Vendor Template Id", ByteOrder::LE::getText(rec, kVendorTemplate, kTemplateWidth));
  line("Vendor Provided Template Id", ByteOrder::LE::getText(rec, kVendorProvided, kTemplateWidth));
  std::printf("\n");
}

void PrintIpDiscoveryStats(const uint8_t* block) {
  // The fields lie unaligned at 109, 113, 121 and 129, the last one 8 bytes long, so the block
  // must have at least 137 bytes.
  uint32_t features = ByteOrder::LE::get32(block, 109);
  std::printf("Features Enabled : %08X : ", features);
  // One bit per snooping method: features 5 prints "00000005 : (DHCP snooping) (DHCPv6 snooping)".
  if (features & 1) std::printf("(DHCP snooping)");
  if (features & 2) std::printf(" (ARP snooping)");
  if (features & 4) std::printf(" (DHCPv6 snooping)");
  if (features & 8) std::printf(" (ND snooping)");
  std::printf("\n");
  std::printf("Number of Adds so far : %lld\n",
              static_cast<long long>(ByteOrder::LE::get64(block, 113)));
  std::printf("Number of Deletes so far : %lld\n",
              static_cast<long long>(ByteOrder::LE::get64(block, 121)));
  char when[50] = "";
  uint64_t seconds = ByteOrder::LE::get64(block, 129);
  // Zero seconds means no update time, and the text stays empty rather than showing the epoch.
  if (seconds != 0) {
    time_t t = static_cast<time_t>(seconds);
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr ||
        strftime(when, sizeof when, "%a, %d %b %Y %T", &tmv) == 0) {
      // strftime leaves the buffer's contents undefined when it returns 0, so the text is emptied
      // again.
      when[0] = '\0';
    }
  }
  std::printf("Last updated time : %s\n", when);
}

void GetTcpStateName(int state, char* buffer) {
  static const char* const kStates[] = {"CLOSED",  "LISTEN",    "SYNSENT",  "SYNRECV",
                                        "EST",     "CLOSEWAIT", "FINWAIT1", "CLOSING",
                                        "LASTACK", "FINWAIT2",  "TIMEWAIT"};
  // The range check guards the table index. State 11 becomes "other(11)", and a very long number
  // is cut to 15 characters.
  if (state >= 0 && state <= 10) {
    std::snprintf(buffer, 16, "%s", kStates[state]);
  } else {
    std::snprintf(buffer, 16, "other(%d)", state);
  }
}

void GetServiceName(const char* protocol, uint16_t portNetOrder, char* buffer) {
  struct servent entry;
  struct servent* found = nullptr;
  char scratch[1024];
  // A return of 0 does not mean a match: with no entry, `found` is null. The name found lives in
  // `scratch`, so it must be copied out before returning.
  if (getservbyport_r(portNetOrder, protocol, &entry, scratch, sizeof scratch, &found) == 0 &&
      found != nullptr && found->s_name != nullptr) {
    std::snprintf(buffer, 32, "%s", found->s_name);
  } else {
    std::snprintf(buffer, 32, "Unknown");
  }
}

}  // namespace Qrelioctl
