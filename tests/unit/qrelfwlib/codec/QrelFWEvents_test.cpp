// Events: what the daemon receives (protoc's raw reading, time masked), and
// the metadata and parameter refusals.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "CodecTest.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWEvents.h"

using namespace QrelFirewall::testing;

namespace {

// Decodes the event's bytes and replaces the one value that changes between runs. The pattern
// needs "2:" right after a newline, so only the top-level field matches; the indented "  2:" lines
// inside metadata pairs stay as they are.
std::string rawWithTimeMasked(FWEvent_t* event) {
  void* data = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(FW_GetEventBytes(event, &data, &length), 0u);
  const std::string raw = decodeRaw(std::string(static_cast<char*>(data), length));
  return std::regex_replace(raw, std::regex("\n2: [0-9]+\n"), "\n2: TIME\n");
}

TEST(Events, SerialisedEventCarriesParametersAndMetadataInOrder) {
  FWEvent_t* event = nullptr;
  const int64_t before = std::time(nullptr);
  ASSERT_EQ(FW_CreateEvent(&event, 7, "host-9", 2, "first", "second"), 0u);
  // The count is of strings, not pairs: 4 means two key and value pairs. They come out after the
  // version pair, which every created event here already carries.
  ASSERT_EQ(FW_AddEventMetaData(event, 4, "vm", "web-1", "nic", "eth0"), 0u);
  EXPECT_EQ(rawWithTimeMasked(event),
            "1: 7\n2: TIME\n3: \"host-9\"\n4: \"first\"\n4: \"second\"\n"
            "5 {\n  1: \"version\"\n  2: \"2\"\n}\n"
            "5 {\n  1: \"vm\"\n  2: \"web-1\"\n}\n"
            "5 {\n  1: \"nic\"\n  2: \"eth0\"\n}\n");
  void* data = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(FW_GetEventBytes(event, &data, &length), 0u);
  tarn::pelkEvent parsed;
  ASSERT_TRUE(parsed.ParseFromArray(data, static_cast<int>(length)));
  // The clock is read before creation and again here, so the masked time is still checked, to
  // within whole seconds.
  EXPECT_GE(parsed.timestamp(), before);
  EXPECT_LE(parsed.timestamp(), std::time(nullptr));
  EXPECT_EQ(FW_DestroyEvent(event), 0u);
}

TEST(Events, WithoutParametersOnlyTheVersionPair) {
  FWEvent_t* event = nullptr;
  // An empty source is accepted and still written, as 3: "", unlike the null source that
  // CreateRefusals expects to fail.
  ASSERT_EQ(FW_CreateEvent(&event, 1, "", 0), 0u);
  EXPECT_EQ(rawWithTimeMasked(event),
            "1: 1\n2: TIME\n3: \"\"\n5 {\n  1: \"version\"\n  2: \"2\"\n}\n");
  // Fewer than one pair adds nothing and is no error.
  EXPECT_EQ(FW_AddEventMetaData(event, 0), 0u);
  FW_DestroyEvent(event);
}

TEST(Events, MetadataRefusalsKeepThePairsBefore) {
  FWEvent_t* event = nullptr;
  ASSERT_EQ(FW_CreateEvent(&event, 5, "src", 0), 0u);
  // An odd count is refused before any pair is added, so "a" and "b" do not appear in the output
  // below.
  EXPECT_EQ(FW_AddEventMetaData(event, 3, "a", "b", "c"), 3u);
  // Pairs are added one at a time up to the first null key or value: k1/v1 stays although the call
  // returns 3. The next call shows the same for a null value.
  EXPECT_EQ(FW_AddEventMetaData(event, 4, "k1", "v1", nullptr, "v2"), 3u);
  EXPECT_EQ(FW_AddEventMetaData(event, 4, "k3", "v3", "k4", nullptr), 3u);
  EXPECT_EQ(FW_AddEventMetaData(nullptr, 2, "k", "v"), 3u);
  EXPECT_EQ(rawWithTimeMasked(event),
            "1: 5\n2: TIME\n3: \"src\"\n"
            "5 {\n  1: \"version\"\n  2: \"2\"\n}\n"
            "5 {\n  1: \"k1\"\n  2: \"v1\"\n}\n"
            "5 {\n  1: \"k3\"\n  2: \"v3\"\n}\n");
  FW_DestroyEvent(event);
}

TEST(Events, CreateRefusals) {
  // A non-null start value, so that the check below proves a refused create sets the pointer to
  // null.
  FWEvent_t* event = reinterpret_cast<FWEvent_t*>(0x1);
  EXPECT_EQ(FW_CreateEvent(&event, 1, "src", 2, "a", nullptr), 3u);
  EXPECT_EQ(event, nullptr);
  EXPECT_EQ(FW_CreateEvent(nullptr, 1, "src", 0), 3u);
  EXPECT_EQ(FW_CreateEvent(&event, 1, nullptr, 0), 3u);
  void* data = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(FW_GetEventBytes(nullptr, &data, &length), 3u);
  EXPECT_EQ(FW_DestroyEvent(nullptr), 3u);
}

}  // namespace
