// Helpers of the ruleset evaluation tests: rulesets from text over a fixed
// set of containers, evaluation contexts, a kernel that answers everything,
// and the commands it got as readable lines.
#pragma once

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "StringConcatWarning.h"
#include "byteorder/ByteOrder.h"
#include "config/QrelFWProtoBufAddrSet.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "lib/qrelfwlib/tarn.pb.h"

namespace QrelFirewall::RuleSetEvalTest {

using testing::CannedPeer;

// These are the sixteen bytes of the UUID in kMine. With index 1 from contextFor the port is the
// vNIC kMine names; kOther differs only in its index.
inline constexpr const char* kPortId = "00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff";
inline constexpr const char* kMine = "00112233-4455-6677-8899-aabbccddeeff.001";
inline constexpr const char* kOther = "00112233-4455-6677-8899-aabbccddeeff.002";

inline constexpr uint16_t kCreateRuleSet = 3;
inline constexpr uint16_t kCreateAddrSet = 12;
inline constexpr uint16_t kSetTcpStrict = 32;
inline constexpr uint16_t kGetShared = 39;

// encode appends these to every ruleset, so a rule can use any of the ids without defining it.
// 't-mine' holds the vNIC of the default context and 't-other' does not; 'h1' holds host-a, while
// contextFor defaults to host-b.
inline const std::string kContainers =
    "container { type: IPSET action: REPLACE id: 'c1' generationNumber: 1 address: '10.0.0.1' } "
    "container { type: IPSET action: REPLACE id: 'c2' generationNumber: 1 address: '10.0.0.2' } "
    "container { type: IPSET action: REPLACE id: 'pool' generationNumber: 1 "
    "  address: '172.16.0.1' } "
    "container { type: MACSET action: REPLACE id: 'm1' generationNumber: 1 "
    "  address: '00:11:22:33:44:55' } "
    "container { type: VNICSET action: REPLACE id: 't-mine' generationNumber: 1 "
    "  address: '" +
    std::string(kMine) +
    "' } "
    "container { type: VNICSET action: REPLACE id: 't-other' generationNumber: 1 "
    "  address: '" +
    std::string(kOther) +
    "' } "
    "container { type: HOSTSET action: REPLACE id: 'h1' generationNumber: 1 "
    "  address: 'host-a' } ";

// A text that does not parse marks the test as failed but does not stop it. The partial form then
// serializes whatever was read without checking required fields.
inline std::string encode(const std::string& id, const std::string& rules) {
  tarn::RuleSet rset;
  const std::string text =
      "action: REPLACE id: '" + id + "' name: 'n' generationNumber: 3 " + rules + kContainers;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &rset)) << text;
  return rset.SerializePartialAsString();
}

// The object's constructor throws when it refuses the ruleset, so tests of refused input must
// catch CQrelFWException around this call.
inline std::unique_ptr<CQrelFWProtoBufRuleSet> load(const std::string& rules,
                                                    const std::string& id = "rs") {
  const std::string bytes = encode(id, rules);
  return std::make_unique<CQrelFWProtoBufRuleSet>(bytes.data(),
                                                  static_cast<uint32_t>(bytes.size()));
}

// Translation rules go out, the others come in.
inline std::string l3Rule(int id, const std::string& extra, const std::string& action = "PASS") {
  const char* direction = action == "SNAT" ? "OUT" : "IN";
  // The extra text lands inside the rule's braces, so it can set any further field of the rule,
  // such as its addresses.
  return "rule { id: " + std::to_string(id) + " direction: " + direction + " action: " + action +
         " ruleLayer: LAYER3 " + extra + " } ";
}

// A host name too long for the field is cut by snprintf and still terminated.
inline PBEvalContext_t contextFor(const char* hostId = "host-b", const char* portId = kPortId) {
  PBEvalContext_t ctx{};
  ctx.version = PBEvalContext_t::kVersion;
  ctx.port.clear();
  ctx.port.setId(portId);
  ctx.port.setAgent("ostrel-sfw");
  ctx.port.setIndex(1);
  ctx.port.setType(pyx_port_t::kVnic);
  std::snprintf(ctx.hostId, sizeof ctx.hostId, "%s", hostId);
  return ctx;
}

// The kernel answers the shared-set question; every other command succeeds
// with empty lists.
inline CannedPeer kernel(bool shared = false) {
  return CannedPeer([shared](uint16_t opcode, uint8_t* body, uint32_t) -> uint32_t {
    if (opcode == kGetShared) body[0] = shared ? 1 : 0;
    return 0;
  });
}

// What the peer got, one line a command: "set NAME", "ruleset NAME: IDS"
// (the root unnamed), "tcp strict N"; queries are left out.
inline std::vector<std::string> sent(const CannedPeer& peer) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < peer.opcodes.size(); ++i) {
    // opcodes and bodies run in parallel: entry i of each belongs to the same command.
    const std::vector<uint8_t>& body = peer.bodies[i];
    switch (peer.opcodes[i]) {
      case kCreateAddrSet:
        // The set's name fills the first 36 bytes of the body.
        lines.push_back("set " + ByteOrder::LE::getText(body.data(), 0, 36));
        break;
      case kCreateRuleSet: {
        // The name is a 64-byte field at offset 64. The root's is empty, so its line reads
        // "ruleset : 1 2".
        std::string line = "ruleset " + ByteOrder::LE::getText(body.data(), 64, 64) + ":";
        const uint32_t count = ByteOrder::LE::get32(body.data(), 128);
        // Rule records start at offset 160 and are 330 bytes apart, each beginning with its id:
        // the ids of the first three rules are read at 160, 490 and 820.
        for (uint32_t r = 0; r < count; ++r)
          line += " " + std::to_string(ByteOrder::LE::get32(body.data(), 160 + 330 * r));
        lines.push_back(line);
        break;
      }
      case kSetTcpStrict:
        lines.push_back("tcp strict " + std::to_string(ByteOrder::LE::get32(body.data(), 0)));
        break;
      default:
        break;
    }
  }
  return lines;
}

typedef std::vector<std::string> Lines;

// An address-set configuration of the containers in `text`.
inline std::unique_ptr<CQrelFWProtoBufAddrSet> containerSet(const std::string& text) {
  tarn::ContainerSet set;
  EXPECT_TRUE(
      google::protobuf::TextFormat::ParseFromString("action: REPLACE id: 'u' " + text, &set))
      << text;
  // Unlike encode, this uses the checked form, so the text has to supply every required field
  // besides the action and id added above.
  const std::string bytes = set.SerializeAsString();
  return std::make_unique<CQrelFWProtoBufAddrSet>(bytes.data(),
                                                  static_cast<uint32_t>(bytes.size()));
}

}  // namespace QrelFirewall::RuleSetEvalTest
