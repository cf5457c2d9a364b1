// The ruleset's rules one at a time: the source must accept and refuse
// exactly the messages the runtime's whole parse does, and hand out the same
// rules in the same order.
#include "config/PBRuleSource.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <string>

#include "StringConcatWarning.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWProtoRead.h"

namespace QrelFirewall {
namespace {

// A base-128 varint puts the low seven bits first and sets 0x80 on a byte that has another after
// it. The cast to char drops the bits above the low eight, so value needs no masking: 300 gives
// 0xac, then 300 >> 7 = 2 gives 0x02. Zero still yields one byte.
std::string varint(uint64_t value) {
  std::string out;
  for (; value >= 0x80; value >>= 7) out += static_cast<char>(value | 0x80);
  out += static_cast<char>(value);
  return out;
}

// The tag is the field number shifted over wire type 2, length-delimited: field 5 gives 0x2a and
// field 6 gives 0x32.
std::string lengthField(int number, const std::string& body) {
  return varint(static_cast<uint64_t>(number) << 3 | 2) + varint(body.size()) + body;
}

// Missing required fields included.
template <typename Message>
std::string encode(const std::string& text) {
  Message message;
  google::protobuf::TextFormat::Parser parser;
  // Without this the text parser refuses a message lacking a required field, and the rows about
  // missing fields could not be built. The partial serialiser below is needed for the same reason.
  parser.AllowPartialMessage(true);
  EXPECT_TRUE(parser.ParseFromString(text, &message)) << text;
  return message.SerializePartialAsString();
}

std::string rule(int id, const char* layer = "LAYER3") {
  return encode<tarn::Rule>("id: " + std::to_string(id) +
                            " direction: IN action: PASS ruleLayer: " + layer +
                            " fromAddress { ipAddress: '10.0.0." + std::to_string(id) + "' }");
}

// Concatenated encodings parse as one message, so a row can join this head, rules and containers
// as plain strings in the order it wants.
const std::string kHead =
    encode<tarn::RuleSet>("action: REPLACE id: 'rs' name: 'n' generationNumber: 3");
const std::string kContainer = lengthField(
    6, encode<tarn::Container>("type: IPSET action: REPLACE id: 'c' generationNumber: 1"));

// Unknown groups of field 99 nested `depth` deep.
std::string groups(int depth) {
  // The opening tags all come before the closing ones, which is what nests the groups: depth 2
  // gives open, open, close, close.
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += varint(99 << 3 | 3);
    close += varint(99 << 3 | 4);
  }
  return open + close;
}

TEST(RuleSource, AcceptsAndGivesWhatTheWholeParseDoes) {
  // The two nesting rows differ by one level. The rule is itself a level, so 99 groups inside it
  // reach 100 and are accepted, while 100 groups reach 101 and are refused.
  const struct {
    const char* name;
    std::string bytes;
    bool parses;
  } table[] = {
      {"rules between and after containers",
       kHead + lengthField(5, rule(1)) + kContainer + lengthField(5, rule(2, "LAYER2")) +
           lengthField(5, rule(3)) + kContainer,
       true},
      {"no rules", kHead + kContainer, true},
      {"no head", lengthField(5, rule(1)), false},
      {"a rule missing a required field",
       kHead + lengthField(5, rule(1)) + lengthField(5, encode<tarn::Rule>("id: 2")), false},
      {"a rule cut short", kHead + lengthField(5, rule(1)) + "\x2a\x40" + rule(2), false},
      {"a rule that does not parse",
       kHead + lengthField(5, rule(1)) + lengthField(5, "\x08" + std::string(11, '\xff')), false},
      {"a container missing a required field",
       kHead + lengthField(5, rule(1)) + lengthField(6, encode<tarn::Container>("id: 'c'")), false},
      {"the rule field as a number", kHead + "\x28\x01" + lengthField(5, rule(1)), true},
      {"a group beside the rules", kHead + lengthField(5, rule(1)) + groups(2), true},
      {"a rule tag written long", kHead + "\xaa\x00" + varint(rule(1).size()) + rule(1), false},
      {"a length written long",
       kHead + "\x2a" + static_cast<char>(rule(1).size() | 0x80) + '\0' + rule(1), true},
      {"groups in a rule to the nesting limit", kHead + lengthField(5, rule(1) + groups(99)), true},
      {"groups in a rule past the nesting limit", kHead + lengthField(5, rule(1) + groups(100)),
       false},
      {"an end-group tag in a rule", kHead + lengthField(5, rule(1) + varint(99 << 3 | 4)), false},
      {"a field number zero", kHead + std::string("\x00\x01", 2) + lengthField(5, rule(1)), false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    tarn::RuleSet whole;
    // The whole parse is held to the row's expectation first, so the source is not compared with a
    // reference that has itself drifted.
    const bool parses = ParseCompleteFromArray(&whole, row.bytes.data(), row.bytes.size());
    ASSERT_EQ(parses, row.parses);
    tarn::RuleSet head;
    PBRuleSource source;
    // A bad rule has to be refused here, before any rule is handed out, even when good rules stand
    // in front of it.
    ASSERT_EQ(source.open(&head, reinterpret_cast<const uint8_t*>(row.bytes.data()),
                          static_cast<uint32_t>(row.bytes.size())),
              parses);
    if (!parses) continue;
    ASSERT_EQ(source.size(), whole.rule_size());
    int layer2 = 0;
    for (const tarn::Rule& r : whole.rule()) {
      if (r.rulelayer() == tarn::LAYER2) ++layer2;
      // The rule is compared before next() is called again, so the test makes no demand on how
      // long the pointer stays valid.
      const tarn::Rule* next = source.next();
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->SerializeAsString(), r.SerializeAsString());
    }
    EXPECT_EQ(source.next(), nullptr);
    EXPECT_EQ(source.layer2Rules(), layer2);
    // With the rules cleared on both sides, what is left to compare is the ruleset's own fields,
    // its containers and its unknown fields.
    head.clear_rule();
    whole.clear_rule();
    EXPECT_EQ(head.SerializeAsString(), whole.SerializeAsString());
  }
}

}  // namespace
}  // namespace QrelFirewall
