// The rule service: what a ruleset becomes (rule records, shared composites,
// balanced DNAT), what apply, update and clean-up send, and the container
// commands it reuses across ports.
#include "services/QrelFWRuleService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../kernel/CannedPeer.h"
#include "../kernel/KernelTest.h"
#include "../support/LogCapture.h"
#include "ContainerServiceTestUtil.h"
#include "StringConcatWarning.h"
#include "kernel/QrelFWKernelLists.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/AddressText.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWRuleService.h"
#include "qrelfwlib/config/ConfigFixtures_testutil.h"
#include "services/QrelFWRuleServiceCalls.h"
#include "wire/RequestCatalogue.h"

namespace QrelFirewall {
namespace {

using namespace testing;
namespace LE = ByteOrder::LE;

// The request opcodes the tests pick out of what the peer recorded, to count requests or to find
// the body of a certain kind.
constexpr uint16_t kGetRuleSetCount = 1, kCreateRuleSet = 3, kCreateAddrSet = 12,
                   kGetAddrSetCount = 18, kClearRoot = 29;

// The containers kRuleSet names. Tests that only make a service do without them: a missing
// container matters when the service is applied, not when it is made.
constexpr const char* kContainers = R"(action: REPLACE id: "profile-sets"
  container { type: IPSET action: REPLACE id: "web" generationNumber: 1 address: "10.0.0.1" }
  container { type: IPSET action: REPLACE id: "db" generationNumber: 1 address: "10.0.1.0/24" }
  container { type: IPSET action: REPLACE id: "pool" generationNumber: 1
              address: "10.0.2.1" address: "10.0.2.2" }
  container { type: MACSET action: REPLACE id: "macs" generationNumber: 1
              address: "00:11:22:33:44:55" })";

// Rule 1 and 2 name the same two containers: the second shares the first's
// composite.  Rule 4 balances connections to 10.1.1.1 over "pool".
constexpr const char* kRuleSet = R"(action: REPLACE id: "sp-rules" name: "n" generationNumber: 3
  rule { id: 1 direction: IN ruleLayer: LAYER3 action: PASS
         fromAddress { addressIds: "web" addressIds: "db" } }
  rule { id: 2 direction: OUT ruleLayer: LAYER3 action: DROP
         fromAddress { addressIds: "db" addressIds: "web" } }
  rule { id: 3 direction: BOTH ruleLayer: LAYER2 action: PASS
         toAddress { addressIds: "macs" } }
  rule { id: 4 direction: IN ruleLayer: LAYER3 action: DNAT_BALANCE actionTarget: "10.1.1.1"
         toAddress { addressIds: "pool" } dlbAlgorithmType: LEAST_CONNECTIONS
         persistenceTimeout: 300
         protocol { protocolNumber: 6 dstPorts: "80" dstPorts: "8080-8080" } })";

// Returns nothing because a fatal gtest assertion needs a void function. Such a failure ends this
// helper but not the test that called it. The name set belongs to the caller of the entry point,
// so it is copied out and then freed.
void applyContainers(const std::string& text, std::set<std::string>* changed = nullptr) {
  const tarn::ContainerSet set = messageOf<tarn::ContainerSet>(text);
  ContainerNameSet_t* names = nullptr;
  ASSERT_EQ(ContainerService_ApplyContainerSet(&set, &names), FW_STATUS_OK);
  if (changed) *changed = *names;
  ContainerService_FreeNameSet(names);
}

// The service returned is the caller's to free with RuleService_Free. The check is not fatal
// because this function returns a value, so callers test for null before using the result. The
// message ends with this function, and the service goes on being used without it.
CQrelFWRuleService* newService(const std::string& text) {
  const tarn::RuleSet message = messageOf<tarn::RuleSet>(text);
  CQrelFWRuleService* service = nullptr;
  EXPECT_EQ(RuleService_New(&message, &service), FW_STATUS_OK);
  return service;
}

// Names of the sets created, in sending order and with repeats kept. A test notes the number of
// requests sent so far and passes it as from to look at the requests of a later step alone.
std::vector<std::string> createdNames(const CannedPeer& peer, size_t from = 0) {
  std::vector<std::string> names;
  for (size_t i = from; i < peer.opcodes.size(); ++i)
    if (peer.opcodes[i] == kCreateAddrSet) names.push_back(createdSet(peer.bodies[i]).name);
  return names;
}

// Each match adds the comparison's true as 1.
size_t countOf(const CannedPeer& peer, uint16_t opcode) {
  size_t n = 0;
  for (uint16_t o : peer.opcodes) n += o == opcode;
  return n;
}

typedef ContainerServiceTest RuleService;

// Rule 1 lists web and db, rule 2 lists db and web, so the order of the names does not matter.
// Composites are named by the side and the rule id: rule 2's "src2" exists as an entry but points
// to the kernel set "src1" of the rule before.
TEST_F(RuleService, EqualCompositesShareTheFirst) {
  CQrelFWRuleService* service = newService(kRuleSet);
  ASSERT_NE(service, nullptr);
  // Holds only the composites that have a kernel set of their own, so "src2" is absent here
  // although composites() has an entry for it.
  EXPECT_EQ(service->compositeIds(), (PBStringSet_t{"src1"}));
  EXPECT_EQ(service->composites().at("src2")->compId, "src1");
  // The way back from the shared set to those that use it; it has to agree with the compId checked
  // above.
  EXPECT_EQ(service->composites().at("src1")->referrers, (PBStringSet_t{"src2"}));
  // Names used alone on a rule's side. "web" and "db" are in use as well, but through the
  // composite, so they need no kernel set of their own and do not appear.
  EXPECT_EQ(service->usedIPContainers(), (PBStringSet_t{"pool"}));
  EXPECT_EQ(service->usedMACContainers(), (PBStringSet_t{"macs"}));
  // Both rules name the kernel set of the first.
  for (int i : {0, 1}) EXPECT_EQ(LE::getText(service->rules()[i]->rule.raw, 12 + 4, 36), "src1");
  RuleService_Free(service);
}

