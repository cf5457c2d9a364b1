// The records createinstance and createprofile hand to the module, byte for
// byte, and the option values they take or refuse at their limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"
#include "apps/CommandArgs_testutil.h"
#include "byteorder/ByteOrder.h"
#include "platform/RecordingHost_testutil.h"

using namespace Qrelioctl;

namespace {

// What one in-process run of a command left behind: its return code, both captured streams and the
// device calls. The calls are copied out of the recording host, so they can still be read after
// the host is gone.
struct Outcome {
  int rc;
  std::string out, err;
  std::vector<Platform::DeviceCall> calls;
};

// Runs one command against a RecordingHost whose answer sets the result of each device call to 0,
// so that a command which gets as far as the device is told it succeeded. The host has to exist
// before the command runs and until its calls have been copied.
Outcome run(const Command& command, const std::vector<std::string>& words) {
  RecordingHost host;
  host.answer = [](Platform::DeviceCall& call) { call.result = 0; };
  Args args(words);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = command.run(args.argc(), args.argv());
  // Braced initialisers are evaluated left to right, so the two captures are ended in a fixed
  // order. Both must be ended here, because gtest allows one open capture per stream and the next
  // run starts new ones.
  Outcome r{rc, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr(),
            host.calls};
  return r;
}

// Writes v as four little-endian bytes: 0x6558 at 256 becomes 58 65 00 00. Only the data pointer
// is passed on, so the caller must keep off + 4 within the vector.
void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  ByteOrder::LE::put32(b.data(), off, v);
}
// Copies the characters without a terminator. The NUL and the padding come from the zeros the
// buffer was created with, so a text must be shorter than its field.
void putText(std::vector<uint8_t>& b, size_t off, const std::string& s) {
  std::memcpy(b.data() + off, s.data(), s.size());
}
uint32_t get32(const std::vector<uint8_t>& b, size_t off) {
  return ByteOrder::LE::get32(b.data(), off);
}

// The instance record as the module reads it, built from its layout alone.
std::vector<uint8_t> instanceRecord(const std::string& id, const std::string& name, uint32_t slot,
                                    uint32_t deployType, uint32_t protocol) {
  // The size is the last offset in use, 292, plus one. Starting from zeros means that each byte a
  // test does not set is expected to be zero in the sent block too.
  std::vector<uint8_t> b(293, 0);
  putText(b, 0, id);
  putText(b, 32, name);
  put32(b, 96, slot);
  put32(b, 100, deployType);
  put32(b, 116, protocol);
  return b;
}

