/*
 * Maps each filter table to its device requests and prints the packed entries that a get returned.
 * The walk takes one header at a time, checks the claimed length against the bytes left and
 * against the minimum for the type, and only then lets the printer read the payload at fixed
 * offsets. Type numbers do not overlap between the two tables, so once the table-specific check
 * has passed the printer can choose by type alone.
 */
#include "FilterTableWalk.h"

#include <cstdio>
#include <string>

#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

constexpr size_t kEntryHeader = 3;
constexpr size_t kUuidBytes = 16;

enum EntryType : uint8_t {
  kExcludeSwitch = 0,
  kExcludeVnic = 1,
  kIncludePyxPort = 2,
  kIncludePyx = 3,
  kIncludeVnic = 4,
  kIncludeSwitch = 5,
  kIncludeHostWide = 6,
};

void printUuid(const char* prefix, const uint8_t* u) {
  std::printf("%s %02x %02x %02x %02x %02x %02x %02x %02x-%02x %02x %02x %02x %02x %02x %02x %02x",
              prefix, u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11],
              u[12], u[13], u[14], u[15]);
}

// Payload bytes an entry of this type needs; -1 for a type the table does
// not hold.
long needed(FilterTable table, uint8_t type) {
  // The vNIC minimums differ by table: 16 + 4 = 20 bytes here, because the index is a 32-bit word,
  // but 16 + 1 = 17 in the include table, where it is a single byte.
  if (table == FilterTable::Exclude) {
    if (type == kExcludeSwitch) return 0;
    if (type == kExcludeVnic) return kUuidBytes + 4;
    return -1;
  }
  switch (type) {
    case kIncludePyxPort:
      return kUuidBytes + 4;
    case kIncludePyx:
      return kUuidBytes;
    case kIncludeVnic:
      return kUuidBytes + 1;
    case kIncludeSwitch:
    case kIncludeHostWide:
      return 0;
    default:
      return -1;
  }
}

void printEntry(uint8_t type, const uint8_t* p, size_t len) {
  switch (type) {
    case kExcludeSwitch:
    case kIncludeSwitch:
      std::printf("VSWITCH %s\n", ByteOrder::LE::getText(p, 0, len).c_str());
      break;
    case kExcludeVnic:
      printUuid("VNIC UUID", p);
      std::printf(" VNIC Index %d\n", static_cast<int32_t>(ByteOrder::LE::get32(p, kUuidBytes)));
      break;
    case kIncludePyxPort:
      printUuid("PYX", p);
      std::printf(" PyxPort %d\n", static_cast<int32_t>(ByteOrder::LE::get32(p, kUuidBytes)));
      break;
    case kIncludePyx:
      printUuid("PYX", p);
      std::printf("\n");
      break;
    case kIncludeVnic:
      printUuid("VNIC UUID", p);
      std::printf(" VNIC Index %d\n", ByteOrder::LE::get8(p, kUuidBytes));
      break;
    case kIncludeHostWide:
      std::printf("HOST WIDE\n");
      break;
    default:
      break;
  }
}

}  // namespace

const FilterTableRequests& RequestsOf(FilterTable table) {
  static const FilterTableRequests kExclude{kReqExcludeTableSize, kReqGetExcludeEntries,
                                            kReqDeleteExcludeEntries, "exclude"};
  static const FilterTableRequests kInclude{kReqIncludeTableSize, kReqGetIncludeEntries,
                                            kReqDeleteIncludeEntries, "include"};
  return table == FilterTable::Exclude ? kExclude : kInclude;
}

bool PrintFilterTableEntries(FilterTable table, const uint8_t* data, size_t length) {
  const char* kind = RequestsOf(table).kind;
  size_t at = 0;
  while (at < length) {
    size_t remaining = length - at;
    // With fewer than three bytes left the length word may lie past the data, so it is not read;
    // the zero stands in until the next test rejects the entry.
    size_t payload = remaining >= kEntryHeader ? ByteOrder::LE::get16(data, at + 1) : 0;
    uint8_t type = data[at];
    long need = needed(table, type);
    // The header test must come first, since the subtraction after it would wrap for a shorter
    // remainder. With 23 bytes left, a payload of 20 passes and one of 21 is malformed.
    if (remaining < kEntryHeader || payload > remaining - kEntryHeader ||
        (need > 0 && payload < static_cast<size_t>(need))) {
      std::fflush(stdout);
      std::fprintf(stderr, "ERROR: malformed entry at offset %zu in %s table\n", at, kind);
      return false;
    }
    // The length has been checked by now, so an unknown type can be stepped over, and it does not
    // make the walk return false.
    if (need < 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "ERROR: invalid table type %d in %s table\n", type, kind);
    } else {
      printEntry(type, data + at + kEntryHeader, payload);
    }
    // Steps by the claimed length, not the needed one, so extra payload bytes are skipped. The
    // header alone moves the walk on by three, so an empty payload cannot stall it.
    at += kEntryHeader + payload;
  }
  return true;
}

}  // namespace Qrelioctl