// Equality looks at the type, the negate flag and as many payload bytes as the type uses. Each
// table row changes one of these, with the last payload byte standing for the part that IPv4 and
// masked MAC records leave unused.
TEST_F(RuleService, EqualAddressSetsComparesWhatEachTypeUses) {
  auto record = [](uint16_t type, uint8_t fill, uint8_t tail, bool negated = false) {
    FWAddress_t a{};
    a.setType(type);
    a.setNegated(negated);
    // Fills the whole payload first; the tail byte is set afterwards, or this fill would overwrite
    // it.
    std::memset(a.payload(), fill, FWAddress_t::kPayloadSize);
    a.payload()[FWAddress_t::kPayloadSize - 1] = tail;  // beyond what most types use
    return a;
  };
  struct Case {
    const char* what;
    PBAddrSet_t a, b;
    bool equal;
  } cases[] = {
      {"two empty sets", {}, {}, true},
      {"sizes differ", {record(1, 1, 0)}, {}, false},
      {"IPv4 ignores unused bytes", {record(1, 1, 0)}, {record(1, 1, 9)}, true},
      {"IPv4 payload differs", {record(1, 1, 0)}, {record(1, 2, 0)}, false},
      {"types differ", {record(1, 1, 0)}, {record(2, 1, 0)}, false},
      {"any other type compares 36 bytes", {record(10, 1, 0)}, {record(10, 1, 9)}, false},
      {"MAC with mask", {record(9, 3, 0)}, {record(9, 3, 7)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CQrelFWRuleService::equalAddressSets(c.a, c.b), c.equal);
  }
  // The negate flag: sets ordered without it still compare it.
  PBAddrSet_t plain{record(1, 1, 0)}, negated{record(1, 1, 0, true)};
  // The two records differ in the flag alone, so a comparison of type and payload would call them
  // equal and let a negated side share a plain one's set.
  EXPECT_FALSE(CQrelFWRuleService::equalAddressSets(plain, negated));
  // Inline addresses beside the same names make another composite.
  CQrelFWRuleService* service = newService(R"(action: REPLACE id: "r" name: "n" generationNumber: 1
    rule { id: 1 direction: IN ruleLayer: LAYER3 action: PASS
           fromAddress { addressIds: "web" ipAddress: "1.1.1.1" } }
    rule { id: 2 direction: IN ruleLayer: LAYER3 action: PASS
           fromAddress { addressIds: "web" ipAddress: "1.1.1.2" } }
    rule { id: 3 direction: IN ruleLayer: LAYER3 action: PASS
           fromAddress { addressIds: "web" ipAddress: "1.1.1.1" } })");
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->compositeIds(), (PBStringSet_t{"src1", "src2"}));
  EXPECT_EQ(service->composites().at("src3")->compId, "src1");
  RuleService_Free(service);
}

// Reads the raw bytes of the record made from rule 4. A balanced DNAT swaps roles: the rule's
// toAddress is the pool that connections are sent to, and the actionTarget is the destination to
// match. The offsets are those of the kernel's record layout, so a shift of a field shows up here.
TEST_F(RuleService, BalancedDnatRecord) {
  CQrelFWRuleService* service = newService(kRuleSet);
  ASSERT_NE(service, nullptr);
  // Rule 4 sits at index 3: the records follow the order of the rules in the message.
  const uint8_t* rule = service->rules()[3]->rule.raw;
  EXPECT_EQ(LE::get16(rule, 52), FW_ADDR_IPV4) << "the target is the destination";
  EXPECT_EQ(ByteOrder::BE::get32(rule, 56), 0x0A010101u);
  EXPECT_EQ(LE::get16(rule, 168), FW_ADDR_ADDRSET) << "the pool is the NAT target";
  EXPECT_EQ(LE::getText(rule, 172, 36), "pool");
  EXPECT_EQ(rule[234], 8);
  // The rule text says IN, yet the record holds 2 in the top two bits of this byte.
  EXPECT_EQ(rule[236] >> 6, 2) << "direction out";
  // The algorithm is a field of four bits beginning at bit 2. Its neighbours in the byte are
  // shifted out and masked off, so they cannot disturb the comparison.
  EXPECT_EQ((rule[212] >> 2) & 0xF, 5) << "tcp-conn-balance";
  // The persistenceTimeout of the rule, little-endian unlike the addresses: 300 is 0x012C, stored
  // as 2C 01.
  EXPECT_EQ(LE::get16(rule, 214), 300);
  // "80" and "8080-8080" are two entries, though the second is a range of a single port.
  EXPECT_EQ(rule[130], 26) << "two destination ports make a port set";
  EXPECT_EQ(rule[239] & 0x40, 0) << "no default bit";
  RuleService_Free(service);

  // Pairs of a rule field and the algorithm number expected for it, as text. With no algorithm
  // named the record gets 4, with RANDOM it gets 2.
  const char* kPools[][2] = {{"", "4"}, {"dlbAlgorithmType: RANDOM", "2"}};
  for (const auto& [field, pool] : kPools) {
    SCOPED_TRACE(field);
    CQrelFWRuleService* other = newService(std::string(R"(action: REPLACE id: "r" name: "n"
      generationNumber: 1 rule { id: 9 direction: IN ruleLayer: LAYER3 action: DNAT_BALANCE
      actionTarget: "10.1.1.1" toAddress { addressIds: "pool" } )") +
                                           field + " }");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ((other->rules()[0]->rule.raw[212] >> 2) & 0xF, std::stoi(pool));
    // These rules name no persistenceTimeout, and the record then holds 0.
    EXPECT_EQ(LE::get16(other->rules()[0]->rule.raw, 214), 0);
    RuleService_Free(other);
  }
}

// One service is saved, then made again from the file and from the file's bytes. Both ways back
// must give the same ruleset and the same shared composites, which are worked out anew rather than
// read from the file.
TEST_F(RuleService, SavedAndReadBackFromFileAndBuffer) {
  CQrelFWRuleService* service = newService(kRuleSet);
  ASSERT_NE(service, nullptr);
  const std::string dir = makeScratchDirectory("rulesvc");
  const std::string path = dir + "/rules.dat";
  ASSERT_EQ(service->save(path.c_str()), 0);
  CQrelFWRuleService* fromFile = nullptr;
  ASSERT_EQ(RuleService_NewFromFile(path.c_str(), &fromFile), 0);
  const std::string bytes = slurpFile(path);
  CQrelFWRuleService* fromBuffer = nullptr;
  ASSERT_EQ(
      RuleService_NewFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), &fromBuffer), 0);
  // The entry point fills a message owned by the caller, so the copy stays valid after the service
  // is freed.
  tarn::RuleSet copy;
  ASSERT_EQ(RuleService_GetRuleSet(fromBuffer, &copy), 0);
  // Comparing serialized bytes covers each field of the message at once, without naming them one
  // by one.
  EXPECT_EQ(copy.SerializeAsString(), service->ruleSet().SerializeAsString());
  EXPECT_EQ(fromFile->compositeIds(), service->compositeIds());
  RuleService_Free(fromFile);
  RuleService_Free(fromBuffer);
  RuleService_Free(service);
  std::filesystem::remove_all(dir);
}

