/*
 * Exercises the file and context handling that configuration objects share, through PlainProtoBuf,
 * which takes any bytes as its message. Messages go in from memory, are saved to a directory made
 * for each test, and are either read back raw to check the format or loaded by path to check the
 * round trip. The rest covers paths that cannot be loaded, operations that answer "not supported",
 * and the copying out of the context.
 */
#include "config/QrelFWProtoBuf.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "PBTestObject_testutil.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

namespace fs = std::filesystem;
using testing::PlainProtoBuf;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProtoBufBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel out of each other's
    // directories.
    dir = fs::temp_directory_path() /
          ("pbbase-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

FWStatus_t loadStatus(const std::string& path) {
  try {
    PlainProtoBuf object(path.c_str());
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    return e.getCode();
  }
}

TEST_F(ProtoBufBase, SavedCompressedFileLoadsBackToTheSameBytes) {
  // One repeated character compresses well, which is what makes save choose the compressed form.
  const std::string message(4000, 'x');
  PlainProtoBuf object(message.data(), static_cast<uint32_t>(message.size()));
  const std::string path = (dir / "a.dat").string();
  ASSERT_EQ(object.save(path.c_str()), FW_STATUS_OK);
  const std::string file = slurp(path);
  ASSERT_GT(file.size(), 10u);
  EXPECT_EQ(file.substr(0, 4), std::string("\x8b\x1f\x8b\x1f", 4));
  // The zlib stream starts at offset 8, after the header; these are the two bytes zlib opens with
  // at its highest level.
  EXPECT_EQ(file.substr(8, 2), std::string("\x78\xda", 2));
  PlainProtoBuf loaded(path.c_str());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.data()), loaded.length()), message);
}

TEST_F(ProtoBufBase, IncompressibleMessageIsSavedPlain) {
  // The fixed seed gives the same bytes on every run, so whether they compress does not vary.
  std::mt19937 random(7);
  std::string message(300, '\0');
  for (auto& c : message) c = static_cast<char>(random());
  PlainProtoBuf object(message.data(), static_cast<uint32_t>(message.size()));
  const std::string path = (dir / "b.dat").string();
  ASSERT_EQ(object.save(path.c_str()), FW_STATUS_OK);
  EXPECT_EQ(slurp(path), message);
}

TEST_F(ProtoBufBase, PathsThatHoldNoMessage) {
  EXPECT_EQ(loadStatus((dir / "missing").string()), FW_STATUS_CANNOT_LOAD_FILE);
  // The directory exists, so testing for existence alone would not refuse it.
  EXPECT_EQ(loadStatus(dir.string()), FW_STATUS_CANNOT_LOAD_FILE);
}

TEST_F(ProtoBufBase, UnsupportedOperationsAndContext) {
  PlainProtoBuf object("m", 1);
  EXPECT_EQ(object.modify(nullptr), FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(object.beginUpdate(&object), FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(object.endUpdate(), FW_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(object.getObject(), nullptr);
  object.context().generationNumber = 42;
  std::strcpy(object.context().id, "set-1");
  PBContext_t copy{};
  ASSERT_EQ(object.getContext(&copy), FW_STATUS_OK);
  EXPECT_EQ(copy.generationNumber, 42u);
  EXPECT_STREQ(copy.id, "set-1");
  EXPECT_EQ(object.getContext(nullptr), FW_STATUS_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace QrelFirewall
