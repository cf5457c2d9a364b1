// The reader and the writer of the configuration file forms, checked against
// files that python's zlib made and against protoc's decoding.
#include "config/PBFileForm.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "../support/LogCapture.h"
#include "ConfigFixtures_testutil.h"
#include "PBTestObject_testutil.h"
#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

using namespace testing;

// Turns the reader's exception into the status it carries, so that good and bad files can share
// one table. On failure plain keeps what it held before the call.
FWStatus_t readStatus(const std::string& path, std::string* plain = nullptr) {
  try {
    PBFileBytes file = ReadPBConfigFile(path.c_str());
    // The bytes are copied by length, since they may contain zeros, and before file goes out of
    // scope with its buffer.
    if (plain) plain->assign(reinterpret_cast<const char*>(file.data.get()), file.length);
    return FW_STATUS_OK;
  } catch (const CQrelFWException& e) {
    return e.getCode();
  }
}

TEST(PBFileFormReader, EveryFormOfTheFixture) {
  const std::string message = fixtureMessage("spoofguard");
  // fixtureMessage gives an empty string for a missing file; this stops the test before it
  // compares nothing with nothing.
  ASSERT_GT(message.size(), 100u);
  struct Case {
    const char* form;
    FWStatus_t status;
  };
  // The files that differ in compression level, or announce too much, must all give the same
  // message. Those with a cut stream, a bad checksum or too small a length field must fail.
  const Case cases[] = {
      {"plain", FW_STATUS_OK},
      {"level9", FW_STATUS_OK},
      {"level1", FW_STATUS_OK},
      {"stored", FW_STATUS_OK},
      {"largefield", FW_STATUS_OK},
      {"cut", FW_STATUS_PARSING_ERROR},
      {"badadler", FW_STATUS_PARSING_ERROR},
      {"smallfield", FW_STATUS_PARSING_ERROR},
  };
  for (const Case& c : cases) {
    std::string plain;
    ASSERT_EQ(readStatus(fixtureFormPath("spoofguard", c.form), &plain), c.status) << c.form;
    if (c.status == FW_STATUS_OK) {
      EXPECT_EQ(plain, message) << c.form;
    }
  }
  // Eight bytes with the magic are a plain message, not an empty stream.
  std::string plain;
  ASSERT_EQ(readStatus(fixtureFormPath("spoofguard", "magic8"), &plain), FW_STATUS_OK);
  // The whole file comes back, its magic included, so none of the eight bytes was taken off as a
  // header.
  EXPECT_EQ(plain, slurpFile(fixtureFormPath("spoofguard", "magic8")));
}

// Builds a compressed file by hand: the magic at offset 0, the announced length at offset 4, both
// little-endian, then the stream. The length is a parameter so that it can disagree with what the
// stream really holds.
std::string framedAs(uint32_t announced, const std::string& stream) {
  std::string file(kPBFileHeaderSize, '\0');
  ByteOrder::LE::put32(file.data(), 0, kPBFileMagic);
  ByteOrder::LE::put32(file.data(), 4, announced);
  return file + stream;
}

// compressBound gives the worst case for this length, so compress2 has room enough at any level.
// It then sets size to the bytes used, and the string is cut to that.
std::string deflated(const std::string& plain, int level) {
  uLongf size = compressBound(plain.size());
  std::string stream(size, '\0');
  compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), level);
  stream.resize(size);
  return stream;
}

// The stream may produce no more than its header announces; a larger
// announcement only leaves room unused.  A refusal names the file and both
// lengths.  The large message crosses several output chunks.
TEST(PBFileFormReader, TheAnnouncedLengthBoundsWhatTheStreamMayProduce) {
  const std::string dir = makeScratchDirectory("announced");
  // 3 << 20 is 3145728 bytes. The seed is fixed, so each run builds the same message, and drawing
  // from eight letters keeps it compressible without making it trivial.
  std::string big(3 << 20, '\0');
  std::mt19937 random(5);
  for (char& c : big) c = static_cast<char>('a' + random() % 8);
  const std::string messages[] = {fixtureMessage("spoofguard"), big};
  for (const std::string& message : messages) {
    const uint32_t real = static_cast<uint32_t>(message.size());
    struct Case {
      const char* what;
      uint32_t announced;
      bool loads;
    };
    // The cases sit on both sides of the limit: one byte short is refused, the exact length and
    // one byte more load. Announcing nothing is refused too, as both messages hold data.
    const Case cases[] = {
        {"one short", real - 1, false}, {"exact", real, true},    {"one more", real + 1, true},
        {"4 GiB", 0xFFFFFFFF, true},    {"ten bytes", 10, false}, {"none", 0, false},
    };
    const std::string stream = deflated(message, 1);
    for (const Case& c : cases) {
      const std::string path = dir + "/announced.dat";
      writeFile(path, framedAs(c.announced, stream));
      // A new capture for each case, so that a line logged for an earlier one cannot satisfy the
      // check.
      testing::LogCapture log;
      std::string plain;
      const FWStatus_t status = readStatus(path, &plain);
      const std::string what = std::string(c.what) + " of " + std::to_string(real);
      if (c.loads) {
        ASSERT_EQ(status, FW_STATUS_OK) << what;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two messages of up to 3
        // MiB.
        EXPECT_TRUE(plain == message) << what;
        EXPECT_TRUE(
            log.contains("[INFO] Decompressed config data to " + std::to_string(real) + " bytes\n"))
            << what;
      } else {
        EXPECT_EQ(status, FW_STATUS_PARSING_ERROR) << what;
        // The warning gives the full inflated length even when far less was announced: the large
        // message announced as ten bytes is reported as 10 and 3145728.
        EXPECT_TRUE(log.contains("[WARN] config file " + path + " announces " +
                                 std::to_string(c.announced) + " bytes and inflates to " +
                                 std::to_string(real) + " bytes\n"))
            << what;
      }
    }
  }
  std::filesystem::remove_all(dir);
}

