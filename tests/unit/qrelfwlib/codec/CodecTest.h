// Shared helpers of the codec tests: build-time fixtures, protoc's raw
// decoding of saved bytes, and a private scratch folder.
#pragma once

#include <string>

namespace QrelFirewall::testing {

// The bytes protoc encoded from fixtures/<name>.txtpb.
std::string codecFixture(const std::string& name);
std::string readFile(const std::string& path);
// protoc --decode_raw of bytes.
std::string decodeRaw(const std::string& bytes);

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path(const std::string& name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

}  // namespace QrelFirewall::testing
