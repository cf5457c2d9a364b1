/*
 * Prints address sets and their counters from records that the firewall library fills.
 * PrintAddrSet asks for the size, then for the addresses in a buffer of that size, then for
 * statistics if wanted, and starts the member list only when these requests have succeeded.
 * PrintAddrSetStat formats a single record that its caller already holds. Both take counters from
 * fixed little-endian byte offsets, so a change of a record's layout has to be followed in those
 * numbers.
 */
#include "AddrSetPrinters.h"

#include <cstdio>
#include <string>

#include "EntryBuffer.h"
#include "FieldText.h"
#include "RecordText.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWAddrSets.h"

namespace Qrelioctl {

namespace {

// The cast matches %lld; a counter of 2^63 or more would print as a negative number.
long long counter(const uint8_t* record, size_t offset) {
  return static_cast<long long>(ByteOrder::LE::get64(record, offset));
}

int word(const uint8_t* record, size_t offset) {
  return static_cast<int>(ByteOrder::LE::get32(record, offset));
}

void printStatsHeader() {
  std::printf("%32s : %16s %16s %16s %16s %8s %8s\n", "addr", "pkt[in][pass]", "pkt[in][drop]",
              "pkt[out][pass]", "pkt[out][drop]", "tcp curr", "tcp hwm");
  std::printf("%32s   %16s %16s %16s %16s %s\n", "", "bytes[in][pass]", "bytes[in][drop]",
              "bytes[out][pass]", "bytes[out][drop]", "uptime");
}

// The record keeps each drop counter before its pass counter, while the columns show pass first,
// hence 8 before 0 and 24 before 16. The byte counters repeat this order 32 bytes further on. The
// column order must stay that of printStatsHeader.
void printAddressStats(const std::string& text, const uint8_t* stat) {
  std::printf("%32s : %16lld %16lld %16lld %16lld %8d %8d\n", text.c_str(), counter(stat, 8),
              counter(stat, 0), counter(stat, 24), counter(stat, 16), word(stat, 64),
              word(stat, 68));
  std::printf("%32s   %16lld %16lld %16lld %16lld %lld\n", "", counter(stat, 40), counter(stat, 32),
              counter(stat, 56), counter(stat, 48), counter(stat, 72));
}

}  // namespace

int PrintAddrSetStat(const FWAddrSetStat_t* record) {
  if (record == nullptr) return 1;
  const uint8_t* r = record->raw;
  std::printf("%s:\n", FieldText(reinterpret_cast<const char*>(r), FWAddrSetID_t::kSize).c_str());
  // The second number of each of these four lines lies 32 bytes after the first, as 44 and 76 do
  // here.
  std::printf("    in+pass   : %16lld  %16lld\n", counter(r, 44), counter(r, 76));
  std::printf("    out+pass  : %16lld  %16lld\n", counter(r, 60), counter(r, 92));
  std::printf("    in+block  : %16lld  %16lld\n", counter(r, 36), counter(r, 68));
  std::printf("    out+block : %16lld  %16lld\n", counter(r, 52), counter(r, 84));
  std::printf("    match     : %16lld\n", counter(r, 100));
  std::printf("    nomatch   : %16lld\n", counter(r, 108));
  // The last field: 116 + 8 = 124, the size of the record.
  std::printf("    uptime    : %16lld\n", counter(r, 116));
  std::printf("\n");
  return 0;
}

int PrintAddrSet(FWLibHandle_t lib, pyx_port_t* port, const FWAddrSetID_t& id, const char* prefix,
                 bool withStats, bool header, uint32_t statsOption) {
  const std::string name = FieldText(id.id, FWAddrSetID_t::kSize);
  uint32_t size = 0;
  FWStatus_t status = FW_GetAddrSetSize(lib, port, nullptr, id, &size);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get size of addrset %s: %s\n", name.c_str(),
                 FW_GetErrorString(status));
    return 1;
  }
  // An empty set is a success and prints as an empty pair of braces, with no buffer allocated.
  if (size == 0) {
    std::printf("%s%s {\n", prefix, name.c_str());
    std::printf("}\n");
    return 0;
  }

  ZeroedBuffer addresses = AllocateEntries(size, FWAddress_t::kSize);
  if (addresses == nullptr) {
    std::fprintf(stderr, "ERROR: no memory for addrset %s\n", name.c_str());
    return 1;
  }
  auto* records = reinterpret_cast<FWAddress_t*>(addresses.get());
  uint32_t got = 0;
  status = FW_GetAddressOfAddrSet(lib, port, nullptr, id, size, 0, records, &got);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get address of addrset %s: %s\n", name.c_str(),
                 FW_GetErrorString(status));
    return 1;
  }
  if (got == 0) {
    std::printf("there is no address in addrset %s.\n", name.c_str());
    std::printf("}\n");
    return 0;
  }

  ZeroedBuffer stats;
  if (withStats) {
    stats = AllocateEntries(size, FWAddressStat_t::kSize);
    if (stats == nullptr) {
      std::fprintf(stderr, "ERROR: no memory for addrset %s stats\n", name.c_str());
      return 1;
    }
    uint32_t entries = 0;
    status = FW_GetAddressStatOfAddrSet(lib, port, nullptr, id, size, statsOption, 0,
                                        reinterpret_cast<FWAddressStat_t*>(stats.get()), &entries);
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: failed to get address of addrset %s: %s\n", name.c_str(),
                   FW_GetErrorString(status));
      return 1;
    }
    if (entries == 0) {
      std::printf("there is no stats in addrset %s.\n", name.c_str());
      std::printf("}\n");
      return 0;
    }
    // Addresses and statistics come from two separate requests and are matched by index alone. If
    // the set changed in between, counters could be printed beside the wrong address, so differing
    // counts end the command.
    if (entries != got) {
      std::fprintf(stderr, "ERROR: different size of addrset %s detected\n", name.c_str());
      return 1;
    }
    // Printed only after the statistics have arrived, so a failed request leaves no heading
    // behind.
    if (header) printStatsHeader();
  }

  std::printf("%s%s {\n", prefix, name.c_str());
  for (uint32_t i = 0; i < got; ++i) {
    std::string text;
    // An address that cannot be turned into text is left out, and the rest still print. The index
    // moves on with it, so later members keep their own counters.
    if (AddressText(records[i], &text) != FW_STATUS_OK) continue;
    if (withStats) {
      printAddressStats(text, stats.get() + static_cast<size_t>(i) * FWAddressStat_t::kSize);
    } else {
      std::printf("%s,\n", text.c_str());
    }
  }
  std::printf("}\n");
  return 0;
}

}  // namespace Qrelioctl