// The stream must end where the file does: bytes after its end (text, a
// second stream) make the file corrupt, and the warning names the file and
// their number.  A stream cut short fails without that warning; an empty
// stream that ends with the file is an empty message.  The large message
// ends after several output chunks.
TEST(PBFileFormReader, TheStreamEndsWithTheFile) {
  const std::string dir = makeScratchDirectory("trailing");
  std::string big(3 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : big) c = static_cast<char>('a' + random() % 8);
  // An empty message still deflates to a few bytes of stream, so cutting it by one byte or to half
  // leaves a broken stream, as with the others.
  const std::string messages[] = {fixtureMessage("spoofguard"), big, ""};
  for (const std::string& message : messages) {
    const uint32_t length = static_cast<uint32_t>(message.size());
    const std::string stream = deflated(message, 1);
    struct Case {
      const char* what;
      std::string body;
      size_t extra;  // bytes after the stream's end; 0 for none
      bool loads;
    };
    const std::string secondStream = deflated("second", 9);
    // The header announces the true length in every case, so the announced bound cannot be what
    // refuses the file. A second stream is not joined to the first: its whole length counts as
    // extra, 14 bytes being the figure for the trailing text.
    const Case cases[] = {
        {"the stream alone", stream, 0, true},
        {"trailing text", stream + "trailing text\n", 14, false},
        {"one zero byte", stream + std::string(1, '\0'), 1, false},
        {"a second stream", stream + secondStream, secondStream.size(), false},
        {"a second copy of the stream", stream + stream, stream.size(), false},
        {"stored blocks and a byte", deflated(message, 0) + "x", 1, false},
        {"cut by one byte", stream.substr(0, stream.size() - 1), 0, false},
        {"cut to half", stream.substr(0, stream.size() / 2), 0, false},
    };
    for (const Case& c : cases) {
      const std::string path = dir + "/stream.dat";
      writeFile(path, framedAs(length, c.body));
      testing::LogCapture log;
      std::string plain;
      const FWStatus_t status = readStatus(path, &plain);
      const std::string what = std::string(c.what) + " of " + std::to_string(length);
      EXPECT_EQ(status, c.loads ? FW_STATUS_OK : FW_STATUS_PARSING_ERROR) << what;
      if (c.loads) {
        EXPECT_TRUE(plain == message) << what;
      }
      const std::string warning = "[WARN] config file " + path + " has " + std::to_string(c.extra) +
                                  " bytes after the end of its compressed stream\n";
      // The warning must appear exactly when there are extra bytes. A cut stream fails with the
      // same status, and only the missing warning tells the two apart.
      EXPECT_EQ(log.contains(warning), c.extra != 0) << what;
      // Looks for the wording without path and number, so a warning with a wrong count does not
      // pass as no warning.
      EXPECT_EQ(log.contains("after the end of its compressed stream"), c.extra != 0) << what;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(PBFileFormReader, PathsWithoutAFileToRead) {
  const std::string dir = makeScratchDirectory("reader");
  EXPECT_EQ(readStatus(dir + "/missing"), FW_STATUS_CANNOT_LOAD_FILE);
  EXPECT_EQ(readStatus(dir), FW_STATUS_CANNOT_LOAD_FILE) << "a directory";
  writeFile(dir + "/empty", "");
  // Starts with a character so that the empty result is seen to come from the reader.
  std::string plain = "x";
  // The reader itself accepts an empty file as zero bytes; it is FW_LoadPBConfigFile that answers
  // such a file with CANNOT_LOAD_FILE.
  EXPECT_EQ(readStatus(dir + "/empty", &plain), FW_STATUS_OK);
  EXPECT_EQ(plain, "");
  std::filesystem::remove_all(dir);
}

// A message whose level-9 stream is at most its own length but more than
// that length less the 8 header bytes.
std::string barelyCompressible() {
  // About one byte in four stays 'a' and the rest are random, which deflate can barely shrink. The
  // size grows by one until a message meets the condition; the fixed seed makes the search end at
  // the same one each time.
  std::mt19937 random(1);
  for (size_t size = 64;; ++size) {
    std::string message(size, 'a');
    for (size_t i = 0; i < size; ++i)
      if (random() % 4 != 0) message[i] = static_cast<char>(random());
    uLongf out = compressBound(size);
    std::string stream(out, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &out,
              reinterpret_cast<const Bytef*>(message.data()), size, 9);
    // For a message of 500 bytes this accepts streams of 493 to 500: the stream alone fits the
    // plain length, but with its 8-byte header the file is longer than the message.
    if (out <= size && out + kPBFileHeaderSize > size) return message;
  }
}

TEST(PBFileFormWriter, CompressedWhenTheStreamFitsItsPlainLength) {
  const std::string dir = makeScratchDirectory("writer");
  struct Case {
    const char* what;
    std::string message;
    bool compressed;
  };
  std::mt19937 random(3);
  // 500 random bytes do not shrink, so their stream would exceed the message and the plain form
  // has to be written.
  std::string noise(500, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // The second case pins the rule down: the writer compares the stream without its header, so it
  // compresses even where the file grows by up to 8 bytes.
  const Case cases[] = {
      {"the fixture", fixtureMessage("spoofguard"), true},
      {"a stream longer than the message with its header", barelyCompressible(), true},
      {"noise", noise, false},
  };
  for (const Case& c : cases) {
    PlainProtoBuf object(c.message.data(), static_cast<uint32_t>(c.message.size()));
    const std::string path = dir + "/saved.dat";
    ASSERT_EQ(object.save(path.c_str()), FW_STATUS_OK) << c.what;
    const std::string file = slurpFile(path);
    if (!c.compressed) {
      // The plain form is the message itself, with no header in front.
      EXPECT_EQ(file, c.message) << c.what;
      continue;
    }
    const std::string checked = dir + "/checked";
    // The script reads the file independently of the library's own reader, so an error shared by
    // writer and reader cannot hide.
    const std::string command =
        "python3 " QREL_CONFIG_FIXTURE_SRC "/check_file_form.py " + path + " > " + checked;
    ASSERT_EQ(std::system(command.c_str()), 0) << c.what;
    EXPECT_EQ(slurpFile(checked), c.message) << c.what;
  }
  std::filesystem::remove_all(dir);
}

TEST(PBFileFormWriter, SavedFileDecodesLikeTheFixtureAndKeepsTheOldOne) {
  const std::string dir = makeScratchDirectory("decode");
  const std::string path = dir + "/sg.dat";
  writeFile(path, "previous");
  // Loaded from one compressed form and saved again, so the text compared at the end has been
  // through the reader as well as the writer.
  PlainProtoBuf loaded(fixtureFormPath("spoofguard", "level1").c_str());
  ASSERT_EQ(loaded.save(path.c_str()), FW_STATUS_OK);
  EXPECT_EQ(slurpFile(path + ".old"), "previous");
  // The comparison is exact, so the fixture's text has to be laid out just as protoc prints it.
  const std::string fixtureText =
      slurpFile(QREL_CONFIG_FIXTURE_SRC "/fixtures/spoofguard.SpoofguardSet.txtpb");
  const std::string command =
      "python3 " QREL_CONFIG_FIXTURE_SRC "/check_file_form.py " + path + " > " + dir + "/plain";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(protocDecode("SpoofguardSet", slurpFile(dir + "/plain")), fixtureText);

  // save(FILE*) writes the plain message, never the file form.
  const std::string plainPath = dir + "/plain-out";
  FILE* out = std::fopen(plainPath.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(loaded.save(out), FW_STATUS_OK);
  // Closed before the file is read back, so that nothing is left in the stream's buffer.
  std::fclose(out);
  EXPECT_EQ(protocDecode("SpoofguardSet", slurpFile(plainPath)), fixtureText);
  std::filesystem::remove_all(dir);
}

TEST(PBFileFormWriter, AFailedCompressedWriteFailsTheSaveAndKeepsTheOldFile) {
  // The compressed form is longer than the plain message and a file-size
  // limit lets only the plain length through: the save must fail rather
  // than leave a plain message with stale bytes behind it.
  const std::string dir = makeScratchDirectory("limit");
  const std::string path = dir + "/sg.dat";
  writeFile(path, "previous");
  // For this message alone the two forms fall on either side of the limit: the plain one fits
  // exactly, while header and stream together exceed it.
  const std::string message = barelyCompressible();
  // The limit applies to a whole process and its hard value cannot be raised again without
  // privilege, so the save runs in a child that reports through its exit code.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error that save can answer,
    // instead of ending the child.
    rlimit limit{message.size(), message.size()};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    PlainProtoBuf object(message.data(), static_cast<uint32_t>(message.size()));
    ::_exit(object.save(path.c_str()) == FW_STATUS_CANNOT_SAVE_FILE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save must answer 57";
  // The target itself is unchanged: the failed save put neither a partial file nor the plain form
  // in its place.
  EXPECT_EQ(slurpFile(path), "previous");
  std::filesystem::remove_all(dir);
}

TEST(PBFileFormWriter, NullStreamFails) {
  // The writer reports failure as 0, and a null stream is refused even with no data to write.
  EXPECT_EQ(WritePBConfigFile(nullptr, nullptr, 0), 0);
}

}  // namespace
}  // namespace QrelFirewall
