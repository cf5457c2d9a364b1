// The per-port journal of library commands and faults on the k-th request of
// an opcode; creates over existing rulesets and address sets on a vNIC port
// and on the shared store replace them.
#include <gtest/gtest.h>

#include "FirewallHost.h"

using namespace SimTest;

namespace {

class PortJournal : public ::testing::Test {
 protected:
  void SetUp() override { host.load(nlohmann::json::parse(kFirewallHost)); }
  std::string run(std::vector<std::string> args, int expected = 0) {
    std::string out;
    EXPECT_EQ(host.control(args, out), expected) << out;
    return out;
  }
  Sim::SimHost host;
};

// The body has 68 fixed bytes, with the name at 0 and the member count at 36, then 40 bytes per
// member. Two addresses make 148 bytes, with records at 68 and 108.
std::vector<uint8_t> createSet(const std::string& name, const std::vector<uint32_t>& ipv4) {
  Body body(68 + 40 * ipv4.size());
  body.name(0, 36, name).word(36, static_cast<uint32_t>(ipv4.size()));
  for (size_t i = 0; i < ipv4.size(); ++i) {
    std::vector<uint8_t> record(40, 0);
    record[0] = 1;  // IPv4
    // The address goes in big-endian, network order, so 0x0A000001 is 10.0.0.1.
    ByteOrder::BE::put32(record.data(), 4, ipv4[i]);
    body.bytes(68 + 40 * i, record);
  }
  return body;
}

// Asks the host itself with opcode 14 and reads the member count from the reply, so the check
// doesn't depend on the journal.
uint32_t setSize(Sim::SimHost& host, const std::string& name, const Port& port) {
  return send(host, 14, Body(40).name(0, 36, name), port).word(36);
}

TEST_F(PortJournal, CommandsUnderTheirPortsWithNamesAndStatuses) {
  send(host, 12, createSet("ips", {0x0A000001, 0x0A000002}), kA1);
  send(host, 12, createSet("shared-a", {0x0A000003}), kSharedPort);
  send(host, 7, Body(64).name(0, 64, "absent"), kA1);
  // Sent without a port, so the journal files it under "none" with the error status 21.
  send(host, 1, Body(4), kNoPort);
  EXPECT_EQ(run({"port-journal"}),
            "00 11 22 33 44 55 66 77-88 99 AA BB CC DD EE FF.1 opcode 12 \"ips\" -> status 0\n"
            "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff.16777215 opcode 12 \"shared-a\" "
            "-> status 0\n"
            "00 11 22 33 44 55 66 77-88 99 AA BB CC DD EE FF.1 opcode 7 \"absent\" -> status 28\n"
            "none opcode 1 -> status 21\n");
  // With a port as argument, only that port's lines are printed. Its index, 16777215, is the
  // largest that 24 bits can hold.
  EXPECT_EQ(run({"port-journal", "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff.16777215"}),
            "ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff.16777215 opcode 12 \"shared-a\" "
            "-> status 0\n");
  // A create over an existing set replaces its members, on both kinds of port.
  EXPECT_EQ(setSize(host, "ips", kA1), 2u);
  EXPECT_EQ(setSize(host, "shared-a", kSharedPort), 1u);
  // Loading the same host again empties the port journal as well.
  run({"load", kFirewallHost});
  EXPECT_EQ(run({"port-journal"}), "");
}

TEST_F(PortJournal, TheKthRequestOfAnOpcodeFails) {
  // The second request is stored as "skip 1": one matching request passes, the next gets status
  // 29, and then the fault is used up.
  run({"fault", "--opcode", "12", "--nth", "2", "15", "cmdstatus", "29"});
  EXPECT_EQ(run({"faults"}), "qrel 15 opcode 12 skip 1 cmdstatus 29 x1\n");
  EXPECT_EQ(send(host, 1, Body(4), kA1).status, 0u) << "another opcode does not count";
  EXPECT_EQ(send(host, 12, createSet("first", {1}), kA1).status, 0u);
  EXPECT_EQ(send(host, 12, createSet("second", {2}), kA1).status, 29u);
  EXPECT_EQ(send(host, 12, createSet("third", {3}), kA1).status, 0u);
  // A spent fault leaves the list, which is why the third create succeeded.
  EXPECT_EQ(run({"faults"}), "");
  // Counting starts at 1, so 0 is refused as a usage error with exit status 2.
  run({"fault", "--opcode", "12", "--nth", "0", "15", "badstate"}, 2);
}

}  // namespace
