// The exporter's messages, sent over UDP to collectors on 127.0.0.1 and ::1,
// decoded by python3-ipfix and compared field by field with the kernel
// records they were built from.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <tuple>

#include "IpfixTestSupport.h"
#include "flow/QrelIpfixController.h"
#include "flow/QrelIpfixPacket.h"
#include "qrelfw/FWFeatureFlags.h"
#include "qrelfwlib/support/LogCapture.h"

namespace QrelFirewall {
namespace {

using namespace testing;
using nlohmann::json;

// The decoder, with its standard input and output on pipes.
class Collector {
 public:
  // Starts the decoder and waits until it has printed the two UDP ports it listens on. Any failure
  // on the way leaves both ports at -1, which the tests check before going on.
  Collector() {
    // in carries data from the test to the decoder, out carries it back.
    int in[2], out[2];
    // Leaves pid_ at -1 and both streams null, so the destructor has nothing to do.
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    // In the child: if the exec fails, _exit ends it without running the test program's exit
    // handlers. Its end of the pipe closes, and the parent reads end of file instead of the ports.
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      // The duplicates on 0 and 1 remain. A child that kept in[1] open would hold a writer to its
      // own input and never see it end.
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      std::string pen = std::to_string(kIpfixEnterpriseNumber);
      ::execl("/usr/bin/python3", "python3", QREL_IPFIX_COLLECTOR_SCRIPT, pen.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = ::fdopen(in[1], "w");
    fromChild_ = ::fdopen(out[0], "r");
    // Blocks until the decoder has written its ports or has ended, so nothing is sent before it is
    // ready.
    if (std::fscanf(fromChild_, "%d %d", &v4Port_, &v6Port_) != 2) v4Port_ = v6Port_ = -1;
  }
  // Also cleans up after a test that stopped early. A process already waited for is not killed,
  // since its pid may belong to another one by then.
  ~Collector() {
    if (toChild_) std::fclose(toChild_);
    if (fromChild_) std::fclose(fromChild_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  int v4Port() const { return v4Port_; }
  int v6Port() const { return v6Port_; }

  // What both collectors decoded; an exit status other than 0 fails.
  json finish() {
    // Can be called once, and only after a successful start. The line and the closed pipe tell the
    // decoder to stop, which must come before reading: otherwise each side would wait for the
    // other.
    std::fputs("done\n", toChild_);
    std::fclose(toChild_);
    // Keeps the destructor from closing the stream a second time.
    toChild_ = nullptr;
    std::string text;
    char chunk[4096];
    // Reads to the end before waiting for the process. A decoder blocked on a full pipe would
    // never exit if the wait came first.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, fromChild_)) > 0;) text.append(chunk, n);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the decoder failed";
    // Parsing without exceptions: broken text gives a discarded value, which the callers test for.
    return json::parse(text, nullptr, false);
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  FILE* toChild_ = nullptr;
  FILE* fromChild_ = nullptr;
  int v4Port_ = -1, v6Port_ = -1;
};

// One seeded kernel record and what a collector must read back.
struct Seed {
  // Also the source of the MAC addresses, times, rule id and exported value, so a mixed-up record
  // shows in many fields. It has to stay below 256, as it fills one MAC byte.
  uint32_t id;
  uint8_t type, protocol, family;
  const char *source, *dest;
  uint16_t sourcePort, destPort;  // ICMP: type and code
  uint64_t packetsIn, bytesIn;
  uint8_t direction;
};

// Covers TCP, UDP and both ICMP versions (1 and 58), the families 2 (IPv4) and 28 (IPv6), and the
// types 1, 2, 3 and 6 that expected() tells apart.
const Seed kSeeds[] = {
    {1, 2, 6, 2, "10.0.0.1", "10.0.0.2", 40001, 443, 12, 3400, 1},
    {2, 1, 17, 2, "10.0.0.3", "192.0.2.53", 53001, 53, 2, 150, 2},
    {3, 6, 1, 2, "10.0.0.4", "10.0.0.5", 8, 0, 1, 84, 1},
    {4, 3, 6, 2, "198.51.100.7", "10.0.0.6", 1234, 22, 1, 60, 1},
    {5, 2, 6, 28, "2001:db8::1", "2001:db8::2", 50000, 8443, 7, 9000, 2},
    {6, 6, 58, 28, "2001:db8::3", "2001:db8::4", 128, 0, 1, 104, 1},
    {7, 1, 17, 28, "2001:db8::5", "ff02::fb", 5353, 5353, 3, 300, 2},
};
// With the four IPv4 seeds this makes 24 IPv4 records of 80 bytes. Seventeen of them fill a
// message to 16 + 4 + 17 * 80 = 1380 bytes, and the other seven share the next one with the three
// IPv6 records.
constexpr uint32_t kBulk = 20;  // more IPv4 records, so that messages fill up

// Builds the kernel's bytes for a seed; expected() derives the decoded form from the same seed and
// not from these bytes, so an error in the exporter cannot cancel out.
KernelFlow kernelFlow(const Seed& s) {
  KernelFlow flow(0xABCD000000000000ull | s.id, s.type, s.protocol, s.family);
  bool v6 = s.family == F::kFamilyIPv6;
  flow.address(F::kIPv4Area.source, s.source)
      .address(v6 ? F::kIPv6Area.dest : F::kIPv4Area.dest, s.dest);
  // ICMP puts type and code as single bytes where other protocols have their source port. Seed 3
  // gives the bytes 8 and 0, while TCP and UDP get two 16-bit ports in network order.
  size_t ports = v6 ? F::kIPv6Area.sourcePort : F::kIPv4Area.sourcePort;
  if (s.protocol == 1 || s.protocol == 58)
    flow.u8(ports, static_cast<uint8_t>(s.sourcePort))
        .u8(ports + 1, static_cast<uint8_t>(s.destPort));
  else
    flow.be16(ports, s.sourcePort).be16(ports + 2, s.destPort);
  flow.counters(s.packetsIn, s.bytesIn).u8(F::kDirection, s.direction);
  flow.bytesAt(F::kSourceMac, {0x02, 0, 0, 0, 0, static_cast<uint8_t>(s.id)});
  flow.bytesAt(F::kDestMac, {0x02, 0xff, 0, 0, 0, static_cast<uint8_t>(s.id)});
  flow.be16(F::kEtherType, v6 ? 0x86DD : 0x0800);
  // Times, rule id and exported value are little-endian, unlike the ports and the EtherType. Seed
  // 1 starts at 1700000001 and ends at 1700000101.
  flow.le32(F::kStartTime, 1700000000 + s.id).le32(F::kEndTime, 1700000100 + s.id);
  flow.le32(F::kRuleId, 1000 + s.id).le32(F::kExportedValue, 0xE0000000u + s.id);
  return flow;
}

std::string uuidHex() {
  std::string out;
  // Two hex digits and the terminating null.
  char two[3];
  for (uint8_t b : kVnicUuid) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

json expected(const Seed& s) {
  bool v6 = s.family == F::kFamilyIPv6;
  // ICMP records are expected with both ports 0, and other records with ICMP type and code 0: the
  // fields are in the template either way.
  bool icmp = s.protocol == 1 || s.protocol == 58;
  char mac[13];
  json r;
  // The id is printed in hex: 7 ends in 07, the bulk id 100 in 64.
  std::snprintf(mac, sizeof mac, "0200000000%02x", s.id);
  r["sourceMacAddress"] = mac;
  std::snprintf(mac, sizeof mac, "02ff000000%02x", s.id);
  r["destinationMacAddress"] = mac;
  r[v6 ? "sourceIPv6Address" : "sourceIPv4Address"] = s.source;
  r[v6 ? "destinationIPv6Address" : "destinationIPv4Address"] = s.dest;
  r["sourceTransportPort"] = icmp ? 0 : s.sourcePort;
  r["destinationTransportPort"] = icmp ? 0 : s.destPort;
  r["protocolIdentifier"] = s.protocol;
  r[v6 ? "icmpTypeIPv6" : "icmpTypeIPv4"] = icmp ? s.sourcePort : 0;
  r[v6 ? "icmpCodeIPv6" : "icmpCodeIPv4"] = icmp ? s.destPort : 0;
  r["ethernetType"] = v6 ? 0x86DD : 0x0800;
  r["flowStartSeconds"] = 1700000000 + s.id;
  r["flowEndSeconds"] = 1700000100 + s.id;  // a live flow: now, checked apart
  r["octetDeltaCount"] = s.bytesIn;
  r["packetDeltaCount"] = s.packetsIn;
  // Types 1, 2 and 6 become the events 1, 2 and 3; any other type becomes 0, as with seed 4 of
  // type 3.
  r["firewallEvent"] = s.type == 1 ? 1 : s.type == 2 ? 2 : s.type == 6 ? 3 : 0;
  r["flowDirection"] = s.direction == 1 ? 0 : 1;
  r["ruleId"] = 1000 + s.id;
  r["vnicUuid"] = uuidHex();
  // Above the signed 32-bit range, so a value read back as signed would not match.
  r["exportedValue"] = 0xE0000000u + s.id;
  r["paddingOctets"] = "00";
  return r;
}

// The fields in wire order; ids and lengths are matched by index, so a change to one list needs
// the same change in the other. The lengths add up to 80 bytes for IPv4 and to 104 for IPv6, where
// each address takes 12 bytes more.
json templateFields(bool v6) {
  const int ids[20] = {56,
                       80,
                       v6 ? 27 : 8,
                       v6 ? 28 : 12,
                       7,
                       11,
                       4,
                       v6 ? 178 : 176,
                       v6 ? 179 : 177,
                       256,
                       150,
                       151,
                       1,
                       2,
                       233,
                       61,
                       950,
                       951,
                       952,
                       210};
  const int lengths[20] = {6, 6, v6 ? 16 : 4, v6 ? 16 : 4, 2, 2, 1, 1,  1, 2,
                           4, 4, 8,           8,           1, 1, 4, 16, 4, 1};
  json fields = json::array();
  for (int i = 0; i < 20; ++i)
    fields.push_back(
        {ids[i] >= 950 && ids[i] <= 952 ? kIpfixEnterpriseNumber : 0, ids[i], lengths[i]});
  return fields;
}

TEST(IpfixLoopbackDecode, CollectorsOnBothLoopbacksDecodeEveryRecord) {
  Collector collector;
  // Stops here if the decoder did not start: the ports would be -1, and finish() needs a running
  // process.
  ASSERT_GT(collector.v4Port(), 0) << "python3-ipfix collector did not start";
  StandInScript script;
  CQrelIpfixController controller(script.path());
  // The broadcast address without SO_BROADCAST: every send to it is refused.
  controller.config()->message() = ipfixConfig(true, 4242,
                                               {{"127.0.0.1", collector.v4Port()},
                                                {"255.255.255.255", 9},
                                                {"::1", collector.v6Port(), true}});
  controller.applyConfig();

  std::vector<KernelFlow> flows;
  std::vector<Seed> seeds(std::begin(kSeeds), std::end(kSeeds));
  for (uint32_t i = 0; i < kBulk; ++i)
    seeds.push_back({100 + i, 2, 17, 2, "10.1.0.1", "10.1.0.2", static_cast<uint16_t>(2000 + i), 9,
                     i, 100 * i, 1});
  for (const Seed& s : seeds) flows.push_back(kernelFlow(s));
  auto bytes = batch(flows);
  LogCapture log;
  // Taken around adding and sending, as the lower and upper bound for the export time and for the
  // end time of live flows.
  int64_t before = std::time(nullptr);
  controller.addRecords(asRecords(bytes), static_cast<uint32_t>(flows.size()), kVnicText);
  for (int call = 0; call < 6; ++call) controller.sendRecords();
  int64_t after = std::time(nullptr);
  // Comes after the last send, because it tells the decoder to stop receiving.
  json received = collector.finish();
  FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0);
  ASSERT_FALSE(received.is_discarded());

  EXPECT_TRUE(log.contains("[WARN] error 11: "));  // the broadcast collector, skipped
  std::vector<uint32_t> sequences;
  for (const auto& [id, c] : controller.getCollectorManager()->collectors())
    sequences.push_back(c->sequence(4242));
  // 27 is the 7 seeds plus the 20 bulk records. The collector whose sends fail stays at 0 and does
  // not hold up the one after it.
  EXPECT_EQ(sequences, (std::vector<uint32_t>{27, 0, 27}));

  // Records come out by template (IPv4 first), then by flow id.
  std::vector<const Seed*> order;
  for (int family : {2, 28})
    for (const Seed& s : seeds)
      if (s.family == family) order.push_back(&s);

  for (const char* side : {"v4", "v6"}) {
    SCOPED_TRACE(side);
    const json& got = received[side];
    EXPECT_EQ(got["templates"]["256"], templateFields(false));
    EXPECT_EQ(got["templates"]["257"], templateFields(true));
    const json& datagrams = got["datagrams"];
    ASSERT_EQ(datagrams.size(), 3u);  // templates, 17 IPv4, 7 IPv4 and 3 IPv6
    // Runs on across the datagrams, since the records of one family may be split over two of them.
    size_t next = 0;
    uint32_t sent = 0;
    for (const json& d : datagrams) {
      EXPECT_EQ(d["version"], 10);
      EXPECT_EQ(d["length"], d["size"]);
      EXPECT_GE(d["exportTime"].get<int64_t>(), before);
      EXPECT_LE(d["exportTime"].get<int64_t>(), after);
      // The sequence is the number of data records sent before this message: 0 for the templates,
      // 0 for the first data message and 17 for the second.
      EXPECT_EQ(d["sequence"], sent);
      EXPECT_EQ(d["domain"], 4242);
      for (const json& record : d["records"]) {
        ASSERT_LT(next, order.size());
        const Seed& s = *order[next++];
        SCOPED_TRACE(s.id);
        json want = expected(s);
        for (auto& [name, value] : want.items()) {
          // A flow of type 1 is still open, so its end is the time of export and not the end time
          // in the kernel record.
          if (name == "flowEndSeconds" && s.type == 1) {
            EXPECT_GE(record[name].get<int64_t>(), before);
            EXPECT_LE(record[name].get<int64_t>(), after);
          } else {
            EXPECT_EQ(record[name], value) << name;
          }
        }
        // The loop looks up the expected names only; equal sizes show that the record has no
        // further fields.
        EXPECT_EQ(record.size(), want.size());
      }
      sent += static_cast<uint32_t>(d["records"].size());
    }
    // Notices missing records, which the comparison inside the loop would pass over.
    EXPECT_EQ(next, order.size());
  }
}

// Each observation domain has its own templates and its own sequence: a
// collector reads the first data of a new domain, and a domain taken up
// again goes on counting where it stopped.
TEST(IpfixLoopbackDecode, EachDomainGetsTemplatesFirstAndItsOwnSequence) {
  Collector collector;
  ASSERT_GT(collector.v4Port(), 0) << "python3-ipfix collector did not start";
  StandInScript script;
  CQrelIpfixController controller(script.path());
  struct Round {
    int32_t domain;
    uint32_t flows;
  };
  // 4242 comes back after 77, which shows whether its count survived the change of domain.
  const Round rounds[] = {{4242, 3}, {77, 2}, {4242, 1}};
  uint32_t nextId = 1;
  for (const Round& round : rounds) {
    // The collector is the same in every round and only the domain changes, so the collector and
    // its counts are kept.
    controller.config()->message() =
        ipfixConfig(true, round.domain, {{"127.0.0.1", collector.v4Port()}});
    controller.applyConfig();
    std::vector<KernelFlow> flows;
    // nextId is not reset between rounds, so no flow id is used twice.
    for (uint32_t i = 0; i < round.flows; ++i, ++nextId)
      flows.push_back(kernelFlow({nextId, 2, 17, 2, "10.2.0.1", "10.2.0.2", 3000, 53, 1, 64, 1}));
    auto bytes = batch(flows);
    controller.addRecords(asRecords(bytes), round.flows, kVnicText);
    for (int call = 0; call < 6; ++call) controller.sendRecords();  // the sixth sends them
  }
  json received = collector.finish();
  FW_SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0);
  ASSERT_FALSE(received.is_discarded());

  // domain, sequence, records decoded; template messages carry no record
  std::vector<std::tuple<int, int, size_t>> got;
  for (const json& d : received["v4"]["datagrams"]) {
    EXPECT_EQ(d["unknownSets"], 0) << "data the collector could not read";
    got.emplace_back(d["domain"], d["sequence"], d["records"].size());
  }
  // The third round has no template message, because this collector already got the templates for
  // 4242. Its data starts at sequence 3, after the three records of the first round; the two sent
  // for 77 do not count.
  EXPECT_EQ(got, (std::vector<std::tuple<int, int, size_t>>{
                     {4242, 0, 0}, {4242, 0, 3}, {77, 0, 0}, {77, 0, 2}, {4242, 3, 1}}));
  // 3 records from the first round and 1 from the third.
  EXPECT_EQ(controller.getCollectorManager()->collectors().begin()->second->sequence(4242), 4u);
}

}  // namespace
}  // namespace QrelFirewall
