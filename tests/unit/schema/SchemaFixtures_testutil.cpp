/*
 * Supplies the schema tests with names, file contents and empty messages. The .txtpb files in the
 * source directory define the names; each name then leads to its .bin and .raw in the binary
 * directory, its .golden beside the source, and the type tarn.<name>. A file that cannot be opened
 * or an unknown type throws.
 */
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "SchemaFixtures.h"

namespace QrelFirewall::testing {

std::vector<std::string> schemaFixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(QREL_SCHEMA_FIXTURE_SRC)) {
    if (entry.path().extension() == ".txtpb") {
      names.push_back(entry.path().stem().string());
    }
  }
  // Directory order is unspecified; sorting keeps test runs and their output in a stable order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFileBytes(const std::string& path) {
  // Binary mode prevents newline translation, which would alter encoded messages.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixtureBytes(const std::string& name) {
  return readFileBytes(std::string(QREL_SCHEMA_FIXTURE_BIN) + "/" + name + ".bin");
}

std::string fixtureRawDecoding(const std::string& name) {
  return readFileBytes(std::string(QREL_SCHEMA_FIXTURE_BIN) + "/" + name + ".raw");
}

std::string fixtureGolden(const std::string& name) {
  return readFileBytes(std::string(QREL_SCHEMA_FIXTURE_SRC) + "/" + name + ".golden");
}

std::unique_ptr<google::protobuf::Message> newSchemaMessage(const std::string& name) {
  const auto* descriptor =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName("tarn." + name);
  if (descriptor == nullptr) {
    throw std::runtime_error("no message tarn." + name);
  }
  const auto* prototype =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
  // The factory keeps the prototype; New() makes a separate message that the caller owns.
  return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

}  // namespace QrelFirewall::testing
