// Thresholds: message <-> record, encoding into a caller's buffer, the
// printed lines, and the file loadthresholds' golden case reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CodecTest.h"
#include "qrelfw/FWCodecs.h"

using namespace QrelFirewall::testing;

namespace {

// The six numbers all differ, so two fields swapped in loading, saving or printing change the
// result.
FWThresholds_t sample() {
  FWThresholds_t t{};
  t.msgType = FW_THRESHOLDS_SET;
  t.confCpu = 80;
  t.curCpu = 12;
  t.confMem = 70;
  t.curMem = 33;
  t.confCps = 100000;
  t.curCps = 2500;
  return t;
}

// The bytes of sample(): tests/cli/loadthresholds.t writes them as the file
// this library saves.
const std::string kSampleBytes(
    "\x08\x00\x10\x50\x18\x0c\x20\x46\x28\x21\x30\xa0\x8d\x06\x38\xc4\x13", 17);

TEST(Thresholds, LoadFillsOnlyWhatTheMessageCarries) {
  FWThresholds_t t;
  // The pattern marks the fields the loader leaves alone: a byte slot still reads 0xab and a
  // four-byte one 0xabababab.
  std::memset(&t, 0xab, sizeof t);
  // This fixture carries the message type and nothing else, so a loader that cleared the record
  // first would fail here.
  const std::string runtime = codecFixture("DFWThresholds.runtime");
  ASSERT_EQ(FW_LoadDFWThresholds(runtime.data(), static_cast<uint32_t>(runtime.size()), &t), 0u);
  EXPECT_EQ(t.msgType, 1);
  EXPECT_EQ(t.confCpu, 0xab);
  EXPECT_EQ(t.curMem, 0xab);
  EXPECT_EQ(t.confCps, 0xababababu);
  EXPECT_EQ(t.curCps, 0xababababu);

  ScratchDir dir;
  const std::string path = dir.path("thresholds.dat");
  const std::string full = codecFixture("DFWThresholds.full");
  // The fixture's bytes are saved as they are, so the file loader is checked without relying on
  // the thresholds encoder.
  ASSERT_EQ(FW_SaveConfigFile(full.data(), static_cast<uint32_t>(full.size()), path.c_str()), 0u);
  ASSERT_EQ(FW_LoadDFWThresholdsFile(path.c_str(), &t), 0u);
  EXPECT_EQ(t.msgType, 0);
  // 300 is 0x12c, so the slot ends up with 0x2c, which is 44.
  EXPECT_EQ(t.confCpu, 300 & 0xff);  // byte slots keep the low 8 bits
  EXPECT_EQ(t.curCpu, 12);
  EXPECT_EQ(t.confMem, 70);
  EXPECT_EQ(t.curMem, 33);
  EXPECT_EQ(t.confCps, 100000u);
  // The largest 32-bit value has to come through whole, unlike the byte slots, which cut theirs.
  EXPECT_EQ(t.curCps, 0xffffffffu);
}

TEST(Thresholds, SaveAndEncodeWriteTheMessageProtocReads) {
  ScratchDir dir;
  const std::string path = dir.path("thresholds.dat");
  const FWThresholds_t t = sample();
  ASSERT_EQ(FW_SaveDFWThresholdsFile(path.c_str(), &t), 0u);
  // kSampleBytes is built with its explicit length of 17, because its second byte is zero and
  // would end a C string.
  EXPECT_EQ(readFile(path), kSampleBytes);
  // The type is written even though its value is 0: protoc shows field 1, and the loader refuses a
  // message without a type.
  EXPECT_EQ(decodeRaw(kSampleBytes), "1: 0\n2: 80\n3: 12\n4: 70\n5: 33\n6: 100000\n7: 2500\n");

  // Exactly the message's length fits; one byte short gives 9 and leaves the buffer.
  std::string buffer(kSampleBytes.size() + 4, '\x5a');
  // The buffer has 21 bytes but the call is told of 17, so the last four serve as guards.
  ASSERT_EQ(FW_EncodeDFWThresholds(&t, buffer.data(), static_cast<uint32_t>(kSampleBytes.size())),
            0u);
  // The guard bytes are unchanged, so the encoder wrote nothing past the size it was given.
  EXPECT_EQ(buffer, kSampleBytes + "\x5a\x5a\x5a\x5a");
  std::string shortBuffer(kSampleBytes.size() - 1, '\x5a');
  EXPECT_EQ(
      FW_EncodeDFWThresholds(&t, shortBuffer.data(), static_cast<uint32_t>(shortBuffer.size())),
      9u);
  // The encoder must learn that the message does not fit before it stores the first byte; a
  // partial write would show here.
  EXPECT_EQ(shortBuffer, std::string(kSampleBytes.size() - 1, '\x5a'));

  FWThresholds_t back{};
  ASSERT_EQ(FW_LoadDFWThresholds(buffer.data(), static_cast<uint32_t>(kSampleBytes.size()), &back),
            0u);
  // Comparing the whole record closes the round trip. back began as zeros, so a number the loader
  // skipped would differ from the sample's.
  EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);
}