// The tokens after protocol 4 land in the order they are written: the address at 120, then 5, 2
// and 0x6558 as words at 248, 252 and 256, the MAC text at 260 and the last number in the single
// byte 292.
TEST(CreateInstance, GreRecordIsLaidOutByteForByte) {
  Outcome r =
      run(kCreateInstanceRow, {"qrelioctl", "createinstance", "-i", "si-1", "-n", "fw", "-s", "7",
                               "-d", "4", "-f", "-t", "4=10.1.2.3=5=2=0x6558=00:50:56:aa:bb:cc=1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  ASSERT_EQ(r.calls.size(), 1u);
  const Platform::DeviceCall& call = r.calls[0];
  EXPECT_EQ(call.request, 1u);
  EXPECT_EQ(get32(call.header, 0), 1u) << "command word";
  EXPECT_EQ(get32(call.header, 8), 293u) << "length word";

  std::vector<uint8_t> want = instanceRecord("si-1", "fw", 7, 4, 4);
  // This word stands for -f, the one option here that takes no value; the next test leaves -f out
  // and expects zero in the same place.
  put32(want, 112, 1);
  putText(want, 120, "10.1.2.3");
  put32(want, 248, 5);
  put32(want, 252, 2);
  put32(want, 256, 0x6558);
  putText(want, 260, "00:50:56:aa:bb:cc");
  want[292] = 1;
  EXPECT_EQ(call.block, want);
}

// Protocol 3 swaps its last two tokens: the text gives the MAC and then the number, while the
// record holds the number in byte 248 and the MAC from 249. The options left out keep their fields
// zero.
TEST(CreateInstance, MacredRecordIsLaidOutByteForByte) {
  Outcome r = run(kCreateInstanceRow, {"qrelioctl", "createinstance", "-i", "si-2", "-t",
                                       "3=10.9.8.7=00:50:56:0d:0e:0f=1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  ASSERT_EQ(r.calls.size(), 1u);
  std::vector<uint8_t> want = instanceRecord("si-2", "", 0, 0, 3);
  putText(want, 120, "10.9.8.7");
  want[248] = 1;
  putText(want, 249, "00:50:56:0d:0e:0f");
  EXPECT_EQ(r.calls[0].block, want);
}

// The two transport forms share bytes 248-292: a GRE specification followed
// by a MAC-redirect one must leave no GRE byte behind, and the reverse.
TEST(CreateInstance, RepeatedTransportLeavesNothingOfTheEarlierForm) {
  // Fills the GRE form as far as it goes: 4294967295 and 0xffffffff set all bits of the words at
  // 248, 252 and 256, the 31 letters cover 260 to 290, and 255 goes into 292. The MAC-redirect
  // text below covers only 249 to 253, so a leftover from 254 on would show.
  const std::string gre =
      "4=10.1.1.1=4294967295=4294967295=0xffffffff=" + std::string(31, 'g') + "=255";
  const std::string macred = "3=10.2.2.2=" + std::string(5, 'm') + "=0";
  Outcome greThenMac =
      run(kCreateInstanceRow, {"qrelioctl", "createinstance", "-i", "a", "-t", gre, "-t", macred});
  Outcome macOnly =
      run(kCreateInstanceRow, {"qrelioctl", "createinstance", "-i", "a", "-t", macred});
  ASSERT_EQ(greThenMac.calls.size(), 1u);
  ASSERT_EQ(macOnly.calls.size(), 1u);
  EXPECT_EQ(greThenMac.calls[0].block, macOnly.calls[0].block);

  const std::string hoke = "1";
  Outcome greThenHoke =
      run(kCreateInstanceRow, {"qrelioctl", "createinstance", "-i", "a", "-t", gre, "-t", hoke});
  ASSERT_EQ(greThenHoke.calls.size(), 1u);
  // Protocol 1 takes no further tokens, so even the address at 120, which the other two forms
  // share, must be back to zero.
  EXPECT_EQ(greThenHoke.calls[0].block, instanceRecord("a", "", 0, 0, 1));
}

// One createinstance command line and its expected end. When rc is 0, offset and value are checked
// and err is not; otherwise only err is, as a prefix, so an empty err accepts whatever text was
// printed.
struct OptionCase {
  std::vector<std::string> options;  // after "-i x"
  int rc;
  size_t offset;  // field checked when sent
  uint32_t value;
  const char* err;  // start of the error text when refused
};

TEST(CreateInstance, OptionValuesAtTheirLimits) {
  // Protocol 4 with address "a"; each row appends the rest, whose numbers go to 248, 252, 256 and,
  // after the MAC, 292. The third number follows C prefixes: 017 is sent as 15 and 0x800 as 2048.
  const std::string gre = "4=a=";
  const OptionCase cases[] = {
      {{"-s", "0", "-t", "1"}, 0, 96, 0, ""},
      {{"-s", "15", "-t", "1"}, 0, 96, 15, ""},
      {{"-s", "16", "-t", "1"}, 1, 0, 0, "ERROR: invalid slot number, expected 0 to 15\n"},
      {{"-s", "-1", "-t", "1"}, 1, 0, 0, "ERROR: invalid slot number, expected 0 to 15\n"},
      {{"-s", "", "-t", "1"}, 1, 0, 0, "ERROR: invalid slot number, expected 0 to 15\n"},
      {{"-d", "9", "-t", "1"}, 0, 100, 9, ""},
      {{"-d", "-1", "-t", "1"}, 0, 100, 0xFFFFFFFF, ""},
      {{"-d", "4x", "-t", "1"}, 1, 0, 0, ""},
      {{"-t", gre + "4294967295=0=0=m=0"}, 0, 248, 0xFFFFFFFF, ""},
      {{"-t", gre + "4294967296=0=0=m=0"}, 1, 0, 0, "ERROR: bad spec, expected proto=prec="},
      {{"-t", gre + "0=-1=0=m=0"}, 0, 252, 0xFFFFFFFF, ""},
      {{"-t", gre + "0=0=017=m=0"}, 0, 256, 15, ""},
      {{"-t", gre + "0=0=0x800=m=0"}, 0, 256, 0x800, ""},
      {{"-t", gre + "0=0=0x1ffffffff=m=0"}, 1, 0, 0, "ERROR: bad encap protocol 0x1ffffffff\n"},
      {{"-t", gre + "0=0=12x"}, 1, 0, 0, "ERROR: bad encap protocol 12x\n"},
      {{"-t", gre + "0=0=0x800"}, 1, 0, 0, "ERROR: bad spec, expected proto=prec="},
      // Empty tokens are skipped: the MAC text stands where the protocol goes.
      {{"-t", gre + "0=0==m=0"}, 1, 0, 0, "ERROR: bad encap protocol m\n"},
      {{"-t", gre + "0=0=0=m=255"}, 0, 292, 255, ""},
      {{"-t", gre + "0=0=0=m=256"}, 1, 0, 0, "ERROR: bad spec, expected proto=prec="},
      {{"-t", "3=a=m=255"}, 0, 248, 255, ""},
      {{"-t", "3=a=m=-1"}, 1, 0, 0, "ERROR: bad spec, expected proto=prec=addrstr=dgtmac"},
      // A token after the last one a transport reads is refused, not ignored;
      // a trailing '=' is no token.
      {{"-t", gre + "0=0=0=m=7="}, 0, 292, 7, ""},
      {{"-t", gre + "0=0=0=m=7=x"}, 1, 0, 0, "ERROR: bad spec, expected proto=prec="},
      {{"-t", gre + "0=0=0=m=7=0"}, 1, 0, 0, "ERROR: bad spec, expected proto=prec="},
      {{"-t", "3=a=m=7="}, 0, 248, 7, ""},
      {{"-t", "3=a=m=7=x"}, 1, 0, 0, "ERROR: bad spec, expected proto=prec=addrstr=dgtmac"},
      {{"-t", "1="}, 0, 116, 1, ""},
      {{"-t", "1=x"}, 1, 0, 0, "ERROR: invalid transport specification\n"},
      {{"-t", "2=x"}, 1, 0, 0, "ERROR: invalid transport specification\n"},
      {{"-t", "11=0"}, 1, 0, 0, "ERROR: invalid transport specification\n"},
      {{"-t", "0"}, 1, 0, 0, "ERROR: invalid protocol: 0\n"},
      {{"-t", "4x"}, 1, 0, 0, "ERROR: invalid transport specification\n"},
      {{"-n", std::string(63, 'n'), "-t", "1"}, 0, 95, 0, ""},
      {{"-n", std::string(64, 'n'), "-t", "1"}, 1, 0, 0, "ERROR: invalid instance name nnn"},
  };
  for (const OptionCase& c : cases) {
    std::string label;
    for (const auto& o : c.options) label += o + " ";
    std::vector<std::string> words = {"qrelioctl", "createinstance", "-i", "x"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    Outcome r = run(kCreateInstanceRow, words);
    const int rc = r.rc;
    const std::string& err = r.err;
    EXPECT_EQ(rc, c.rc) << label << err;
    if (c.rc != 0) {
      EXPECT_TRUE(r.calls.empty()) << label;
      // With a start position of 0, rfind can match only at the beginning, so this tests for a
      // prefix.
      EXPECT_EQ(err.rfind(c.err, 0), 0u) << label << ": " << err;
      continue;
    }
    // An ASSERT rather than an EXPECT, because calls[0] must not be touched when the vector is
    // empty; it ends the whole test, not just this row.
    ASSERT_EQ(r.calls.size(), 1u) << label;
    const auto& block = r.calls[0].block;
    // Offset 95 marks the name row and is not read as a word: the name starts at 32, so 63
    // characters fill 32 to 94 and the NUL stands at 95.
    if (c.offset == 95) {
      EXPECT_EQ(block[94], 'n') << "a 63-character name ends just before its NUL";
      EXPECT_EQ(block[95], 0) << label;
    } else if (c.offset == 248 && block[116] == 3) {
      // This form keeps one byte here, with the MAC text right behind it. A four-byte read would
      // take in the 'm' at 249 and turn 255 into 0x6dff.
      EXPECT_EQ(block[248], c.value) << label;
    } else if (c.offset == 292) {
      // The last byte of the 293-byte block; a four-byte read from here would run past its end.
      EXPECT_EQ(block[292], c.value) << label;
    } else {
      EXPECT_EQ(get32(block, c.offset), c.value) << label;
    }
  }
}

// Three texts are each one character shorter than the space up to the next field: 31 at 0, 99 at
// 64 and 63 at 164. A zero byte must therefore remain at 31, 163 and 227.
TEST(CreateProfile, RecordIsLaidOutByteForByte) {
  Outcome r = run(kCreateProfileRow,
                  {"qrelioctl", "createprofile", "-f", std::string(99, 'f'), "-p",
                   std::string(31, 'p'), "-i", "si-1", "-v", std::string(63, 'v'), "-t", "vpt"});
  ASSERT_EQ(r.rc, 0) << r.err;
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].request, 8u);
  EXPECT_EQ(get32(r.calls[0].header, 8), 292u);
  std::vector<uint8_t> want(292, 0);
  putText(want, 0, std::string(31, 'p'));
  putText(want, 32, "si-1");
  putText(want, 64, std::string(99, 'f'));
  putText(want, 164, std::string(63, 'v'));
  putText(want, 228, "vpt");
  EXPECT_EQ(r.calls[0].block, want);
}

}  // namespace
