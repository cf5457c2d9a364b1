// Every entry point that saves into the caller's FILE*: the bytes reach the
// stream's file when it answers 0, and a stream that cannot take them (a
// full disk) is a failure, however few bytes the stream buffered.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "../support/LogCapture.h"
#include "ConfigFixtures_testutil.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWProtoBufConfig.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// Runs one save into a temporary file and returns what the file holds while the stream is still
// open. Bytes left in the stream's buffer are missing from the result, so a save that does not
// flush is caught.
std::string savedThrough(const std::function<FWStatus_t(FILE*)>& save, FWStatus_t& status) {
  FILE* stream = std::tmpfile();
  // status keeps the caller's value here, so a failure to get a stream is not mistaken for a good
  // save.
  if (stream == nullptr) return "";
  status = save(stream);
  // Read back through another descriptor: only what reached the file.
  std::string bytes;
  // tmpfile's file has no name to open. Going through /proc gives a second open file with its own
  // offset, which starts at 0 whatever the save left in the first.
  const std::string path = "/proc/self/fd/" + std::to_string(::fileno(stream));
  FILE* back = std::fopen(path.c_str(), "rb");
  if (back != nullptr) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, back)) > 0) bytes.append(buffer, n);
    std::fclose(back);
  }
  std::fclose(stream);
  return bytes;
}

TEST(FilePointerSaves, AnswerZeroOnlyWhenTheBytesReachedTheFile) {
  const std::string sgBytes = fixtureMessage("spoofguard");
  const std::string asBytes = fixtureMessage("containerset");
  FWPBHandle_t sg = nullptr;
  FWPBHandle_t as = nullptr;
  ASSERT_EQ(FW_LoadPBConfig(sgBytes.data(), static_cast<uint32_t>(sgBytes.size()),
                            QREL_CFG_SPOOFGUARD, &sg),
            FW_STATUS_OK);
  ASSERT_EQ(
      FW_LoadPBConfig(asBytes.data(), static_cast<uint32_t>(asBytes.size()), QREL_CFG_ADDRSET, &as),
      FW_STATUS_OK);
  const FWGlobalConfig_t global{0xf, 0x6};
  const std::string scratch = makeScratchDirectory("file-pointer");
  const std::string globalPath = scratch + "/global.dat";
  // There is no fixture for the global configuration, so the bytes expected from the stream save
  // are those the path save writes.
  ASSERT_EQ(FW_SaveGlobalConfig(globalPath.c_str(), &global), FW_STATUS_OK);
  struct Row {
    const char* what;
    std::function<FWStatus_t(FILE*)> save;
    std::string bytes;  // what reaches the file
    // The code differs by entry point: the global save answers with an internal error, the
    // configuration objects with a file that cannot be saved.
    FWStatus_t failure;
  };
  const Row rows[] = {
      {"FW_SaveGlobalConfig2", [&](FILE* f) { return FW_SaveGlobalConfig2(f, &global); },
       slurpFile(globalPath), FW_STATUS_INTERNAL_ERROR},
      {"FW_SavePBConfig2, a spoofguard configuration",
       [&](FILE* f) { return FW_SavePBConfig2(sg, f); }, sgBytes, FW_STATUS_CANNOT_SAVE_FILE},
      {"FW_SavePBConfig2, an address-set configuration",
       [&](FILE* f) { return FW_SavePBConfig2(as, f); }, asBytes, FW_STATUS_CANNOT_SAVE_FILE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // An empty expectation would also match the empty string savedThrough returns when it has no
    // stream or cannot read back.
    ASSERT_FALSE(row.bytes.empty());
    // Starts as an error, so the check for OK passes only if the save ran and answered.
    FWStatus_t status = FW_STATUS_UNKNOWN_ERROR;
    EXPECT_EQ(savedThrough(row.save, status), row.bytes);
    EXPECT_EQ(status, FW_STATUS_OK);

    // Writes to /dev/full fail with ENOSPC, but stdio reports that only when its buffer is
    // flushed. These messages may fit the buffer, so the save has to flush before it answers.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    LogCapture log;
    EXPECT_EQ(row.save(full), row.failure);
    EXPECT_TRUE(log.contains("[WARN] failed to write to file pointer: No space left on device\n"))
        << ::testing::PrintToString(log.lines());
    std::fclose(full);
  }
  std::filesystem::remove_all(scratch);
  EXPECT_EQ(FW_FreePBConfig(sg), FW_STATUS_OK);
  EXPECT_EQ(FW_FreePBConfig(as), FW_STATUS_OK);
}

}  // namespace
}  // namespace QrelFirewall
