// The text fixtures under fixtures/, as protoc encoded them at build time.
// A fixture's file name is its message type.
#pragma once

#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

namespace QrelFirewall::testing {

std::vector<std::string> schemaFixtureNames();

std::string readFileBytes(const std::string& path);

// The bytes protoc encoded from <name>.txtpb.
std::string fixtureBytes(const std::string& name);
// protoc --decode_raw of those bytes, and the hand-written expectation.
std::string fixtureRawDecoding(const std::string& name);
std::string fixtureGolden(const std::string& name);

// A new, empty message of type tarn.<name>.
std::unique_ptr<google::protobuf::Message> newSchemaMessage(const std::string& name);

}  // namespace QrelFirewall::testing
