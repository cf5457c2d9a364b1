// FW_GetErrorString: every code's text exactly, and the shared text for
// codes outside the table.
#include <gtest/gtest.h>

#include <string>

#include "qrelfw/FWLib.h"

namespace {

TEST(StatusText, EveryCodeHasItsText) {
  // The text is the whole expected string, compared by content, so any change of wording in the
  // library fails here.
  struct Case {
    FWStatus_t code;
    const char* text;
  };
  // Codes 0 to 58 make 59 rows and 60 to 62 add three, 62 in all, so the size check below holds
  // while FW_STATUS_COUNT is 63. Adding a status code stops the build until it has a row here.
  const Case cases[] = {
      {0, "ok"},
      {1, "lib not initialized"},
      {2, "invalid lib handle"},
      {3, "invalid argument"},
      {4, "invalid input buffer"},
      {5, "unknown error"},
      {6, "internal error"},
      {7, "not supported"},
      {8, "out of memory"},
      {9, "input buffer too small"},
      {10, "cannot initialize io channel"},
      {11, "socket error"},
      {12, "cannot load file"},
      {13, "cannot rename file"},
      {14, "cannot delete file"},
      {15, "unknown io channel"},
      {16, "parsing error"},
      {17, "integer too large"},
      {18, "unsupported version"},
      {19, "ioctl failed"},
      {20, "slowpath ioctl failed"},
      {21, "switch port not found"},
      {22, "kernel unsupported"},
      {23, "bad transaction"},
      {24, "bad update"},
      {25, "bad message"},
      {26, "bad state"},
      {27, "no rule"},
      {28, "no ruleset"},
      {29, "no addrset"},
      {30, "no address"},
      {31, "name too long"},
      {32, "id too long"},
      {33, "invalid network address"},
      {34, "invalid addrset type"},
      {35, "invalid rule action"},
      {36, "invalid tcp/udp port"},
      {37, "too many tcp/udp ports"},
      {38, "invalid tcp flags"},
      {39, "invalid tcp options"},
      {40, "invalid rule direction"},
      {41, "invalid protocol spec"},
      {42, "missing jump target"},
      {43, "invalid rule"},
      {44, "invalid rule target"},
      {45, "invalid vnic uuid"},
      {46, "vnic uuid not found"},
      {47, "invalid vnic uuid set"},
      {48, "ipfix packet full"},
      {49, "missing NAT target"},
      {50, "unknown protocol name"},
      {51, "rule address mismatch"},
      {52, "invalid switch uuid"},
      {53, "component not found"},
      {54, "reached maximal components"},
      {55, "invalid address family"},
      {56, "invalid timeout"},
      {57, "cannot save file"},
      {58, "bad dscp markings"},
      {60, "unknown error code: 60"},
      {61, "unknown error code: 61"},
      {62, "unknown error code: 62"},
  };
  // Every code but 59, which is none.
  static_assert(sizeof cases / sizeof cases[0] == FW_STATUS_COUNT - 1);
  // The code is added to the message because a mismatch would otherwise show only the two strings.
  for (const Case& c : cases) EXPECT_STREQ(FW_GetErrorString(c.code), c.text) << c.code;
}

TEST(StatusText, CodesOutsideTheTableNameTheirNumber) {
  // The socket channel's own codes have no text of their own.
  for (FWStatus_t code : {59u, 60u, 61u, 62u}) {
    // The number is part of the expected text, so one fixed string for all unknown codes would not
    // pass.
    EXPECT_EQ(std::string(FW_GetErrorString(code)), "unknown error code: " + std::to_string(code));
  }
  // The largest 32-bit value must be printed as unsigned; a signed conversion would give -1. It
  // also shows that a code far beyond the table is not used as an index.
  EXPECT_STREQ(FW_GetErrorString(0xFFFFFFFFu), "unknown error code: 4294967295");
}

}  // namespace
