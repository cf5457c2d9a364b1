// The k-th allocation of a parse fails, for every k, over a text that uses
// every family of productions: the parse fails with a status and frees
// everything (the sanitizer build checks that nothing leaks).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <string>

#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdList.h"
#include "lang/LangParse.h"
#include "support/QrelFWEntryPoint.h"
#include "support/QrelFWLog.h"

// The replacement pair below is consistent (malloc/free behind new/delete);
// optimising builds inline it and then see a free() of a new'ed pointer.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

thread_local long tFailAt = 0;
thread_local long tCount = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (tFailAt > 0 && ++tCount == tFailAt) throw std::bad_alloc();
  void* block = std::malloc(size ? size : 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

// The sanitizers bring a nothrow form of their own that the pair above does
// not free; this one goes through the pair, as the C++ runtime's does.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

using namespace QrelFirewall;

namespace {

void dropLine(const char* format, va_list args) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
}

const char* const kEveryFamily =
    "create addrset 'a' { 10.0.0.1-10.0.0.6, 1.2.3.0/24, 1.2.3.4/255.255.255.0, ::1, fe80::/10, "
    "2001:db8::1-2001:db8::4 };\n"
    "create addrset 'm' with { 00:11:22:33:44:55, 00:11:22:33:44:00/ff:ff:ff:ff:ff:00, "
    "00:11:22:33:44:01-00:11:22:33:44:09, };\n"
    "set connection of vnic 12345678-1234-1234-1234-123456789abc.001 with { from any:80 to "
    "10.0.0.1:443, from 10.0.0.2 port 1 to any port 2 };\n"
    "set connection to pyxport '12345678-1234-1234-1234-123456789abc.002' with from any:1 to "
    "any:2;\n"
    "create ruleset 'r' with { rule 5 at 2 in inet protocol tcp with { stateless, dscp 10, flag "
    "{ SYN, ACK }, option 'ab' } from 10.0.0.1-10.0.0.6 port { 80, 1000-2000 } to not 'db' not "
    "port 22 dnat ip 10.0.0.1-10.0.0.4 port 80 with { log, copy } as ftp tag 't';\n"
    "  rule 6 out protocol icmp typecode 3:4 from any to 10.0.0.0/8 snat addrset 'p';\n"
    "  rule 7 inout ethertype 0x800 from mac 00:11:22:33:44:55 to any macrewrite "
    "10:11:22:33:44:55;\n"
    "  rule 8 in not protocol udp from any to any jumpto 'x';\n"
    "  rule 11 in protocol icmp not icmptype 3 from any to any reject; };\n"
    "create ruleset 'one' of pyxswitch '12 34 56 78 12 34 12 34-12 34 12 34 56 78 9a bc' port 3 "
    "jumpto 'next' with { rule 9 in protocol any from any to any dnat addrset 'q' port 1-2 "
    "poolopt random 30; };\n"
    "create ruleset 'two' with rule 10 in protocol any from any to any accept;\n"
    "config file '/tmp/a'; config socket 10.0.0.1:4000 save to '/tmp/s';\n"
    "config default agent 'fw2' and vnic 12345678-1234-1234-1234-123456789abc.004;\n"
    "set root ruleset 'r'; set root ruleset 'a' and 'b'; set jumpto of ruleset 'a' as 'b';\n"
    "describe rule of ruleset 'r' with { 3, 1, 3 }; describe snat stat of ruleset 'r' with 2;\n"
    "describe dnat rule of ruleset 'r' from 4; describe list of ruleset from 1;\n"
    "destroy ruleset 'x'; clear rule of ruleset 'x'; describe rule count of ruleset 'x';\n"
    "set connection; describe connection stat from 5; clear all connection;\n"
    "delete all from addrset 'a'; describe address of addrset 'a' from 2; describe stat of "
    "addrset;\n"
    "create spoofguard with ip { 10.0.0.1-10.0.0.6, 10.0.1.1 } and mac 00:11:22:33:44:55;\n"
    "create spoofguard with addrset 'a' and mac 00:11:22:33:44:55 of vnic '"
    "12345678-1234-1234-1234-123456789abc.005';\n"
    "delete spoofguard with mac 00:11:22:33:44:55; describe stat of kif;\n"
    "enable tcp strict; set timeout dfw.tcp.opening to 30; describe timeout;\n"
    "set timeout to '1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20'; debug cp 3; debug xx "
    "1;\n";

struct Attempt {
  bool failed = false;  // the armed allocation was reached
  int result = -1;
  FWStatus_t status = 0;
  bool listSet = false;
};

Attempt parseFailingAt(long k) {
  Attempt attempt;
  FWParseError_t record{};
  CQrelFWCmdList* list = nullptr;
  CQrelFWCmdConfig* config = nullptr;
  std::string text(kEveryFamily);
  attempt.status = GuardEntryPoint("parse", [&] {
    FWStatus_t status = 0;
    tCount = 0;
    tFailAt = k;
    try {
      attempt.result =
          LangParseBytes(text.data(), text.size(), "<cmd>", &status, &list, &config, &record);
    } catch (...) {
      tFailAt = 0;
      throw;
    }
    tFailAt = 0;
    return status;
  });
  attempt.failed = tCount >= k;
  attempt.listSet = list != nullptr || config != nullptr;
  delete list;
  delete config;
  return attempt;
}

TEST(ParserAllocationFailure, EveryAllocationMayFailWithoutCrashOrLeak) {
  SetLogHooks(dropLine, dropLine);
  std::set<FWStatus_t> statuses;
  long k = 1;
  for (;; ++k) {
    Attempt attempt = parseFailingAt(k);
    if (!attempt.failed) {
      EXPECT_EQ(attempt.result, 0);
      EXPECT_EQ(attempt.status, 0u);
      break;
    }
    EXPECT_NE(attempt.status, 0u) << "allocation " << k;
    EXPECT_FALSE(attempt.listSet) << "allocation " << k;
    statuses.insert(attempt.status);
  }
  SetLogHooks(nullptr, nullptr);
  // The text makes dozens of allocations (its objects and lists come from
  // the parse's arena in a few chunks): the loop above was not vacuous.
  EXPECT_GT(k, 50);
  for (FWStatus_t status : statuses)
    EXPECT_TRUE(status == FW_STATUS_PARSING_ERROR || status == FW_STATUS_OUT_OF_MEMORY ||
                status == FW_STATUS_UNKNOWN_ERROR)
        << status;
  EXPECT_EQ(statuses.count(FW_STATUS_PARSING_ERROR), 1u);
  EXPECT_EQ(statuses.count(FW_STATUS_OUT_OF_MEMORY), 1u);
}

}  // namespace
