// Host descriptions the loader must refuse with a message naming the field,
// never read with undefined behaviour; the fields that seed the version
// checks and a service instance's deletion mark; and a state that holds
// names which are not UTF-8, which `show` must still print.
#include <gtest/gtest.h>

#include <string>

#include "byteorder/ByteOrder.h"
#include "model/SimHost.h"

using namespace Sim;

namespace {

// Supplies a valid uuid so that the field under test is the only cause of a refusal. The fields
// follow a comma, so they must not be empty.
std::string vmWith(const std::string& fields) {
  return R"({"vms": [{"uuid": "00112233445566778899aabbccddeeff", )" + fields + "}]}";
}

// Catches only std::runtime_error. The JSON library's own exceptions don't derive from it, so a
// type error that escapes the loader fails the test instead of passing as a refusal.
std::string refusal(const std::string& text) {
  try {
    loadHostDescription(nlohmann::json::parse(text));
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Contains no quoted field name, so a text that loads by mistake can't match an expected one.
  return "(taken)";
}

TEST(HostDescription, RefusesNumbersThatDoNotFitTheirField) {
  struct Case {
    std::string text;
    // The quotes are part of the expected text, so the message must name the field itself and a
    // chance occurrence of the word doesn't count.
    const char* names;
  };
  // Many values sit one past a limit: 4294967296 for 32 bits unsigned, 2147483648 for 32 bits
  // signed, 65536 for 16 bits and 256 for a byte. 1e30 would be undefined behaviour if cast to an
  // integer, and 1e3 is refused although it is whole, because it is written as a floating-point
  // number.
  const Case cases[] = {
      {vmWith(R"("worldId": 1e30)"), "'worldId'"},
      {vmWith(R"("worldId": 2.5)"), "'worldId'"},
      {vmWith(R"("worldId": -1)"), "'worldId'"},
      {vmWith(R"("worldId": 4294967296)"), "'worldId'"},
      {vmWith(R"("cartelId": 2147483648)"), "'cartelId'"},
      {vmWith(R"("vcpus": "two")"), "'vcpus'"},
      {vmWith(R"("vnics": [{"index": 1e3}])"), "'index'"},
      {vmWith(R"("vnics": [{"filters": [{"hash": 65536}]}])"), "'hash'"},
      {vmWith(R"("vnics": [{"filters": [{"stats": [1, 0.5]}]}])"), "'stats'"},
      {vmWith(R"("vnics": [{"filters": [{"exportVersion": 1e30}]}])"), "'exportVersion'"},
      {R"({"interfaceChecksum": -1})", "'interfaceChecksum'"},
      {R"({"kernelVersion": 5})", "'kernelVersion'"},
      {R"({"serviceInstances": [{"id": "si", "markedForDeletion": 1}]})", "'markedForDeletion'"},
      {R"({"serviceInstances": [{"id": "si", "transport": {"protocol": 4, "flipDir": 256}}]})",
       "'flipDir'"},
      {R"({"filterTables": {"a": {"include": [{"type": 4, "uuid": "00112233445566778899aabbccddeeff", "index": 256}]}}})",
       "'index'"},
      {R"({"filterTables": {"a": {"include": [{"type": 1e30}]}}})", "'type'"},
      {R"({"agents": [1]})", "'agents[0]'"},
      {R"({"vms": {"uuid": "00112233445566778899aabbccddeeff"}})", "'vms'"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(refusal(c.text).find(c.names), std::string::npos)
        << c.text << ": " << refusal(c.text);
  }
  // The other side of the limits: the largest unsigned 32-bit value is taken, and so is a negative
  // cartelId, whose field is signed.
  EXPECT_EQ(refusal(vmWith(R"("worldId": 4294967295, "cartelId": -5)")), "(taken)");
}

TEST(HostDescription, SeedsTheVersionChecksAndTheDeletionMark) {
  HostState seeded = loadHostDescription(nlohmann::json::parse(
      R"({"interfaceChecksum": 305419896, "kernelVersion": "", "serviceInstances":
          [{"id": "si-1", "markedForDeletion": true}, {"id": "si-2"}]})"));
  EXPECT_EQ(seeded.interfaceChecksum, 305419896u);
  EXPECT_EQ(seeded.kernelVersion, "");
  EXPECT_TRUE(seeded.instances[0].markedForDeletion);
  // An instance that doesn't mention the mark is loaded as unmarked.
  EXPECT_FALSE(seeded.instances[1].markedForDeletion);

  // Fields that are absent stay without a value instead of getting a default, so later code can
  // tell "not given" from a given value.
  HostState plain = loadHostDescription(nlohmann::json::parse("{}"));
  EXPECT_FALSE(plain.interfaceChecksum.has_value());
  EXPECT_FALSE(plain.kernelVersion.has_value());
}

TEST(HostState, ShowPrintsNamesThatAreNotUtf8AndTheHostServesOn) {
  SimHost host;
  host.load(nlohmann::json::parse(R"({"agents": []})"));
  Platform::DeviceCall create;
  create.request = 23;
  create.header.assign(20, 0);
  ByteOrder::LE::put32(create.header.data(), 0, 23);
  // The length in the header matches the 100-byte block allocated below.
  ByteOrder::LE::put32(create.header.data(), 8, 100);
  create.hasBlock = true;
  create.block.assign(100, 0);
  // The byte 0xff never occurs in valid UTF-8. The JSON library's default dump throws on such a
  // string, so printing the state needs a handling of its own.
  std::memcpy(create.block.data(), "bad\xff", 4);
  host.deviceRequest("/dev/qrel", create);
  ASSERT_EQ(create.result, 0);

  std::string out;
  ASSERT_EQ(host.control({"show"}, out), 0) << out;
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, put in place of the one bad
  // byte.
  EXPECT_NE(out.find("\"bad\xEF\xBF\xBD\""), std::string::npos) << out;
  // A second command after the show proves that the host still answers; the journal holds the
  // create and not the control commands.
  EXPECT_EQ(host.control({"journal"}, out), 0);
  EXPECT_EQ(out, "qrel 23 length 100 block 100 -> status 0\n");
}

}  // namespace

namespace {

// A seeded deletion mark is what the module lists for the instance.
TEST(HostDescription, ListsASeededDeletionMark) {
  SimHost host;
  host.load(nlohmann::json::parse(
      R"({"serviceInstances": [{"id": "si-1", "markedForDeletion": true}, {"id": "si-2"}]})"));
  Platform::DeviceCall get;
  get.request = 5;
  get.header.assign(20, 0);
  ByteOrder::LE::put32(get.header.data(), 8, 48);
  get.hasBlock = true;
  get.block.assign(48, 0);
  // The room is given in bytes: two records of 293, or 586, the same size as the buffer attached
  // below.
  ByteOrder::LE::put32(get.block.data(), 36, 2 * 293);
  // Any nonzero address will do here, as the records are written to the attached buffer.
  ByteOrder::LE::put64(get.block.data(), 40, 0x1000);
  get.buffers.emplace_back(2 * 293, 0);
  host.deviceRequest("/dev/qrel", get);
  ASSERT_EQ(get.result, 0);
  // The count confirms that both instances were listed. Without it, the 0 expected for the second
  // record could be the buffer's initial fill.
  EXPECT_EQ(ByteOrder::LE::get32(get.block.data(), 32), 2u);
  // The mark is a 32-bit value at byte 108 of a record, so the second instance's is at 293 + 108 =
  // 401.
  EXPECT_EQ(ByteOrder::LE::get32(get.buffers[0].data(), 108), 1u);
  EXPECT_EQ(ByteOrder::LE::get32(get.buffers[0].data(), 293 + 108), 0u);
}

}  // namespace
