// Rule conversion: the kernel record bytes of each kind of tarn rule, and
// each refusal with its status and text.
#include "config/PBRuleRecordConverter.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byteorder/ByteOrder.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using ModelTest::hex;
using ModelTest::Refusal;
using ModelTest::refusal;

// Writes a recognisable record per side and knows one tag and one host set.
class FakeSides : public IQrelFWRuleSetSides {
 public:
  // Ignores the spec and leaves a mark instead: for rule 7 the payload reads src7 or dst7. The
  // tests can thus tell from the bytes which side was converted and where its record was put.
  void convertAddressSpec(const tarn::AddressSpec&, FWAddress_t* out, int32_t ruleId, bool,
                          bool isSrc) override {
    out->setType(FW_ADDR_ADDRSET);
    std::snprintf(reinterpret_cast<char*>(out->payload()), FWAddress_t::kPayloadSize, "%s%d",
                  isSrc ? "src" : "dst", ruleId);
  }
  // One name of each kind is known, so an appliedOn name is sorted by which of these two accepts
  // it, and any other name is refused.
  bool hasTag(const std::string& name) const override { return name == "tag-a"; }
  bool hasHostSet(const std::string& name) const override { return name == "hosts-a"; }
};

tarn::Rule parse(const std::string& text) {
  tarn::Rule rule;
  // The row's own fields replace these.
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "id: 7 direction: IN action: PASS ruleLayer: LAYER3", &rule));
  // Merging keeps the base fields that the row does not mention, where a second parse would clear
  // them. Single fields are overwritten and repeated ones appended.
  EXPECT_TRUE(google::protobuf::TextFormat::MergeFromString(text, &rule)) << text;
  return rule;
}

// Converts with the default options, as a ruleset's rule. A refusal leaves as an exception, which
// the refusal test below relies on.
PBRule_t convert(const std::string& text) {
  PBRule_t c;
  FakeSides sides;
  ConvertRuleRecord(parse(text), sides, &c);
  return c;
}

// One row checks only the bytes it names, so several rows may look at different places in the
// record of the same rule.
struct Bytes {
  const char* rule;
  // Counted from the start of the raw record. The source and destination addresses are at 12 and
  // 52, their ports at 92 and 130, the action's target at 168 and the flag byte at 236.
  size_t offset;
  const char* expected;  // hex of the bytes at offset
};