// Each of these texts parses as a message and is then refused for what it says, and in each case
// the output pointer must come back null. The calls after the loop fail earlier, before there is a
// message to look at.
TEST_F(RuleService, RefusedRuleSets) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"action UPDATE", R"(action: UPDATE id: "r" name: "n" generationNumber: 1)"},
      {"id of 63 characters, whose layer-2 name would be the layer-3 one",
       "action: REPLACE id: \"" + std::string(63, 'i') + "\" name: \"n\" generationNumber: 1"},
      {"id of 64 characters",
       "action: REPLACE id: \"" + std::string(64, 'i') + "\" name: \"n\" generationNumber: 1"},
      {"unparsable inline MAC in a composite",
       R"(action: REPLACE id: "r" name: "n" generationNumber: 1 rule { id: 1 direction: IN
          ruleLayer: LAYER2 action: PASS fromAddress { addressIds: "macs" macAddress: "zz" } })"},
      {"unparsable single inline MAC",
       R"(action: REPLACE id: "r" name: "n" generationNumber: 1 rule { id: 1 direction: IN
          ruleLayer: LAYER2 action: PASS fromAddress { macAddress: "zz" } })"},
      {"balanced DNAT without target",
       R"(action: REPLACE id: "r" name: "n" generationNumber: 1 rule { id: 1 direction: IN
          ruleLayer: LAYER3 action: DNAT_BALANCE toAddress { addressIds: "pool" } })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tarn::RuleSet message = messageOf<tarn::RuleSet>(c.text);
    // A non-null value that is never followed; it shows that the refused call itself writes null.
    CQrelFWRuleService* service = reinterpret_cast<CQrelFWRuleService*>(1);
    EXPECT_EQ(RuleService_New(&message, &service), FW_STATUS_PARSING_ERROR);
    EXPECT_EQ(service, nullptr);
  }
  CQrelFWRuleService* service = nullptr;
  // The three failures have three statuses: an empty buffer is a bad argument, a byte that
  // announces a following one which never comes is a parse error, and a file that cannot be opened
  // answers 12.
  EXPECT_EQ(RuleService_NewFromBuffer("x", 0, &service), 3);
  EXPECT_EQ(RuleService_NewFromBuffer("\xff", 1, &service), 16);
  EXPECT_EQ(RuleService_NewFromFile("/nonexistent/rules", &service), 12);
}

// The requests go out in a fixed order: IP containers used alone, MAC containers used alone,
// composites, then the rulesets, as a set should exist before a rule that names it. The second
// port gets the same container commands again, while the kernel's rulesets are read for each port.
TEST_F(RuleService, ApplySendsSetsRulesetsAndRootAndReusesTheList) {
  // The containers must be there before the apply, which refuses rules naming a container that is
  // not held.
  applyContainers(kContainers);
  CannedPeer peer;
  const pyx_port_t a = vnicPort("port-a", 1), b = vnicPort("port-b", 2);
  CQrelFWRuleService* service = newService(kRuleSet);
  ASSERT_EQ(RuleService_Apply(peer.lib(), const_cast<pyx_port_t*>(&a), service), 0);
  // Rules 1 and 2 share "src1", so "src2" is never created. "web" and "db" are not sent either, as
  // their addresses travel inside the composite.
  EXPECT_EQ(createdNames(peer), (std::vector<std::string>{"pool", "macs", "src1"}));
  EXPECT_EQ(countOf(peer, kCreateRuleSet), 3u) << "layer 2, layer 3 and the root";
  EXPECT_EQ(countOf(peer, kGetRuleSetCount), 1u);
  // Marks where the requests of the second port begin, so that they can be compared apart from
  // those of the first.
  const size_t firstApply = peer.bodies.size();

  ASSERT_EQ(RuleService_Apply(peer.lib(), const_cast<pyx_port_t*>(&b), service), 0);
  // The create commands are reused; the stale rulesets are each port's own.
  EXPECT_EQ(countOf(peer, kCreateRuleSet), 6u);
  EXPECT_EQ(countOf(peer, kGetRuleSetCount), 2u) << "each port's rulesets are read";
  // The cached container command goes to the second port with the same body.
  std::vector<std::vector<uint8_t>> poolBodies;
  for (size_t i = 0; i < peer.bodies.size(); ++i) {
    // Requests are picked by the decoded name as well as the opcode, since "macs" and "src1" are
    // created with the same opcode.
    if (peer.opcodes[i] == kCreateAddrSet && createdSet(peer.bodies[i]).name == "pool")
      poolBodies.push_back(peer.bodies[i]);
  }
  ASSERT_EQ(poolBodies.size(), 2u);
  EXPECT_EQ(poolBodies[0], poolBodies[1]);
  EXPECT_EQ(createdNames(peer, firstApply), (std::vector<std::string>{"pool", "macs", "src1"}));

  // A replace between two sends reaches the next port with the new addresses.
  std::set<std::string> changed;
  applyContainers(R"(action: REPLACE id: "u" container { type: IPSET action: REPLACE id: "pool"
                     generationNumber: 2 address: "10.0.3.3" }
                     container { type: IPSET action: REPLACE id: "web" generationNumber: 2
                     address: "10.0.0.9" })",
                  &changed);
  // Marks the end of the two applies, so that what follows is the update's alone.
  const size_t before = peer.bodies.size();
  ASSERT_EQ(
      RuleService_UpdateContainers(peer.lib(), const_cast<pyx_port_t*>(&b), service, &changed), 0);
  // "pool" is sent because it changed. "src1" is sent because its member "web" did, though no rule
  // uses "web" alone and it is not sent itself. "macs" did not change and stays out.
  EXPECT_EQ(createdNames(peer, before), (std::vector<std::string>{"pool", "src1"}));
  // The update's first request is already the new "pool": nothing is read or cleared ahead of it.
  const CreatedSet pool = createdSet(peer.bodies[before]);
  ASSERT_EQ(pool.records.size(), 1u);
  EXPECT_EQ(ByteOrder::BE::get32(pool.records[0].data(), 4), 0x0A000303u);
  RuleService_Free(service);
}