TEST(Thresholds, TypeOtherThanSetOrRuntimeGetIsNeverWritten) {
  ScratchDir dir;
  const std::string path = dir.path("thresholds.dat");
  FWThresholds_t t = sample();
  // 0 is the set type and 1 the runtime get, so 2 is the first value that both writers have to
  // refuse.
  t.msgType = 2;
  char buffer[64];
  EXPECT_EQ(FW_SaveDFWThresholdsFile(path.c_str(), &t), 16u);
  EXPECT_EQ(FW_EncodeDFWThresholds(&t, buffer, sizeof buffer), 16u);
  // The type is refused before any byte reaches the target path.
  EXPECT_EQ(readFile(path), "");
}

TEST(Thresholds, Refusals) {
  FWThresholds_t t = sample();
  char buffer[64];
  EXPECT_EQ(FW_LoadDFWThresholds(nullptr, 1, &t), 3u);
  EXPECT_EQ(FW_LoadDFWThresholds(buffer, 1, nullptr), 3u);
  EXPECT_EQ(FW_LoadDFWThresholds(buffer, 0, &t), 16u);  // no message type
  // The length alone has to bring the refusal: buffer holds 64 bytes, so reading as far as the
  // length says would run off its end.
  EXPECT_EQ(FW_LoadDFWThresholds(buffer, 0xffffffffu, &t), 16u);
  EXPECT_EQ(FW_LoadDFWThresholdsFile(nullptr, &t), 3u);
  // A file that cannot be read gives 12, while the empty file at the end of this test is read and
  // then refused with 16 for want of a type.
  EXPECT_EQ(FW_LoadDFWThresholdsFile("/nonexistent/thresholds.dat", &t), 12u);
  EXPECT_EQ(FW_SaveDFWThresholdsFile(nullptr, &t), 3u);
  EXPECT_EQ(FW_SaveDFWThresholdsFile("/tmp/x", nullptr), 3u);
  EXPECT_EQ(FW_EncodeDFWThresholds(nullptr, buffer, sizeof buffer), 3u);
  EXPECT_EQ(FW_EncodeDFWThresholds(&t, nullptr, sizeof buffer), 3u);
  // A size of zero counts as a buffer that is too small, 9, and not as a bad argument, 3.
  EXPECT_EQ(FW_EncodeDFWThresholds(&t, buffer, 0), 9u);  // fewer bytes than the message takes
  EXPECT_EQ(FW_PrintDFWThresholds(nullptr, fprintf, stdout), 3u);
  EXPECT_EQ(FW_PrintDFWThresholds(&t, nullptr, stdout), 3u);
  ScratchDir dir;
  const std::string path = dir.path("empty.dat");
  ASSERT_EQ(FW_SaveConfigFile("", 0, path.c_str()), 0u);
  EXPECT_EQ(FW_LoadDFWThresholdsFile(path.c_str(), &t), 16u);
}

TEST(Thresholds, PrintsEightLines) {
  struct Case {
    uint8_t type;
    const char* head;
  };
  // The head is the raw number and then a name. Type 2, which saving and encoding refuse, is still
  // printed, under the runtime get name.
  const Case cases[] = {
      {0, "Msg Type is 0\nMsg Type is QRELFW_THRESHOLDS_SET\n"},
      {1, "Msg Type is 1\nMsg Type is QRELFW_THRESHOLDS_RUNTIME_GET\n"},
      {2, "Msg Type is 2\nMsg Type is QRELFW_THRESHOLDS_RUNTIME_GET\n"},
  };
  for (const Case& c : cases) {
    FWThresholds_t t = sample();
    t.msgType = c.type;
    char* text = nullptr;
    size_t size = 0;
    // The memory stream lets fprintf itself be the print function, with the stream as its first
    // argument.
    FILE* stream = open_memstream(&text, &size);
    ASSERT_EQ(FW_PrintDFWThresholds(&t, fprintf, stream), 0u);
    // text and size are only settled once the stream is flushed or closed, so the close comes
    // before the comparison.
    std::fclose(stream);
    EXPECT_EQ(std::string(text, size), std::string(c.head) +
                                           "Conf cpu threshold is 80\n"
                                           "Current cpu is 12\n"
                                           "Conf mem threshold is 70\n"
                                           "Current mem is 33\n"
                                           "Conf cps threshold is 100000\n"
                                           "Current cps is 2500\n");
    // open_memstream allocates the text with malloc and leaves it to the caller, in each round of
    // the loop.
    std::free(text);
  }
}

}  // namespace
