// Flow-exclusion records: the ethertype and protocol list parsers and the two
// record printers (a compact line and a fixed-width table row).
#include "support/QrelFWFlowExclusion.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilNumbers.h"
#include "support/QrelFWUtilUuid.h"
#include "support/UtilText.h"

namespace QrelFirewall {

namespace {

const char* const kItemSeparators = ", \t";

// The lookup can return 0 and still find nothing, so the found pointer is tested as well as the
// return code. An entry too large for scratch counts as not found.
bool protocolByName(const char* name, int* number) {
  protoent entry;
  protoent* found = nullptr;
  char scratch[1024];
  if (getprotobyname_r(name, &entry, scratch, sizeof scratch, &found) != 0 || found == nullptr)
    return false;
  *number = found->p_proto;
  return true;
}

// A number without a database entry comes back in decimal. The name points into scratch, so it is
// copied into the returned string before scratch goes away.
std::string protocolName(int number) {
  protoent entry;
  protoent* found = nullptr;
  char scratch[1024];
  if (getprotobynumber_r(number, &entry, scratch, sizeof scratch, &found) == 0 && found &&
      found->p_name)
    return found->p_name;
  return std::to_string(number);
}

}  // namespace

// Splits a copy, because strtok_r writes terminators into the text it walks. Runs of separators
// count as one, so "0x0800, 0x86dd" gives two items. On false, count is untouched but out may
// already hold earlier items, so the caller must not use it.
bool ParseEtherTypes(const char* text, uint16_t* out, int max, int* count) {
  if (text == nullptr || out == nullptr || count == nullptr || max <= 0) return false;
  std::string copy;
  if (!detail::copyText(text, copy)) {
    Log(LOG_WARNING, "[WARN] invalid ethertype: %s\n", text);
    return false;
  }
  char* save = nullptr;
  int stored = 0;
  for (char* item = strtok_r(copy.data(), kItemSeparators, &save); item && stored < max;
       item = strtok_r(nullptr, kItemSeparators, &save)) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(item, &end, 0);
    // Base 0 takes hex, decimal and octal: "0x0800", "2048" and "04000" all give 2048. The end
    // checks refuse items without digits or with trailing characters, and the range check must
    // come before the narrowing cast.
    if (errno != 0 || end == item || *end != '\0' || value < 0 || value > 65535) return false;
    // Stored in network order, which is how describe reads the ethertypes of a record.
    out[stored++] = htons(static_cast<uint16_t>(value));
  }
  *count = stored;
  return true;
}

bool ParseProtocols(const char* text, uint8_t* out, int max, int* count) {
  if (text == nullptr || out == nullptr || count == nullptr || max <= 0) return false;
  std::string copy;
  if (!detail::copyText(text, copy)) {
    Log(LOG_WARNING, "[WARN] invalid protocol: %s\n", text);
    return false;
  }
  char* save = nullptr;
  int stored = 0;
  for (char* item = strtok_r(copy.data(), kItemSeparators, &save); item && stored < max;
       item = strtok_r(nullptr, kItemSeparators, &save)) {
    int number;
    // The name lookup goes first; only an item without an entry is read as a number, which must
    // then lie in 0 to 255 to fit the output byte.
    if (!protocolByName(item, &number)) {
      if (!ParseInt(item, 10, &number) || number < 0 || number > 255) return false;
    }
    out[stored++] = static_cast<uint8_t>(number);
  }
  *count = stored;
  return true;
}

