// The walk over filter-table entries: every entry type printed, odd types
// stepped over, and an entry that runs past the data never read.  Each
// buffer is allocated at its exact size so a read past it is caught.
#include "FilterTableWalk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"

using namespace Qrelioctl;

namespace {

struct Walk {
  bool ok;
  std::string out, err;
};

Walk walk(FilterTable table, const std::vector<uint8_t>& bytes) {
  // Exactly as long as the data: no slack for an over-read to land in.
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size() ? bytes.size() : 1]);
  // For an empty table the one byte allocated stays unset, and the length passed on is 0.
  std::copy(bytes.begin(), bytes.end(), data.get());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  bool ok = PrintFilterTableEntries(table, data.get(), bytes.size());
  return {ok, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// An entry is a type byte, a 16-bit little-endian payload length and the payload. The length word
// follows the payload unless lengthWord is given, which makes an entry that lies about its size:
// entry(0, {'b'}, 2) is four bytes long and claims a payload of two with one present.
std::vector<uint8_t> entry(uint8_t type, std::vector<uint8_t> payload, int lengthWord = -1) {
  uint16_t len =
      lengthWord < 0 ? static_cast<uint16_t>(payload.size()) : static_cast<uint16_t>(lengthWord);
  std::vector<uint8_t> e(3 + payload.size());
  e[0] = type;
  ByteOrder::LE::put16(e.data(), 1, len);
  if (!payload.empty()) std::memcpy(e.data() + 3, payload.data(), payload.size());
  return e;
}

// The 16 bytes a0 to af, which print as kUuid, followed by whatever the entry type has behind its
// UUID.
std::vector<uint8_t> uuidAnd(std::vector<uint8_t> tail) {
  std::vector<uint8_t> p;
  for (uint8_t i = 0; i < 16; ++i) p.push_back(static_cast<uint8_t>(0xa0 + i));
  p.insert(p.end(), tail.begin(), tail.end());
  return p;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const char* kUuid = "a0 a1 a2 a3 a4 a5 a6 a7-a8 a9 aa ab ac ad ae af";

TEST(FilterTableWalk, PrintsEveryEntryType) {
  // The index is a little-endian word, so 7, 1, 0, 0 is 7 + 256 = 263. The payload lengths also
  // show that a name may come with its NUL, as here, or without one, as in the include table
  // below.
  Walk ex = walk(FilterTable::Exclude,
                 cat({entry(0, {'v', 's', '0', 0}), entry(1, uuidAnd({7, 1, 0, 0}))}));
  EXPECT_TRUE(ex.ok);
  EXPECT_EQ(ex.out, std::string("VSWITCH vs0\nVNIC UUID ") + kUuid + " VNIC Index 263\n");

  // In this table the vNIC index of type 4 is a single byte, 200 here, while the port of type 2 is
  // a four-byte word. Type 6 has no payload at all.
  Walk in =
      walk(FilterTable::Include, cat({entry(2, uuidAnd({17, 0, 0, 0})), entry(3, uuidAnd({})),
                                      entry(4, uuidAnd({200})), entry(5, {'d'}), entry(6, {})}));
  EXPECT_TRUE(in.ok);
  EXPECT_EQ(in.out, std::string("PYX ") + kUuid + " PyxPort 17\nPYX " + kUuid + "\nVNIC UUID " +
                        kUuid + " VNIC Index 200\nVSWITCH d\nHOST WIDE\n");
  EXPECT_EQ(in.err, "");
}

TEST(FilterTableWalk, StepsOverTypesTheTableDoesNotHold) {
  // Type 4 belongs to the include table only. Its length still tells where the next entry starts,
  // so the walk reports it, prints the switch behind it and succeeds.
  Walk ex = walk(FilterTable::Exclude, cat({entry(4, uuidAnd({1})), entry(0, {'x'})}));
  EXPECT_TRUE(ex.ok);
  EXPECT_EQ(ex.err, "ERROR: invalid table type 4 in exclude table\n");
  EXPECT_EQ(ex.out, "VSWITCH x\n");
  Walk in = walk(FilterTable::Include, cat({entry(1, uuidAnd({1, 0, 0, 0})), entry(6, {})}));
  EXPECT_EQ(in.err, "ERROR: invalid table type 1 in include table\n");
  EXPECT_EQ(in.out, "HOST WIDE\n");
}

TEST(FilterTableWalk, StopsAtAnEntryThatRunsPastTheData) {
  struct Case {
    const char* what;
    FilterTable table;
    std::vector<uint8_t> bytes;
    std::string out;
    std::string err;
  };
  // An entry is malformed when its length runs past the data, and also when it fits but is too
  // short for its type: type 1 needs 16 + 4 bytes and gets 18. Entries before it are still
  // printed. In the third case the first entry takes 3 + 2 = 5 bytes, so the bad one is reported
  // at offset 5. The last case shows that an unknown type gets no exemption from the length check.
  const Case cases[] = {
      {"one byte", FilterTable::Exclude, {0}, "", "offset 0 in exclude"},
      {"header cut", FilterTable::Include, {6, 0}, "", "offset 0 in include"},
      {"length past the end", FilterTable::Exclude, cat({entry(0, {'a', 0}), entry(0, {'b'}, 2)}),
       "VSWITCH a\n", "offset 5 in exclude"},
      {"length word at its maximum", FilterTable::Include, entry(5, {'z'}, 0xFFFF), "",
       "offset 0 in include"},
      {"vNIC entry without its index", FilterTable::Exclude, entry(1, uuidAnd({1, 2})), "",
       "offset 0 in exclude"},
      {"port entry without its port", FilterTable::Include, entry(2, uuidAnd({})), "",
       "offset 0 in include"},
      {"switch UUID cut short", FilterTable::Include, entry(3, {1, 2, 3}), "",
       "offset 0 in include"},
      {"vNIC index byte missing", FilterTable::Include, entry(4, uuidAnd({})), "",
       "offset 0 in include"},
      {"unknown type running past the end", FilterTable::Exclude, entry(9, {1}, 40), "",
       "offset 0 in exclude"},
  };
  for (const Case& c : cases) {
    Walk w = walk(c.table, c.bytes);
    EXPECT_FALSE(w.ok) << c.what;
    EXPECT_EQ(w.out, c.out) << c.what;
    // Only this part of the message is looked for, so other text may stand around it.
    EXPECT_NE(w.err.find("ERROR: malformed entry at " + c.err), std::string::npos)
        << c.what << ": " << w.err;
  }
}

TEST(FilterTableWalk, NamesWithoutANulStopAtTheirPayload) {
  // The second name ends exactly at the end of the buffer, so a search for its NUL beyond the
  // payload would read outside the allocation.
  Walk w = walk(FilterTable::Exclude, cat({entry(0, {'a', 'b'}), entry(0, {'c'})}));
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.out, "VSWITCH ab\nVSWITCH c\n");
  // A table without entries is valid and prints nothing.
  Walk empty = walk(FilterTable::Include, {});
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.out, "");
}

}  // namespace