// "<id>_L2" is cut to the kernel's 63 characters; an id whose cut would leave
// the layer-3 name itself cannot be applied, so no service is made for it.
TEST_F(RuleService, AnIdWhoseLayer2NameWouldBeTheLayer3NameIsRefused) {
  CannedPeer peer;
  pyx_port_t a = vnicPort("port-a", 1);
  // The cut at 63 characters traced: 60 + 3 fits whole; 61 leaves room for "_L"; 62 for "_"; 63
  // for nothing, so both layers would carry one name. The last row has no suffix because no
  // service is made for it.
  const struct {
    size_t length;
    FWStatus_t expected;
    const char* suffix;
  } cases[] = {{60, 0, "_L2"}, {61, 0, "_L"}, {62, 0, "_"}, {63, 16, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string id(c.length, 'r');
    const tarn::RuleSet message = messageOf<tarn::RuleSet>("action: REPLACE id: \"" + id +
                                                           "\" name: \"n\" generationNumber: 1");
    CQrelFWRuleService* service = nullptr;
    LogCapture log;
    ASSERT_EQ(RuleService_New(&message, &service), c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(service, nullptr);
      // The id is logged in full, so the ruleset can be found by its name.
      EXPECT_TRUE(log.contains("[WARN] ruleset id is too long: " + id + "\n"));
      // There is no service to apply or free in this case, and the null suffix must not be added
      // to a string below.
      continue;
    }
    // One peer serves all lengths, so the requests of earlier rounds have to be skipped.
    const size_t sent = peer.opcodes.size();
    EXPECT_EQ(RuleService_Apply(peer.lib(), &a, service), 0);
    std::vector<std::string> rulesets;
    for (size_t i = sent; i < peer.opcodes.size(); ++i) {
      // The ruleset's name is a text field of 64 bytes at offset 64 of the create request.
      if (peer.opcodes[i] == kCreateRuleSet)
        rulesets.push_back(LE::getText(peer.bodies[i].data(), 64, 64));
    }
    RuleService_Free(service);
    // The layer-2 ruleset goes first, then layer 3, and last the root, whose name is empty.
    EXPECT_EQ(rulesets, (std::vector<std::string>{id + c.suffix, id, ""}));
  }
}

// Bytes of a ruleset missing required fields are refused with a log line
// naming the fields, written once: the runtime's own line on standard error
// is not written as well.
TEST_F(RuleService, ARequiredFieldMissingFromTheBytesIsNamed) {
  // The same partial bytes are read once from a buffer and once from a file, since either way in
  // must name the missing field, the second case with its path inside the message,
  // rule[0].ruleLayer.
  const std::string dir = makeScratchDirectory("rulesvc-partial");
  const struct {
    const char* text;
    const char* missing;
  } cases[] = {
      {R"(action: REPLACE id: "r" generationNumber: 1)", "missing required fields: name\n"},
      {R"(action: REPLACE id: "r" name: "n" generationNumber: 1
          rule { id: 1 direction: IN action: PASS })",
       "missing required fields: rule[0].ruleLayer\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    tarn::RuleSet partial;
    google::protobuf::TextFormat::Parser parser;
    // Without this the text parser itself would refuse a message that lacks a required field, and
    // there would be no bytes to test with.
    parser.AllowPartialMessage(true);
    ASSERT_TRUE(parser.ParseFromString(c.text, &partial));
    // The partial form of the call leaves out the check for required fields that the plain one
    // makes.
    const std::string bytes = partial.SerializePartialAsString();
    const std::string path = dir + "/partial.dat";
    // The temporary stream closes at the end of the statement, so the file is whole before it is
    // read.
    std::ofstream(path, std::ios::binary) << bytes;
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "file" : "buffer");
      CQrelFWRuleService* service = nullptr;
      LogCapture log;
      ::testing::internal::CaptureStderr();
      const FWStatus_t status =
          fromFile ? RuleService_NewFromFile(path.c_str(), &service)
                   : RuleService_NewFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                               &service);
      // Reading the text also ends the capture. It has to happen in each round, because gtest
      // allows just one capture of standard error at a time and the next round starts another.
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(status, FW_STATUS_PARSING_ERROR);
      EXPECT_EQ(service, nullptr);
      std::vector<std::string> named;
      for (const std::string& line : log.lines())
        if (line.find("missing required fields") != std::string::npos) named.push_back(line);
      // Fatal, as the next check reads the first element. On failure it prints the lines that were
      // logged.
      ASSERT_EQ(named.size(), 1u) << ::testing::PrintToString(log.lines());
      EXPECT_EQ(named[0],
                std::string("[WARN] Can't parse message of type \"tarn.RuleSet\" because it is ") +
                    c.missing);
    }
  }
  std::filesystem::remove_all(dir);
}

// The peer refuses the create request for "macs", the second of the three sets. Its status 29 must
// come out of the apply unchanged, and no ruleset may be sent that would name a set the kernel
// does not have.
TEST_F(RuleService, FailedDeployStopsTheApply) {
  applyContainers(kContainers);
  CannedPeer peer([](uint16_t opcode, uint8_t* body, uint32_t) -> uint32_t {
    // The name stands at the start of the create request, in a field of 36 bytes. The opcode is
    // tested first, so bodies of other requests are not read as if they had one.
    return opcode == kCreateAddrSet && LE::getText(body, 0, 36) == "macs" ? 29 : 0;
  });
  const pyx_port_t a = vnicPort("port-a", 1);
  CQrelFWRuleService* service = newService(kRuleSet);
  EXPECT_EQ(RuleService_Apply(peer.lib(), const_cast<pyx_port_t*>(&a), service), 29);
  EXPECT_EQ(countOf(peer, kCreateRuleSet), 0u);
  RuleService_Free(service);
}

// The clean-up reads the kernel's rulesets before it changes anything. If that read fails, its
// status is the result and neither the root nor the address sets are touched, since it is unknown
// what is in use.
TEST_F(RuleService, CleanupNeedsTheKernelRulesetList) {
  CannedPeer failing([](uint16_t opcode, uint8_t*, uint32_t) -> uint32_t {
    return opcode == kGetRuleSetCount ? 19 : 0;
  });
  pyx_port_t a = vnicPort("port-a", 1);
  EXPECT_EQ(RuleService_CleanupKernelRuleSets(failing.lib(), &a), 19);
  EXPECT_EQ(countOf(failing, kClearRoot), 0u);
  EXPECT_EQ(countOf(failing, kGetAddrSetCount), 0u);

  // No kernel rulesets: nothing sent, the address sets are still read.
  CannedPeer empty;
  EXPECT_EQ(RuleService_CleanupKernelRuleSets(empty.lib(), &a), 0);
  EXPECT_EQ(countOf(empty, kClearRoot), 0u);
  EXPECT_EQ(countOf(empty, kGetAddrSetCount), 1u);
  // A null library handle is refused as a bad argument, like the null arguments of the container
  // service.
  EXPECT_EQ(RuleService_CleanupKernelRuleSets(nullptr, &a), 3);
}

