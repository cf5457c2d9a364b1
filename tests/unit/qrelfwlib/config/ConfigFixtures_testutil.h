// The configuration fixtures that the build encodes (Fixtures.cmake), and
// protoc run on bytes the library wrote.
#pragma once

#include <string>

namespace QrelFirewall::testing {

std::string slurpFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The plain message encoded from fixtures/<name>.<Type>.txtpb.
std::string fixtureMessage(const std::string& name);
// One of the file forms file_forms.py made of it ("level9", "cut", ...).
std::string fixtureFormPath(const std::string& name, const std::string& form);
// protoc --decode=tarn.<type> of the bytes.
std::string protocDecode(const std::string& type, const std::string& bytes);
// A fresh directory under the temporary directory, removed by the caller.
std::string makeScratchDirectory(const std::string& tag);

}  // namespace QrelFirewall::testing