// Byte 236 gathers several flags, so its values are sums: 0x40 for IN, 0x80 for OUT, 0x10 for
// layer 3, 0x04 for a protocol, 0x08 for its negation and 0x01 for a source side. The base rule
// gives 0x40 + 0x10 = 0x50, and a negated protocol makes that 0x5c. BOTH sets neither direction
// bit, which leaves 0x10.
TEST(RuleConvert, RecordBytesPerKindOfRule) {
  // Some values worked out: a negated destination port 80 has the header (1 << 3) + 4 + 2 = 0x0e,
  // then 00 50 in network order. MS_RPC_UDP with flags 31 gives (4 << 4) + 15 = 0x4f, as only four
  // flag bits fit below the code. DSCP 63 is stored as 63 << 5 = 0x07e0, low byte first, with the
  // stateless bit beneath it. The 31-character tag ends at 328 with its last digit, and the zero
  // after it fills the field.
  const Bytes table[] = {
      // id, position, direction IN and the layer-3 bit
      {"pos: 9", 0, "07 00 00 00 09 00 00 00"},
      {"", 236, "50"},
      {"direction: OUT", 236, "90"},
      {"direction: BOTH", 236, "10"},
      {"ruleLayer: LAYER2", 236, "40"},
      {"default: true", 239, "40"},
      {"default: false", 239, "00"},
      // protocol, negated, ethertype in network order
      {"protocol { protocolNumber: 6 }", 236, "54"},
      {"protocol { protocolNumber: 6 notProtocol: true }", 236, "5c"},
      {"protocol { protocolNumber: 6 notProtocol: false }", 236, "54"},
      {"protocol { protocolNumber: 6 }", 240, "06 00"},
      {"ruleLayer: LAYER2 protocol { protocolNumber: 2048 }", 240, "08 00"},
      // port kinds: single 1, range 2, set 3 with header 25/26, +4 negated
      {"protocol { protocolNumber: 6 srcPorts: '80' }", 92, "09 00 00 50"},
      {"protocol { protocolNumber: 17 srcPorts: '1000-2000' }", 92, "11 00 03 e8 07 d0"},
      {"protocol { protocolNumber: 6 dstPorts: '1000:2000' }", 130, "12 00 03 e8 07 d0"},
      {"protocol { protocolNumber: 6 dstPorts: '80' notDstPorts: true }", 130, "0e 00 00 50"},
      {"protocol { protocolNumber: 6 srcPorts: '80' srcPorts: '443' }", 92, "19 00"},
      {"protocol { protocolNumber: 6 srcPorts: '80' srcPorts: '443' notSrcPorts: true }", 92,
       "1d 00"},
      {"protocol { protocolNumber: 6 dstPorts: '80' dstPorts: '1000-2000' }", 130, "1a 00"},
      {"protocol { protocolNumber: 6 dstPorts: '80' dstPorts: '443' notDstPorts: true }", 130,
       "1e 00"},
      // ICMP type and code in the connection area
      {"protocol { protocolNumber: 1 icmpType: 8 icmpCode: 3 }", 246, "30 00 03 00 00 00 08 03"},
      {"protocol { protocolNumber: 58 icmpType: 128 }", 246, "30 00 01 00 00 00 80 00"},
      {"protocol { protocolNumber: 6 icmpType: 8 }", 246, "00 00 00 00 00 00 00 00"},
      // ALG: code in bits 4-11, flags only with a known code; names are case-sensitive
      {"protocol { protocolNumber: 6 protocolName: 'FTP' algFlags: 3 }", 232, "13 00 01 04"},
      {"protocol { protocolNumber: 6 protocolName: 'MS_RPC_UDP' algFlags: 31 }", 232,
       "4f 00 01 04"},
      {"protocol { protocolNumber: 6 protocolName: 'ftp' algFlags: 3 }", 232, "00 00 01 00"},
      {"protocol { protocolNumber: 6 protocolName: 'FTP' }", 232, "00 00 01 00"},
      // actions
      {"action: DROP", 234, "02"},
      {"action: PUNT", 234, "05"},
      {"action: DIVERT", 234, "06"},
      {"action: COPY", 234, "0a"},
      {"action: REJECT", 234, "03"},
      {"action: JUMPTO actionTarget: 'next'", 168, "6e 65 78 74 00"},
      {"action: JUMPTO actionTarget: 'next'", 234, "04"},
      // NAT targets: an address record, an address-set id, DNAT ports
      {"action: SNAT actionTarget: 'ip 10.0.0.1'", 168, "01 00 00 00 0a 00 00 01"},
      {"action: SNAT actionTarget: 'IP 10.0.0.0/8'", 168, "05 00 00 00 0a 00 00 00 08"},
      {"action: SNAT actionTarget: 'addrset pool'", 168, "0b 00 00 00 70 6f 6f 6c 00"},
      {"action: DNAT actionTarget: 'ip 10.0.0.1'", 208, "00 00 00 00 00"},
      {"action: DNAT actionTarget: 'ip 10.0.0.1 port 80'", 168, "01 00 00 00 0a 00 00 01"},
      {"action: DNAT actionTarget: 'ip 10.0.0.1 port 80'", 208, "00 50 00 00 01"},
      {"action: DNAT actionTarget: 'ip 10.0.0.1 PORT 1000-2000'", 208, "03 e8 07 d0 03"},
      {"action: DNAT actionTarget: 'ip 10.0.0.1 port 1000-2000'", 168, "01 00 00 00 0a 00 00 01"},
      {"action: DNAT actionTarget: 'ip 2001:db8::1 port 80:90'", 168, "02 00 00 00 20 01 0d b8"},
      {"action: DNAT actionTarget: 'ip 2001:db8::1 port 80:90'", 208, "00 50 00 5a 03"},
      {"action: DNAT actionTarget: 'addrset pool port 80'", 168, "0b 00 00 00 70 6f 6f 6c 00"},
      // flags, family, stateless, dscp, tag
      {"log: true noflow: true", 235, "09"},
      {"log: false", 235, "00"},
      {"afType: AFTYPE_INET6", 237, "02"},
      {"afType: AFTYPE_INET", 237, "01"},
      {"stateless: true", 242, "01 00"},
      {"stateless: false", 242, "00 00"},
      {"dscp_markings: 63", 242, "e0 07"},
      {"dscp_markings: 1 stateless: true", 242, "21 00"},
      {"tag: 'abcdefghijklmnopqrstuvwxyz01234'", 328, "34 00"},
      // address sides: presence bits, records, negation only when a list is given
      {"fromAddress { ipAddress: '10.0.0.1' }", 236, "51"},
      {"toAddress { addressIds: 'c' negate: true }", 52, "0b 00 01 00 64 73 74 37"},
      {"fromAddress { negate: true }", 12, "0b 00 00 00 73 72 63 37"},
      {"fromAddress { negate: true }", 236, "50"},
  };
  for (const Bytes& row : table) {
    SCOPED_TRACE(row.rule);
    PBRule_t c = convert(row.rule);
    // A text of k bytes has 3k - 1 characters, two digits each and single blanks between. "50"
    // gives (2 + 1) / 3 = 1, and the five-byte port texts give (14 + 1) / 3 = 5.
    size_t n = (std::strlen(row.expected) + 1) / 3;
    EXPECT_EQ(hex(c.rule.raw, row.offset, n), row.expected);
  }
}

