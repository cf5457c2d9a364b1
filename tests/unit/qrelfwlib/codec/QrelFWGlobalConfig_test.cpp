// Global switches: files protoc encoded load to mask and flags; saving
// writes only the given fields, as protoc reads them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CodecTest.h"
#include "qrelfw/FWCodecs.h"

using namespace QrelFirewall::testing;

namespace {

TEST(GlobalConfig, FixturesLoadToMaskAndFlags) {
  struct Case {
    const char* fixture;
    uint32_t present, flags;
  };
  // The defaults are 9, bits 0 and 3. Giving one field changes only its own bit, so 9 becomes 11
  // with bit 1 on. With all four given nothing comes from the defaults, and 4 means bits 0 and 3
  // were turned off explicitly.
  const Case cases[] = {
      {"GlobalConfiguration.empty", 0, 9},
      {"GlobalConfiguration.l3", 2, 11},
      {"GlobalConfiguration.all", 15, 4},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::string bytes = codecFixture(c.fixture);
    // Start values no case expects, so both members must be written by the loader.
    FWGlobalConfig_t fromBytes{77, 77};
    ASSERT_EQ(FW_LoadGlobalConfig(bytes.data(), static_cast<uint32_t>(bytes.size()), &fromBytes),
              0u)
        << c.fixture;
    EXPECT_EQ(fromBytes.present, c.present) << c.fixture;
    EXPECT_EQ(fromBytes.flags, c.flags) << c.fixture;

    const std::string path = dir.path("global.dat");
    // Writes the bytes as they are. The path is the same for each case, so a save must also
    // replace what was there.
    ASSERT_EQ(FW_SaveConfigFile(bytes.data(), static_cast<uint32_t>(bytes.size()), path.c_str()),
              0u);
    FWGlobalConfig_t fromFile{77, 77};
    ASSERT_EQ(FW_LoadGlobalConfigFile(path.c_str(), &fromFile), 0u);
    EXPECT_EQ(fromFile.present, c.present);
    EXPECT_EQ(fromFile.flags, c.flags);
  }
}

TEST(GlobalConfig, SaveWritesOnlyGivenFields) {
  struct Case {
    FWGlobalConfig_t config;
    const char* raw;
    FWGlobalConfig_t loaded;
  };
  // present decides what is written: in the first row flags 0x6 is ignored, the file is empty, and
  // loading gives the defaults. In the last row only bit 1 is given, and 0x2 joins the default 9
  // to make 0xb.
  const Case cases[] = {
      {{0, 0x6}, "", {0, 9}},  // nothing given: loads back as the defaults
      {{0xf, 0x6}, "1: 1\n2: 0\n3: 1\n4: 0\n", {0xf, 0x6}},
      {{0x2, 0x2}, "1: 1\n", {0x2, 0xb}},
  };
  ScratchDir dir;
  const std::string path = dir.path("global.dat");
  for (const Case& c : cases) {
    ASSERT_EQ(FW_SaveGlobalConfig(path.c_str(), &c.config), 0u);
    const std::string bytes = readFile(path);
    EXPECT_EQ(decodeRaw(bytes), c.raw);
    FWGlobalConfig_t loaded{};
    ASSERT_EQ(FW_LoadGlobalConfigFile(path.c_str(), &loaded), 0u);
    EXPECT_EQ(loaded.present, c.loaded.present);
    EXPECT_EQ(loaded.flags, c.loaded.flags);

    // The stream form writes the same bytes.
    const std::string streamPath = dir.path("stream.dat");
    FILE* stream = std::fopen(streamPath.c_str(), "wb");
    ASSERT_EQ(FW_SaveGlobalConfig2(stream, &c.config), 0u);
    // The save leaves the stream open for its caller. It has to be closed before the file is read,
    // or buffered bytes could be missing.
    std::fclose(stream);
    EXPECT_EQ(readFile(streamPath), bytes);
  }
}

TEST(GlobalConfig, Refusals) {
  FWGlobalConfig_t config{};
  // Field 1 announced as length-delimited, with a length that never ends, so parsing fails.
  const char junk[] = "\x0a\xff";
  EXPECT_EQ(FW_LoadGlobalConfig(nullptr, 1, &config), 3u);
  EXPECT_EQ(FW_LoadGlobalConfig(junk, 2, nullptr), 3u);
  EXPECT_EQ(FW_LoadGlobalConfig(junk, 2, &config), 16u);
  EXPECT_EQ(FW_LoadGlobalConfigFile(nullptr, &config), 3u);
  EXPECT_EQ(FW_LoadGlobalConfigFile("/nonexistent/global.dat", &config), 12u);
  EXPECT_EQ(FW_SaveGlobalConfig(nullptr, &config), 3u);
  // A file that cannot be created gives 6, while one that cannot be opened for loading gives 12.
  EXPECT_EQ(FW_SaveGlobalConfig("/nonexistent/global.dat", &config), 6u);
  EXPECT_EQ(FW_SaveGlobalConfig2(nullptr, &config), 3u);
  ScratchDir dir;
  const std::string path = dir.path("junk.dat");
  // This save does not look at the content, so junk reaches the disk and the load fails in
  // parsing, with 16, not in opening.
  ASSERT_EQ(FW_SaveConfigFile(junk, 2, path.c_str()), 0u);
  EXPECT_EQ(FW_LoadGlobalConfigFile(path.c_str(), &config), 16u);
}

}  // namespace
