// Each base class reads a record through its table of type codes: every code
// a record can carry reads back as the class registered for it, which writes
// that same code, or is refused as unknown.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWProtocolSpec.h"
#include "model/QrelFWRuleAction.h"
#include "qrelfwlib/model/ModelTest.h"

namespace QrelFirewall {
namespace {

using namespace ModelTest;

struct Table {
  const char* base;
  uint32_t codes;                 // every code the record's field can hold
  std::set<uint32_t> registered;  // the codes with a class
  // The code the class read for `code` writes.  The payload is zero but for
  // the ends of ranges, which must not be empty.
  std::function<uint32_t(uint32_t code)> readBack;
  std::string unknown;  // the refusal's message before ": <code>"
};

uint32_t addressReadBack(uint32_t code) {
  FWAddress_t r;
  std::memset(r.raw, 0, sizeof r.raw);
  r.setType(static_cast<uint16_t>(code));
  r.raw[8] = r.raw[15] = r.raw[20] = 1;  // IPv4, ether and IPv6 range ends
  std::unique_ptr<CQrelFWAddress> a(CQrelFWAddress::newFromMsgBuf(&r));
  return a->getType();
}

uint32_t protocolReadBack(uint32_t code) {
  uint8_t r[64] = {};
  ByteOrder::LE::put16(r, 0, static_cast<uint16_t>(code << 3));
  r[CQrelFWProtocolSpec::kHeaderSize + 3] = 1;  // the port range's high end
  std::unique_ptr<CQrelFWProtocolSpec> s(CQrelFWProtocolSpec::newFromMsgBuf(r, sizeof r));
  return s->getSpecKind();
}

uint32_t actionReadBack(uint32_t code) {
  FWRuleAction_t r;
  std::memset(r.raw, 0, sizeof r.raw);
  r.raw[CQrelFWRuleAction::kIdOffset] = static_cast<uint8_t>(code);
  std::unique_ptr<CQrelFWRuleAction> a(CQrelFWRuleAction::newFromMsgBuf(&r));
  return a->getActionId();
}

TEST(KindTables, EveryCodeReadsAsTheClassThatWritesItOrIsRefused) {
  const Table tables[] = {
      {"address",
       0x10000,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11},
       addressReadBack,
       "unknown address type"},
      {"protocol", 0x100, {1, 2, 3, 4, 5, 6}, protocolReadBack, "unknown protocol spec type"},
      {"rule action",
       0x100,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       actionReadBack,
       "invalid rule action"},
  };
  for (const Table& t : tables) {
    // Kind 0 of a protocol record stands for none: nothing is read.
    for (uint32_t code = t.base == std::string("protocol") ? 1 : 0; code < t.codes; ++code) {
      SCOPED_TRACE(std::string(t.base) + " " + std::to_string(code));
      if (t.registered.count(code)) {
        uint32_t written = UINT32_MAX;
        EXPECT_EQ(refusal([&] { written = t.readBack(code); }).status, 0);
        EXPECT_EQ(written, code);
      } else {
        EXPECT_EQ(refusal([&] { t.readBack(code); }).message,
                  t.unknown + ": " + std::to_string(code));
      }
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