// The rule service's readings, each where its option makes the record
// differ from the ruleset's (whose bytes the table above holds).
TEST(RuleConvert, RuleServiceOptionsChangeOnlyTheirFields) {
  RuleRecordOptions service;
  service.trace = 0;
  service.traceRuleId = true;
  // Leaves the record without a scope, which the loop checks on every row.
  service.scoped = false;
  // Makes the protocol be judged by the value read back from the record. Ethertype 256 is stored
  // as 01 00 in network order and reads back low byte first as 1, the ICMP number, so the ICMP
  // fields are taken on a layer 2 rule.
  service.storedProtocol = true;
  // Lets 90-90 join a port set; the row expects the ordinary set header 0x19 for it.
  service.lenientPorts = true;
  // A side that has only a negate flag is then not converted: its record stays zero and byte 236
  // keeps the plain 0x50.
  service.skipEmptySides = true;
  // Accepts DNAT_BALANCE, which the default options refuse with status 44, and leaves the target
  // of an SNAT rule out of the record.
  service.serviceActions = true;
  // In the balanced rows the base rule's direction IN is overridden: 0x92 is 0x80 for OUT, 0x10
  // for layer 3 and 0x02 for the destination side. The pool's dst7 record moves to the target area
  // at 168, and the action's own address takes the destination's place at 52.
  const Bytes table[] = {
      // no default mark
      {"default: true", 239, "00"},
      // a range of one port is taken into a set
      {"protocol { protocolNumber: 6 srcPorts: '80' srcPorts: '90-90' }", 92, "19 00"},
      // the ethertype reads back as 1: ICMP fields on layer 2
      {"ruleLayer: LAYER2 protocol { protocolNumber: 256 icmpType: 8 }", 246,
       "30 00 01 00 00 00 08 00"},
      // NAT targets are not carried
      {"action: SNAT actionTarget: 'ip 10.0.0.1'", 168, "00 00 00 00 00 00 00 00"},
      {"action: SNAT actionTarget: 'ip 10.0.0.1'", 234, "07"},
      // a balanced DNAT pools from the destination and matches its target, outbound
      {"action: DNAT_BALANCE actionTarget: '10.0.0.1' toAddress { addressIds: 'p' }", 168,
       "0b 00 00 00 64 73 74 37"},
      {"action: DNAT_BALANCE actionTarget: '10.0.0.1' toAddress { addressIds: 'p' }", 52,
       "01 00 00 00 0a 00 00 01"},
      {"action: DNAT_BALANCE actionTarget: '10.0.0.1' toAddress { addressIds: 'p' }", 234, "08"},
      {"action: DNAT_BALANCE actionTarget: '10.0.0.1' toAddress { addressIds: 'p' }", 236, "92"},
      {"action: DNAT_BALANCE actionTarget: '10.0.0.1' toAddress { addressIds: 'p' }", 212, "10"},
      {"action: DNAT_BALANCE actionTarget: '10.0.0.1' dlbAlgorithmType: RANDOM", 212, "08"},
      // an empty side is left out, its owner not asked
      {"fromAddress { negate: true }", 12, "00 00 00 00 00 00 00 00"},
      {"fromAddress { negate: true }", 236, "50"},
  };
  for (const Bytes& row : table) {
    SCOPED_TRACE(row.rule);
    PBRule_t c;
    FakeSides sides;
    PBStringSet_t pools;
    // The set lives for one turn of the loop, so the pointer has to be renewed before each
    // conversion; otherwise it would refer to a set already destroyed.
    service.poolSets = &pools;
    ConvertRuleRecord(parse(row.rule), sides, &c, service);
    size_t n = (std::strlen(row.expected) + 1) / 3;
    EXPECT_EQ(hex(c.rule.raw, row.offset, n), row.expected);
    EXPECT_EQ(c.scope, nullptr);
    // Only the balanced rows with a destination list name a pool. The kept name is dst7, the one
    // FakeSides wrote into the record, and not the p given in the rule.
    if (std::strstr(row.rule, "addressIds")) {
      EXPECT_EQ(pools, PBStringSet_t{"dst7"}) << "the pool's address set is kept";
    }
  }
}