namespace {

// The ten values of a record, each empty when absent.
struct ExclusionTexts {
  std::string field[10];
  // Kept apart from the text because a field can be present and still empty, such as an ethertype
  // list whose count is 0. The long form prints blanks for that one and "*" for an absent one.
  bool present[10] = {};
};

std::string macText(const uint8_t* r, size_t macOff, size_t maskOff) {
  // Two addresses of 17 characters, the slash and the terminator take 36 bytes, so the text is
  // never cut.
  char text[40];
  const uint8_t* a = r + macOff;
  const uint8_t* m = r + maskOff;
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x/%02x:%02x:%02x:%02x:%02x:%02x",
                a[0], a[1], a[2], a[3], a[4], a[5], m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

std::string ipText(const uint8_t* r, bool ipv6, size_t addrOff, size_t v4Second, size_t v6Second,
                   bool range) {
  char a[INET6_ADDRSTRLEN], b[INET6_ADDRSTRLEN];
  int family = ipv6 ? AF_INET6 : AF_INET;
  inet_ntop(family, r + addrOff, a, sizeof a);
  inet_ntop(family, r + (ipv6 ? v6Second : v4Second), b, sizeof b);
  return std::string(a) + (range ? "-" : "/") + b;
}

std::string portText(const uint8_t* r, size_t lowOff, size_t highOff) {
  // Ports sit in the record in network order.
  unsigned low = ByteOrder::BE::get16(r, lowOff);
  unsigned high = ByteOrder::BE::get16(r, highOff);
  // A high port at or below the low one means a single port: 80 with 80, or 80 with 0, prints
  // "80", while 80 with 90 prints "80-90".
  if (low >= high) return std::to_string(low);
  return std::to_string(low) + "-" + std::to_string(high);
}

// The vNIC bit wins when both bits are set, and only then is the index read. describe picks the
// negate bit in the same order, so the two must change together.
std::string vnicText(const uint8_t* r, uint32_t present, uint32_t vnicBit, uint32_t vmBit,
                     size_t uuidOff, size_t indexOff) {
  char text[64];
  const uint8_t* u = r + uuidOff;
  if (present & vnicBit) {
    vnicid2string(u, static_cast<int32_t>(ByteOrder::LE::get32(r, indexOff)), text, sizeof text);
    return text;
  }
  if (present & vmBit) {
    uuid2string(u, text, sizeof text);
    return text;
  }
  return std::string();
}

ExclusionTexts describe(const FWFlowExclusion_t* record) {
  using F = FWFlowExclusion_t;
  const uint8_t* r = record->raw;
  uint32_t present = ByteOrder::LE::get32(r, F::kPresentOffset);
  uint32_t negate = ByteOrder::LE::get32(r, F::kNegateOffset);
  bool ipv6 = (present & F::kIPv6) != 0;
  ExclusionTexts t;
  // The caller passes the field's own bit, so "!" comes from the same bit position in the negate
  // word as in the present word. Negate bits of absent fields have no effect, since set is not
  // called for them.
  auto set = [&](int i, uint32_t bit, std::string text) {
    t.present[i] = true;
    t.field[i] = ((negate & bit) ? "!" : "") + text;
  };
  if (present & F::kSrcMac) set(0, F::kSrcMac, macText(r, F::kSrcMacOffset, F::kSrcMacMaskOffset));
  if (present & F::kDstMac) set(1, F::kDstMac, macText(r, F::kDstMacOffset, F::kDstMacMaskOffset));
  if (present & F::kEthertypes) {
    std::string text;
    size_t n = r[F::kEthertypeCountOffset];
    // The count is a byte from the record itself; capping it keeps the loop inside the array
    // whatever the record holds.
    if (n > F::kMaxEthertypes) n = F::kMaxEthertypes;
    for (size_t i = 0; i < n; ++i) {
      size_t off = F::kEthertypesOffset + 2 * i;
      char item[16];
      std::snprintf(item, sizeof item, i ? ",0x%04x" : "0x%04x", ByteOrder::BE::get16(r, off));
      text += item;
    }
    set(2, F::kEthertypes, text);
  }
  if (present & F::kSrcIp)
    set(3, F::kSrcIp,
        ipText(r, ipv6, F::kSrcIpOffset, F::kSrcIPv4MaskOffset, F::kSrcIPv6MaskOffset,
               (present & F::kSrcIpRange) != 0));
  if (present & F::kDstIp)
    set(4, F::kDstIp,
        ipText(r, ipv6, F::kDstIpOffset, F::kDstIPv4MaskOffset, F::kDstIPv6MaskOffset,
               (present & F::kDstIpRange) != 0));
  if (present & F::kProtocols) {
    std::string text;
    size_t n = r[F::kProtocolCountOffset];
    if (n > F::kMaxProtocols) n = F::kMaxProtocols;
    for (size_t i = 0; i < n; ++i) {
      if (i) text += ",";
      text += protocolName(r[F::kProtocolsOffset + i]);
    }
    set(5, F::kProtocols, text);
  }
  if (present & F::kSrcPort)
    set(6, F::kSrcPort, portText(r, F::kSrcPortLowOffset, F::kSrcPortHighOffset));
  if (present & F::kDstPort)
    set(7, F::kDstPort, portText(r, F::kDstPortLowOffset, F::kDstPortHighOffset));
  if (present & (F::kSrcVnic | F::kSrcVm))
    set(8, (present & F::kSrcVnic) ? F::kSrcVnic : F::kSrcVm,
        vnicText(r, present, F::kSrcVnic, F::kSrcVm, F::kSrcUuidOffset, F::kSrcIndexOffset));
  if (present & (F::kDstVnic | F::kDstVm))
    set(9, (present & F::kDstVnic) ? F::kDstVnic : F::kDstVm,
        vnicText(r, present, F::kDstVnic, F::kDstVm, F::kDstUuidOffset, F::kDstIndexOffset));
  return t;
}

}  // namespace

// Absent fields stay empty but keep their bars, so each line has ten positions. A record with only
// source port 80 prints "||||||80|||".
void WriteFlowExclusion(fw_context_printf_t print, void* context, const FWFlowExclusion_t* record) {
  if (print == nullptr || record == nullptr) return;
  ExclusionTexts t = describe(record);
  std::string line;
  for (int i = 0; i < 10; ++i) {
    line += t.field[i];
    if (i < 9) line += "|";
  }
  line += "\n";
  print(context, "%s", line.c_str());
}

// Each value is cut or padded to its column, so a row is 419 characters and a newline. A negated
// MAC pair shows the limit: "!" and 35 characters plus the blank make 37, the cut leaves 36, and
// padding brings back the closing blank.
void WriteFlowExclusionLong(fw_file_printf_t print, FILE* stream, const FWFlowExclusion_t* record) {
  static const size_t kWidths[10] = {37, 37, 29, 79, 79, 34, 13, 13, 49, 49};
  if (print == nullptr || record == nullptr) return;
  ExclusionTexts t = describe(record);
  std::string row;
  for (int i = 0; i < 10; ++i) {
    std::string value = t.present[i] ? t.field[i] : std::string("*");
    // The MAC columns carry a blank after address/mask.
    if (t.present[i] && i < 2) value += " ";
    // At least one blank ends every column.
    if (value.size() > kWidths[i] - 1) value.resize(kWidths[i] - 1);
    value.resize(kWidths[i], ' ');
    row += value;
  }
  row += "\n";
  print(stream, "%s", row.c_str());
}

}  // namespace QrelFirewall