// Containers no service uses are dropped and the saved file follows; when
// that save fails they are dropped all the same, and the call says so.
TEST_F(RuleService, UnusedContainersDropped) {
  const std::string dir = makeScratchDirectory("rulesvc-unused");
  const struct {
    const char* what;
    std::string path;
    FWStatus_t dropped;
  } cases[] = {
      {"saved", dir + "/containers.dat", FW_STATUS_OK},
      {"not saved", dir + "/missing/containers.dat", FW_STATUS_UNKNOWN_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CQrelFWContainerService::getInstance()->resetForTest();
    // Applied before the path is set, so this apply writes no file. The later check that no file
    // exists would fail if the two steps changed places.
    applyContainers(kContainers);
    ASSERT_EQ(ContainerService_SetConfigPath(c.path.c_str()), 0);
    CQrelFWRuleService* service = newService(kRuleSet);
    const std::vector<CQrelFWRuleService*> services{service};
    // "pool" and "macs" are used alone, "web" and "db" only inside a composite; both kinds of use
    // must keep a container.
    ASSERT_EQ(RuleService_CleanupUnusedContainers(&services), 0);
    const std::string printed = printedService();
    for (const char* kept :
         {"IP Container web", "IP Container db", "IP Container pool", "MAC Container macs"})
      EXPECT_NE(printed.find(kept), std::string::npos) << kept;
    EXPECT_FALSE(std::filesystem::exists(c.path)) << "nothing dropped, nothing saved";
    // With no service in the list nothing counts as used, so the four containers are dropped and
    // the save follows.
    const std::vector<CQrelFWRuleService*> none;
    EXPECT_EQ(RuleService_CleanupUnusedContainers(&none), c.dropped);
    EXPECT_EQ(printedService().find("Container web"), std::string::npos);
    // The file appears just where the save could succeed. In the other case its directory does not
    // exist, and the containers are gone all the same.
    EXPECT_EQ(std::filesystem::exists(c.path), c.dropped == FW_STATUS_OK);
    RuleService_Free(service);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace QrelFirewall

namespace QrelFirewall {
namespace {

// Joined without a separator, {a, bc} and {ab, c} read alike: only equal
// member lists (and equal inline addresses) share a composite.
TEST(RuleServiceComposites, ShareOnlyEqualMemberLists) {
  // The first rule's members are a and bc, which run together as "abc". The names of rows one,
  // three and four run together alike but are other lists, so rule 2 keeps its own "src2". Row two
  // is the same list in another order and shares "src1".
  const struct {
    const char* other;
    const char* compId;
  } cases[] = {
      {R"(addressIds: "ab" addressIds: "c")", "src2"},
      {R"(addressIds: "bc" addressIds: "a")", "src1"},
      {R"(addressIds: "a" addressIds: "bc" ipAddress: "10.0.0.1")", "src2"},
      {R"(addressIds: "abc" ipAddress: "10.0.0.1")", "src2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    // Rule 1 stays the same in each round and comes first, so its "src1" is the set to be shared.
    // The two rules differ in their action, which plays no part in the sharing.
    const std::string text = std::string(R"(action: REPLACE id: "r" name: "n" generationNumber: 1
      rule { id: 1 direction: IN ruleLayer: LAYER3 action: DROP
             fromAddress { addressIds: "a" addressIds: "bc" } }
      rule { id: 2 direction: IN ruleLayer: LAYER3 action: PASS fromAddress { )") +
                             c.other + " } }";
    CQrelFWRuleService* service = newService(text);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->composites().at("src2")->compId, c.compId);
    // A composite that shares another's set must not count as one with a set of its own, or it
    // would be created in the kernel for nothing.
    EXPECT_EQ(service->compositeIds().count("src2"), std::string(c.compId) == "src2" ? 1u : 0u);
    RuleService_Free(service);
  }
}

}  // namespace
}  // namespace QrelFirewall

namespace QrelFirewall {
namespace {

using namespace testing;

// One service applied to two filters, the stale ruleset on the first or on
// the second: both applies answer 0 and neither filter keeps it.
TEST(RuleServicePorts, StaleRuleSetsAreEachPortsOwnInEitherOrder) {
  CQrelFWContainerService::getInstance()->resetForTest();
  // The round's number is the index of the vNIC whose filter starts with the old rulesets. A
  // service that kept the stale list of its first port for the second would fail in one order or
  // the other.
  for (uint32_t stale : {1u, 2u}) {
    SCOPED_TRACE(stale);
    // Added to one filter of the host's description, the other getting an empty text there. The
    // names are the two layers of one older ruleset.
    const std::string rulesets = R"(, "rulesets": [{"name": "rs-old"}, {"name": "rs-old_L2"}])";
    const std::string host =
        R"({"vms": [{"worldId": 7, "uuid": "00112233-4455-6677-8899-aabbccddeeff", "vnics": [
          {"index": 1, "filters": [{"agent": "ostrel-sfw")" +
        (stale == 1 ? rulesets : "") + R"(}]},
          {"index": 2, "filters": [{"agent": "ostrel-sfw")" +
        (stale == 2 ? rulesets : "") + "}]}]}]}";
    // Made anew in each round, so the second starts with no rulesets left by the first.
    InProcessHost sim;
    sim.host.load(nlohmann::json::parse(host));
    FWLibHandle_t lib = nullptr;
    ASSERT_EQ(FW_Initialize(0x10000, "token", 1, 0, nullptr, &lib), FW_STATUS_OK);
    CQrelFWRuleService* service = newService(R"(action: REPLACE id: "rs-new" name: "n"
      generationNumber: 1 rule { id: 1 direction: IN ruleLayer: LAYER3 action: DROP })");
    ASSERT_NE(service, nullptr);
    // Raises the log level for this scope, since the lines about the destroy commands checked
    // below come from this log category.
    ScopedLevel level(FW_LOG_PROTOBUF, 1);
    LogCapture log;
    pyx_port_t first = vnicPort(1), second = vnicPort(2);
    EXPECT_EQ(RuleService_Apply(lib, &first, service), 0);
    EXPECT_EQ(RuleService_Apply(lib, &second, service), 0);
    for (pyx_port_t* port : {&first, &second}) {
      PBStringSet_t names;
      ASSERT_EQ(ReadKernelRuleSets(lib, port, names), FW_STATUS_OK);
      // Read back from the kernel rather than from what was sent: both layers of the new ruleset
      // are there, and neither of the old.
      EXPECT_EQ(names, (PBStringSet_t{"rs-new", "rs-new_L2"}));
    }
    EXPECT_TRUE(log.contains("created cmd to destroy ruleset rs-old\n"));
    EXPECT_TRUE(log.contains("created cmd to destroy ruleset rs-old_L2\n"));
    RuleService_Free(service);
    // The library is closed while the simulated host is still alive; the host ends with the loop's
    // scope.
    FW_Exit(lib);
  }
}

}  // namespace
}  // namespace QrelFirewall

namespace QrelFirewall {
namespace {

using namespace testing;

// Two vNICs of one VM, a filter on each.
constexpr const char* kTwoFilterHost = R"({"vms": [{"worldId": 7,
  "uuid": "00112233-4455-6677-8899-aabbccddeeff", "vnics": [
    {"index": 1, "filters": [{"agent": "ostrel-sfw"}]},
    {"index": 2, "filters": [{"agent": "ostrel-sfw"}]}]}]})";

// A filter's kernel state: its rulesets, then each set with its addresses.
std::string kernelOf(Sim::SimHost& host, size_t filter) {
  // Picks the filter by its place in the host, counted from 0 over the vNICs: filter 0 belongs to
  // the vNIC with index 1. An index beyond the last throws instead of reading on.
  const Sim::SimFirewall& fw = host.state().filters.at(filter).firewall;
  std::string text;
  for (const Sim::SimRuleSet& set : fw.ruleSets) text += "ruleset " + set.name + "; ";
  for (const Sim::SimAddrSet& set : fw.addrSets) {
    text += set.name + " {";
    for (const Sim::SimAddress& a : set.addresses) text += " " + Sim::addressToText(a.record);
    text += " } ";
  }
  return text;
}

// Applies the containers, then the rule service to the first filter.
class RuleServiceOnSimHost : public ::testing::Test {
 public:
  void SetUp() override {
    // The container service is shared by the whole test program, so each test begins by emptying
    // it and the teardown empties it again for those that follow.
    CQrelFWContainerService::getInstance()->resetForTest();
    sim.host.load(nlohmann::json::parse(kTwoFilterHost));
    ASSERT_EQ(FW_Initialize(0x10000, "token", 1, 0, nullptr, &lib), FW_STATUS_OK);
  }
  void TearDown() override {
    FW_Exit(lib);
    CQrelFWContainerService::getInstance()->resetForTest();
  }
  // Adds the head of the set, so callers write just the containers; an empty text gives a set with
  // none. The status is returned rather than checked, because some cases expect a refusal, and
  // names are copied and freed only if they were handed out.
  FWStatus_t containers(const std::string& text, std::set<std::string>* changed = nullptr) {
    const tarn::ContainerSet set =
        messageOf<tarn::ContainerSet>("action: REPLACE id: 'cs' " + text);
    ContainerNameSet_t* names = nullptr;
    const FWStatus_t status = ContainerService_ApplyContainerSet(&set, &names);
    if (names != nullptr && changed != nullptr) *changed = *names;
    if (names != nullptr) ContainerService_FreeNameSet(names);
    return status;
  }
  InProcessHost sim;
  FWLibHandle_t lib = nullptr;
  // The ports of the two vNICs of the host above, which kernelOf reads as filters 0 and 1.
  pyx_port_t first = vnicPort(1), second = vnicPort(2);
};

// Builds one container entry with a single address. The trailing blank lets several entries be
// joined with + into one set.
std::string ipSet(const char* id, const char* address) {
  return std::string("container { type: IPSET action: REPLACE id: '") + id +
         "' generationNumber: 1 address: '" + address + "' } ";
}
std::string macSet(const char* id, const char* address) {
  return std::string("container { type: MACSET action: REPLACE id: '") + id +
         "' generationNumber: 1 address: '" + address + "' } ";
}
// Builds one dropping rule. The layer is the bare name from the message definition, and side is
// the inside of fromAddress, so it can hold several names, inline addresses or both.
std::string ruleOf(int id, const char* layer, const char* side) {
  return "rule { id: " + std::to_string(id) + " direction: IN action: DROP ruleLayer: " + layer +
         " fromAddress { " + side + " } } ";
}

// A balanced DNAT rule of the given id over the given destination.
std::string balancedOver(int id, const char* side) {
  // Here the side goes into toAddress, which for this action is the pool; its composites are
  // therefore named "dst" and the rule id.
  return "rule { id: " + std::to_string(id) +
         " direction: IN action: DNAT_BALANCE actionTarget: '10.1.1.1' ruleLayer: LAYER3 "
         "toAddress { " +
         side + " } } ";
}

// One id names one container, and every container the rules name must be
// held when the service is applied: otherwise nothing is sent, where a set of
// the other kind, or an empty one, would stand in for it.  A composite the
// service makes ("src<rule id>") is a kernel set of its own: a container the
// rules name alone on a side under its name, or another composite of that
// rule id, would be the same set, and such a ruleset is refused when the
// service is made.
TEST_F(RuleServiceOnSimHost, EveryContainerTheRulesNameIsHeldOrNothingIsSent) {
  const std::string members = ipSet("a", "10.0.0.1") + ipSet("b", "10.0.0.2");
  const std::string aAndB = ruleOf(1, "LAYER3", "addressIds: 'a' addressIds: 'b'");
  const struct {
    const char* what;
    std::string containers;
    FWStatus_t containerStatus;
    // A step run after the containers are applied and before the service is made, such as deleting
    // one of them; null when there is none.
    std::function<void(RuleServiceOnSimHost&)> then;
    std::string rules;
    // The status of whichever call is meant to refuse: of making the service when refused has a
    // text, otherwise of applying it.
    FWStatus_t applyStatus;
    std::string kernel;
    // The cause a ruleset is refused for when the service is made.
    std::string refused = "";
  } cases[] = {
      {"every container held", ipSet("web", "10.0.0.1") + macSet("macs", "00:11:22:33:44:55"), 0,
       nullptr,
       ruleOf(1, "LAYER3", "addressIds: 'web'") + ruleOf(2, "LAYER2", "addressIds: 'macs'"), 0,
       "ruleset rs_L2; ruleset rs; web { ip 10.0.0.1 } macs { mac 00:11:22:33:44:55 } "},
      {"an IP and a MAC container of one id, named by both layers",
       ipSet("x", "10.0.0.1") + macSet("x", "00:11:22:33:44:55"), FW_STATUS_PARSING_ERROR, nullptr,
       ruleOf(1, "LAYER3", "addressIds: 'x'") + ruleOf(2, "LAYER2", "addressIds: 'x'"),
       FW_STATUS_PARSING_ERROR, ""},
      {"a layer-2 rule naming an IP container", ipSet("x", "10.0.0.1"), 0, nullptr,
       ruleOf(2, "LAYER2", "addressIds: 'x'"), FW_STATUS_PARSING_ERROR, ""},
      {"a container never defined", "", 0, nullptr, ruleOf(1, "LAYER3", "addressIds: 'nowhere'"),
       FW_STATUS_PARSING_ERROR, ""},
      {"a composite member never defined", ipSet("a", "10.0.0.1"), 0, nullptr,
       ruleOf(1, "LAYER3", "addressIds: 'a' addressIds: 'b'"), FW_STATUS_PARSING_ERROR, ""},
      {"a container deleted", ipSet("web", "10.0.0.1"), 0,
       [](RuleServiceOnSimHost& t) {
         // An assertion that fails here leaves this lambda alone; the case would then go on and
         // fail at the apply's status.
         ASSERT_EQ(t.containers("container { type: IPSET action: DELETE id: 'web' "
                                "generationNumber: 2 }"),
                   0);
       },
       ruleOf(1, "LAYER3", "addressIds: 'web'"), FW_STATUS_PARSING_ERROR, ""},
      {"a container dropped as unused", ipSet("web", "10.0.0.1"), 0,
       [](RuleServiceOnSimHost&) {
         const std::vector<CQrelFWRuleService*> none;
         ASSERT_EQ(RuleService_CleanupUnusedContainers(&none), 0);
       },
       ruleOf(1, "LAYER3", "addressIds: 'web'"), FW_STATUS_PARSING_ERROR, ""},
      {"a container named like another rule's composite", members + ipSet("src1", "10.0.0.9"), 0,
       nullptr, aAndB + ruleOf(2, "LAYER3", "addressIds: 'src1'"), FW_STATUS_PARSING_ERROR, "",
       "container src1 is defined twice with other addresses"},
      {"a container named like a composite of inline addresses", ipSet("src1", "10.0.0.9"), 0,
       nullptr,
       ruleOf(2, "LAYER3", "addressIds: 'src1'") +
           ruleOf(1, "LAYER3", "ipAddress: '10.0.0.1' ipAddress: '10.0.0.2'"),
       FW_STATUS_PARSING_ERROR, "", "container src1 is defined twice with other addresses"},
      {"a container named like a composite's member list, holding its addresses",
       members + "container { type: IPSET action: REPLACE id: 'src1' generationNumber: 1 "
                 "address: '10.0.0.1' address: '10.0.0.2' } ",
       0, nullptr, aAndB + ruleOf(2, "LAYER3", "addressIds: 'src1'"), FW_STATUS_PARSING_ERROR, "",
       "container src1 is defined twice with other addresses"},
      {"a MAC container named like a layer-3 composite",
       members + macSet("src1", "00:11:22:33:44:55"), 0, nullptr,
       aAndB + ruleOf(2, "LAYER2", "addressIds: 'src1'"), FW_STATUS_PARSING_ERROR, "",
       "container src1 is defined twice with other types: mac and ip"},
      // A container among several addresses of a side has no set of its own:
      // the composite holds its addresses, whatever its name.
      {"a composite holding a container of its own name",
       ipSet("src5", "10.0.0.9") + ipSet("b", "10.0.0.2"), 0, nullptr,
       ruleOf(5, "LAYER3", "addressIds: 'src5' addressIds: 'b'"), 0,
       "ruleset rs_L2; ruleset rs; src5 { ip 10.0.0.2 ip 10.0.0.9 } "},
      {"a composite holding a container named like another rule's composite",
       members + ipSet("src5", "10.0.0.9"), 0, nullptr,
       ruleOf(1, "LAYER3", "addressIds: 'src5' addressIds: 'a'") +
           ruleOf(5, "LAYER3", "addressIds: 'a' addressIds: 'b'"),
       0,
       "ruleset rs_L2; ruleset rs; src1 { ip 10.0.0.1 ip 10.0.0.9 } "
       "src5 { ip 10.0.0.1 ip 10.0.0.2 } "},
      {"one rule id's composites of other members", members, 0, nullptr,
       aAndB + ruleOf(1, "LAYER3", "addressIds: 'a' ipAddress: '10.0.0.3'"),
       FW_STATUS_PARSING_ERROR, "", "container src1 is defined twice with other addresses"},
      {"one rule id's composites of both layers",
       members + macSet("m", "00:11:22:33:44:55") + macSet("n", "00:11:22:33:44:66"), 0, nullptr,
       aAndB + ruleOf(1, "LAYER2", "addressIds: 'm' addressIds: 'n'"), FW_STATUS_PARSING_ERROR, "",
       "container src1 is defined twice with other addresses"},
      {"one rule id's equal composites share the set", members, 0, nullptr,
       aAndB + ruleOf(1, "LAYER3", "addressIds: 'b' addressIds: 'a'"), 0,
       "ruleset rs_L2; ruleset rs; src1 { ip 10.0.0.1 ip 10.0.0.2 } "},
      // The pool of a balanced DNAT over several containers is the rule's own
      // composite, no container of that name.
      {"a balanced pool over two containers", members, 0, nullptr,
       balancedOver(5, "addressIds: 'a' addressIds: 'b'"), 0,
       "ruleset rs_L2; ruleset rs; dst5 { ip 10.0.0.1 ip 10.0.0.2 } "},
      {"a balanced pool over a container named like a composite",
       members + ipSet("dst5", "10.0.0.9"), 0, nullptr,
       balancedOver(7, "addressIds: 'dst5'") + balancedOver(5, "addressIds: 'a' addressIds: 'b'"),
       FW_STATUS_PARSING_ERROR, "", "container dst5 is defined twice with other addresses"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both halves of the state go back to the start, containers here and the kernel with the
    // reload below, so a set one case created cannot satisfy the next.
    CQrelFWContainerService::getInstance()->resetForTest();
    sim.host.load(nlohmann::json::parse(kTwoFilterHost));
    // In the case of one id for two kinds this call is refused as a whole. Neither container is
    // held afterwards, which is why its rules are refused in turn.
    EXPECT_EQ(containers(c.containers), c.containerStatus);
    if (c.then) c.then(*this);
    const tarn::RuleSet message = messageOf<tarn::RuleSet>(
        "action: REPLACE id: 'rs' name: 'n' generationNumber: 1 " + c.rules);
    LogCapture log;
    CQrelFWRuleService* service = nullptr;
    // A clash of names can be seen from the ruleset alone, so making the service refuses it.
    // Whether a container is held can change until the apply, so that is checked there, and making
    // the service succeeds.
    if (!c.refused.empty()) {
      EXPECT_EQ(RuleService_New(&message, &service), c.applyStatus);
      EXPECT_EQ(service, nullptr);
      EXPECT_TRUE(log.contains("[WARN] error 16: " + c.refused + "\n"));
    } else {
      ASSERT_EQ(RuleService_New(&message, &service), 0);
      EXPECT_EQ(RuleService_Apply(lib, &first, service), c.applyStatus);
      if (c.applyStatus != 0) {
        // Checks the cause as well as the status, since other refusals answer with the same
        // number.
        EXPECT_TRUE(log.contains(" is used but not defined!\n"));
      }
    }
    EXPECT_EQ(kernelOf(sim.host, 0), c.kernel);
    // The journal lists what reached the port. It must be empty, so the check for missing
    // containers comes before even the reading of the kernel's rulesets.
    if (c.applyStatus != 0) {
      std::string journal;
      sim.host.control({"port-journal"}, journal);
      EXPECT_EQ(journal, "") << "nothing sent, nothing read";
    }
    // For a ruleset refused when the service was made, the pointer is still null here.
    RuleService_Free(service);
  }
}

// A container change reaches every port the service is applied to: a
// replaced container with its new addresses, a deleted one empty, and the
// composites holding either rebuilt from what their members now hold.
TEST_F(RuleServiceOnSimHost, ChangedAndDeletedContainersReachEveryPort) {
  // "web" is used alone by rule 1 and within "src2" by rule 2, "db" only within "src2", and "app"
  // alone. A change of "web" therefore touches two kernel sets and leaves "app" as it was.
  ASSERT_EQ(
      containers(ipSet("web", "10.0.0.1") + ipSet("db", "10.0.0.2") + ipSet("app", "10.0.0.3")), 0);
  CQrelFWRuleService* service =
      newService("action: REPLACE id: 'rs' name: 'n' generationNumber: 1 " +
                 ruleOf(1, "LAYER3", "addressIds: 'web'") +
                 ruleOf(2, "LAYER3", "addressIds: 'web' addressIds: 'db'") +
                 ruleOf(3, "LAYER3", "addressIds: 'app'"));
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(RuleService_Apply(lib, &first, service), 0);
  ASSERT_EQ(RuleService_Apply(lib, &second, service), 0);
  const struct {
    const char* what;
    std::string change;
    std::set<std::string> changed;
    std::string kernel;
  } steps[] = {
      {"replaced",
       ipSet("web", "10.9.9.9"),
       {"web"},
       "ruleset rs_L2; ruleset rs; app { ip 10.0.0.3 } web { ip 10.9.9.9 } "
       "src2 { ip 10.0.0.2 ip 10.9.9.9 } "},
      {"deleted",
       "container { type: IPSET action: DELETE id: 'web' generationNumber: 3 }",
       {"web"},
       "ruleset rs_L2; ruleset rs; app { ip 10.0.0.3 } web { } src2 { ip 10.0.0.2 } "},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    std::set<std::string> changed;
    ASSERT_EQ(containers(step.change, &changed), 0);
    EXPECT_EQ(changed, step.changed);
    // The same changed names are used for both ports: an update must not use them up, nor may the
    // first port's update keep the second from being sent.
    for (pyx_port_t* port : {&first, &second})
      ASSERT_EQ(RuleService_UpdateContainers(lib, port, service, &changed), 0);
    // The rulesets are still there under their names: an update changes sets and leaves the rules
    // that use them in place.
    EXPECT_EQ(kernelOf(sim.host, 0), step.kernel);
    EXPECT_EQ(kernelOf(sim.host, 1), step.kernel);
  }
  // Applied again, the rule naming the deleted container refuses the apply.
  EXPECT_EQ(RuleService_Apply(lib, &first, service), FW_STATUS_PARSING_ERROR);
  RuleService_Free(service);
}

// An apply over another ruleset: every library request refused in turn is
// the apply's result, the stale rulesets and the sets only they used
// included, so that no refused step passes for a whole apply.
TEST_F(RuleServiceOnSimHost, EveryStepTheKernelRefusesIsTheApplysResult) {
  ASSERT_EQ(containers(ipSet("a", "10.0.0.1") + ipSet("b", "10.0.0.2") + ipSet("c", "10.0.0.3")),
            0);
  // The first service makes "src1" from a and b, the second "src2" from b and c. Going from one to
  // the other must therefore create a set, replace the rulesets and remove both the old rulesets
  // and "src1".
  CQrelFWRuleService* before =
      newService("action: REPLACE id: 'old' name: 'n' generationNumber: 1 " +
                 ruleOf(1, "LAYER3", "addressIds: 'a' addressIds: 'b'"));
  CQrelFWRuleService* after =
      newService("action: REPLACE id: 'new' name: 'n' generationNumber: 1 " +
                 ruleOf(2, "LAYER3", "addressIds: 'b' addressIds: 'c'"));
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  // What a complete change leaves behind: nothing of "old", and no "src1", which only the old
  // rules used.
  const std::string whole = "ruleset new_L2; ruleset new; src2 { ip 10.0.0.2 ip 10.0.0.3 } ";
  // Has no upper bound because the number of requests is not written down here. Position 0 refuses
  // the first request of the apply, 1 the second, and so on, until a position lies beyond the last
  // request and the loop ends.
  for (uint32_t position = 0;; ++position) {
    SCOPED_TRACE("library request " + std::to_string(position));
    // Brings the filter back to the same start in each round, cleaned up and with "old" applied,
    // whatever the refused apply before left half done. No fault is set at this point, so both
    // steps must succeed.
    ASSERT_EQ(RuleService_CleanupKernelRuleSets(lib, &first), 0);
    ASSERT_EQ(RuleService_Apply(lib, &first, before), 0);
    sim.host.faults().add(Sim::Fault{Platform::DeviceKind::Qrel,
                                     RequestCatalogue::Firewall::kLibraryMessage,
                                     Sim::FaultKind::Errno, EIO, 1, std::nullopt, position});
    const FWStatus_t status = RuleService_Apply(lib, &first, after);
    // A fault leaves the list once it has struck. One still listed means that the apply sent fewer
    // requests than the position asks for.
    const bool met = sim.host.faults().list().empty();
    // A fault that was not met would otherwise wait for a later request and strike the calls after
    // the loop.
    sim.host.faults().clear();
    if (!met) {
      // With no request refused, the apply must answer 0 and leave the complete state. This also
      // shows that the failures before came from the faults and not from the rules.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(kernelOf(sim.host, 0), whole);
      break;
    }
    // No step may hide its failure, the removal of old rulesets and sets at the end included; the
    // kernel's state is printed to show how far the apply came.
    EXPECT_NE(status, 0) << kernelOf(sim.host, 0);
  }
  // Rules put back after a container they name was deleted: it is sent empty.
  ASSERT_EQ(containers("container { type: IPSET action: DELETE id: 'a' generationNumber: 2 }"), 0);
  EXPECT_EQ(RuleService_Apply(lib, &first, before), FW_STATUS_PARSING_ERROR);
  // A copy, so that the restore is given a port of its own and the fixture's stays as it is.
  pyx_port_t port = first;
  EXPECT_EQ(RestoreRuleService(lib, &port, before), 0);
  EXPECT_EQ(kernelOf(sim.host, 0), "ruleset old_L2; ruleset old; src1 { ip 10.0.0.2 } ");
  RuleService_Free(before);
  RuleService_Free(after);
}

}  // namespace
}  // namespace QrelFirewall