TEST(RuleConvert, AppliedOnNamesAndVnics) {
  // Both names arrive in one appliedOn list and must be parted into tags and host sets. The vnic
  // text splits at the dot into a UUID, whose last byte is ff, and the index 2.
  PBRule_t c = convert(
      "appliedOn: 'tag-a' appliedOn: 'hosts-a' "
      "vnic: '00112233-4455-6677-8899-aabbccddeeff.002'");
  // Ends the test on a null scope, as the lines below dereference it.
  ASSERT_NE(c.scope, nullptr);
  EXPECT_EQ(c.scope->tags, PBStringSet_t{"tag-a"});
  EXPECT_EQ(c.scope->hosts, PBStringSet_t{"hosts-a"});
  ASSERT_EQ(c.scope->vnics.size(), 1u);
  EXPECT_EQ(c.scope->vnics.begin()->index, 2);
  EXPECT_EQ(c.scope->vnics.begin()->uuid[15], 0xff);
}

TEST(RuleConvert, RefusalsCarryTheirStatusAndText) {
  // Each row pairs the status with the exact text, since several refusals share a code: 36 alone
  // covers ports on layer 2, ports on other protocols and unreadable ports. Limits are met just
  // past their edge, with DSCP 64 after the allowed 63, a tag of 32 characters after 31, and a
  // sixteenth port. DSCP -1 shows as 0xffffffff because the message prints it unsigned.
  const struct {
    const char* rule;
    Refusal expected;
  } table[] = {
      {"ruleLayer: LAYER2 protocol { protocolNumber: 6 srcPorts: '80' }",
       {36, "layer2 rule has src TCP/UDP ports"}},
      {"ruleLayer: LAYER2 protocol { protocolNumber: 6 dstPorts: '80' }",
       {36, "layer2 rule has dst TCP/UDP ports"}},
      {"protocol { protocolNumber: 1 srcPorts: '80' }",
       {36, "src port defined for non-TCP/non-UDP protocol"}},
      {"protocol { protocolNumber: 1 dstPorts: '80' }",
       {36, "dst port defined for non-TCP/non-UDP protocol"}},
      {"protocol { protocolNumber: 6 srcPorts: 'abc' }", {36, "invalid TCP/UDP port: abc"}},
      {"protocol { protocolNumber: 6 srcPorts: '80,443' }", {36, "invalid TCP/UDP port: 80,443"}},
      {"protocol { protocolNumber: 6 dstPorts: '80' dstPorts: '90-80' }",
       {36, "invalid TCP/UDP port: 90-80"}},
      {"protocol { protocolNumber: 6 dstPorts: '1' dstPorts: '2' dstPorts: '3' dstPorts: '4' "
       "dstPorts: '5' dstPorts: '6' dstPorts: '7' dstPorts: '8' dstPorts: '9' dstPorts: '10' "
       "dstPorts: '11' dstPorts: '12' dstPorts: '13' dstPorts: '14' dstPorts: '15' "
       "dstPorts: '16' }",
       {37, "too many TCP/UDP port: 16"}},
      {"protocol { protocolNumber: 17 tcpFlags: 2 }",
       {38, "TCP flag defined for non-TCP protocol"}},
      {"protocol { protocolNumber: 17 tcpOptions { kind: 2 length: 4 } }",
       {39, "TCP options defined for non-TCP protocol"}},
      {"ruleLayer: LAYER2 protocol { protocolNumber: 2048 protocolName: 'FTP' algFlags: 1 }",
       {43, "layer2 rule has ALG definition"}},
      {"action: JUMPTO", {42, "target is not defined for jump rule"}},
      {"action: SNAT", {49, "target is not defined for NAT rule"}},
      {"action: DNAT", {49, "target is not defined for NAT rule"}},
      {"action: DNAT_BALANCE actionTarget: 'ip 10.0.0.1'", {44, "unsupported rule action 9"}},
      {"action: SNAT actionTarget: 'host 10.0.0.1'", {44, "invalid nat rule target host 10.0.0.1"}},
      {"action: SNAT actionTarget: 'ip 10.0.0.300'", {33, "10.0.0.300"}},
      {"action: DNAT actionTarget: 'ip 10.0.0.1 port 70000'", {36, "invalid TCP/UDP port: 70000"}},
      {"action: DNAT actionTarget: 'ip 10.0.0.1 port 90-80'",
       {36, "invalid TCP/UDP port range: 90-80"}},
      {"dscp_markings: 64", {58, "bad dscp markings 0x40"}},
      {"dscp_markings: -1", {58, "bad dscp markings 0xffffffff"}},
      {"tag: 'abcdefghijklmnopqrstuvwxyz012345'", {3, "rule tag is too long: 32"}},
      {"vnic: 'not-a-vnic'", {45, "bad vnic string for rule appliedon: not-a-vnic"}},
      {"appliedOn: 'nowhere'", {47, "bad appliedon tag"}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.rule);
    // Status and text are compared together, so the right code with another message still fails.
    EXPECT_EQ(refusal([&] { convert(row.rule); }), row.expected);
  }
}

