/*
 * Moves test data between memory, files and protoc. Fixtures are read whole in binary, and encoded
 * bytes go through a scratch file into a protoc process whose output comes back as text. The
 * scratch folder lives as long as its object, so decodeRaw's input file stays until protoc has
 * exited.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CodecTest.h"

namespace QrelFirewall::testing {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string codecFixture(const std::string& name) {
  const std::string path = std::string(QREL_CODEC_FIXTURE_BIN) + "/" + name + ".bin";
  // readFile returns an empty string for a file it cannot open, so a missing fixture is reported
  // here.
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  return readFile(path);
}

std::string decodeRaw(const std::string& bytes) {
  ScratchDir dir;
  const std::string input = dir.path("raw.bin");
  // The temporary stream closes at the end of this statement, which flushes the bytes before
  // protoc opens the file.
  std::ofstream(input, std::ios::binary) << bytes;
  const std::string command = std::string(QREL_PROTOC) + " --decode_raw < " + input;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return {};
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return text;
}

ScratchDir::ScratchDir() {
  // mkdtemp writes the final name over the X's, so it needs this writable copy.
  std::string pattern = (std::filesystem::temp_directory_path() / "qrelcodec.XXXXXX").string();
  mPath = mkdtemp(pattern.data());
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(mPath, ignored);
}

}  // namespace QrelFirewall::testing
