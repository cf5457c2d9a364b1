/*
 * Moves bytes between strings and files for the configuration tests, and has protoc decode what
 * the library wrote. Fixture names become paths under QREL_CONFIG_FIXTURE_BIN, and files are read
 * whole and in binary mode. Decoding works in a fresh scratch directory: the bytes go into one
 * file, the shell feeds it to protoc and collects the text in a second, and that text is read back
 * before the directory is removed.
 */
#include "ConfigFixtures_testutil.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace QrelFirewall::testing {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fixtureMessage(const std::string& name) {
  return slurpFile(std::string(QREL_CONFIG_FIXTURE_BIN) + "/" + name + ".bin");
}

std::string fixtureFormPath(const std::string& name, const std::string& form) {
  return std::string(QREL_CONFIG_FIXTURE_BIN) + "/" + name + "/" + form + ".dat";
}

std::string makeScratchDirectory(const std::string& tag) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("qrel-" + tag + "-" + std::to_string(::getpid()) + "-XXXXXX"))
                         .string();
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and path
  // then holds the real name.
  if (::mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return path;
}

std::string protocDecode(const std::string& type, const std::string& bytes) {
  const std::string dir = makeScratchDirectory("decode");
  writeFile(dir + "/in", bytes);
  const std::string command = std::string("\"") + QREL_PROTOC + "\" --proto_path=\"" +
                              QREL_SOURCE_DIR + "\" --decode=tarn." + type + " \"" +
                              QREL_PROTO_FILE + "\" < \"" + dir + "/in\" > \"" + dir + "/out\"";
  const int rc = std::system(command.c_str());
  // A failed run gives a fixed text instead of an exception, so the caller's comparison fails and
  // shows it.
  std::string text = rc == 0 ? slurpFile(dir + "/out") : "protoc failed";
  std::filesystem::remove_all(dir);
  return text;
}

}  // namespace QrelFirewall::testing
