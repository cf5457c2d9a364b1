// What the library-backed handlers share: opening the library, the printing
// function, the -f/-v/-m options, and the small printers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AddrSetPrinters.h"
#include "Commands.h"
#include "FirewallLib.h"
#include "SslInfoText.h"
#include "apps/LibraryCommand_testutil.h"

using namespace Qrelioctl;

namespace {

// The peer's openDevice returns ENOENT here, so the open fails before any library command is sent.
// The caller sees 1, one line on stderr and a handle that is still null.
TEST(OpenFirewallLib, MissingDeviceGivesTheStatusText) {
  LibraryPeer peer([](uint16_t, uint8_t*, uint32_t) { return 0u; });
  peer.deviceMissing = true;
  FWLibHandle_t lib = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenFirewallLib(&lib), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string prefix = "ERROR: unable to open firewall library : ";
  EXPECT_EQ(err.substr(0, prefix.size()), prefix);
  // Prefix and newline alone would come to exactly prefix.size() + 1, so a greater size proves
  // that at least one character of status text was printed.
  EXPECT_GT(err.size(), prefix.size() + 1) << "the status text";
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(lib, nullptr);
}

TEST(PrettyPrinting, FormatsOntoTheGivenStream) {
  char text[64] = {};
  std::FILE* stream = fmemopen(text, sizeof text, "w");
  ASSERT_NE(stream, nullptr);
  // The result is the number of characters written: "count=" is 6, "42" is 2 and the newline 1,
  // which makes 9.
  EXPECT_EQ(pretty_printing(stream, "%s=%d\n", "count", 42), 9);
  // The stream may hold the text in its own buffer until it is closed, so the array is compared
  // only after this.
  std::fclose(stream);
  EXPECT_STREQ(text, "count=42\n");
}

TEST(GetSslInfoText, DecodedOrRawAndAlwaysTerminated) {
  // The names are loaded when the library opens.
  LibraryPeer peer([](uint16_t, uint8_t*, uint32_t) { return 0u; });
  FWLibHandle_t lib = nullptr;
  ASSERT_EQ(OpenFirewallLib(&lib), 0);
  // The handle is closed at once: the decoding below needs the loaded names, not an open library.
  FW_Exit(lib);
  struct Case {
    std::string raw;  // padded with NULs to 24 bytes, or exactly 24 characters
    std::string text;
  };
  const std::vector<Case> cases = {
      {"tls,2:303,3:c02f", "tls,TLSv1.2,TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
      {"plain", "plain"},
      {std::string(24, 'z'), std::string(24, 'z')},  // fills the area, no NUL
  };
  for (const Case& c : cases) {
    // Eight bytes of 'X' stay behind the raw area. With 24 'z' there is no NUL to stop at, so a
    // read past the area would bring an 'X' into the text.
    char area[kSslInfoRawSize + 8];
    std::memset(area, 'X', sizeof area);  // what follows the area is not read
    std::memset(area, 0, kSslInfoRawSize);
    std::memcpy(area, c.raw.data(), c.raw.size());
    char buffer[kSslInfoTextSize];
    // Filling with 'Y' first shows that the NUL in the last byte was written by the call, even for
    // a text as short as "plain".
    std::memset(buffer, 'Y', sizeof buffer);
    GetSslInfoText(buffer, area);
    EXPECT_EQ(buffer[kSslInfoTextSize - 1], '\0');
    EXPECT_EQ(std::string(buffer), c.text);
  }
}

TEST(PrintAddrSetStat, NullRecordIsRefused) {
  EXPECT_EQ(PrintAddrSetStat(nullptr), 1);
}

LibraryOutcome getrules(const std::vector<std::string>& options) {
  FakeFirewall k;  // no rulesets
  std::vector<std::string> words{"qrelioctl", "getrules"};
  words.insert(words.end(), options.begin(), options.end());
  return runAgainst(k, kGetRulesRow, words);
}

TEST(LibraryOptions, FilterNameAndComponent) {
  // The padding brings the name to 99 characters, the longest accepted here; the next case adds
  // one more and is refused.
  const std::string shared99 = kTestFilter + std::string(99 - std::strlen(kTestFilter), 'x');
  struct Case {
    std::vector<std::string> options;
    int rc;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"-f", shared99}, 0, "No rules.\n", ""},
      {{"-f", shared99 + "x"}, 1, "", "ERROR: invalid filter name " + shared99 + "x\n"},
      {{"-f", "nic-1-eth0"}, 1, "", "ERROR: failed to read agent name from filter nic-1-eth0\n"},
      {{"-f", kTestFilter, "-m", "nosuch"}, 1, "", "ERROR: bad component id nosuch\n"},
      {{"-f", kTestFilter, "-m", "all"}, 0, "No rules.\n", ""},
  };
  for (const Case& c : cases) {
    LibraryOutcome r = getrules(c.options);
    EXPECT_EQ(r.rc, c.rc) << c.options[1];
    EXPECT_EQ(r.out, c.out) << c.options[1];
    EXPECT_EQ(r.err, c.err) << c.options[1];
  }
}

TEST(LibraryOptions, FilterIsRequired) {
  LibraryOutcome r = getrules({"-s"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: filter is missing.\n");
  // The usage goes to stdout and the error to stderr; 35 is the length of the usage's first line
  // with its newline.
  EXPECT_EQ(r.out.substr(0, 35), "Get rules of rulesets of a filter.\n");
  // The missing filter is noticed before any library command reaches the device.
  EXPECT_TRUE(r.opcodes.empty());
}

// The verbose lines come before the library opens; the library's own log
// lines go to its log sink, not to standard output.
TEST(LibraryOptions, VerboseLevelsAddUp) {
  // A bare -v counts 1 and -v2 adds 2, hence level 3. The peer lists no filters, so the agent
  // printed below comes from the filter's name.
  LibraryOutcome r = getrules({"-v", "-v2", "-f", kTestFilter, "-m", "cmd"});
  // Puts the level back so that the 3 set by this run does not carry over to later tests in the
  // process.
  FW_SetVerboseLevel(255, 0);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out,
            "verbose level : 3\n"
            "portsift agent: ostrel-sfw\n"
            "No rules.\n");
}

}  // namespace