TEST(RuleConvert, DebugLinesFollowTheProtobufLevel) {
  ModelTest::LogCapture log;
  // The level is a global shared with the other tests in the process, so it is kept here and put
  // back at the end.
  int saved = g_qrelfw_verbose[FW_LOG_PROTOBUF].level;
  g_qrelfw_verbose[FW_LOG_PROTOBUF].level = 0;
  convert("protocol { protocolNumber: 6 }");
  EXPECT_TRUE(log.lines().empty());
  // Level 1 gives exactly one line for the rule, and the details wait for level 2.
  g_qrelfw_verbose[FW_LOG_PROTOBUF].level = 1;
  convert("protocol { protocolNumber: 6 }");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[DEBUG(protobuf)] processing rule 7\n"});
  // Emptied so that the index below counts from the first line of the next conversion.
  log.lines().clear();
  g_qrelfw_verbose[FW_LOG_PROTOBUF].level = 2;
  convert("protocol { protocolNumber: 6 notProtocol: true }");
  // Only the fourth line is checked, the one where the negated protocol is reported under its own
  // wording.
  EXPECT_EQ(log.lines()[3], "[DEBUG(protobuf)]   notprotocol 6\n");
  g_qrelfw_verbose[FW_LOG_PROTOBUF].level = saved;
}

}  // namespace
}  // namespace QrelFirewall
