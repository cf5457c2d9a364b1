// Records as the kernel might send them, malformed in any way, through the
// model's readers and renderers: a record is refused or read, and what was
// read writes a record that reads back as an object writing the same bytes
// (a record may hold more than its writer keeps, so the first text may differ).
// The first byte picks the record kind; the second sizes output buffers.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "byteorder/ByteOrder.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWAddressList.h"
#include "model/QrelFWProtocolSpec.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleAction.h"
#include "qrelfw/FWRender.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFlowExclusion.h"
#include "support/QrelFWSslNames.h"

using namespace QrelFirewall;

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Writes `object`, reads the bytes back with `read` and writes again: the
// second record must equal the first.
template <typename Object, typename Read>
void writesBackAsItself(const Object& object, uint32_t size, Read read) {
  // Both buffers have the full record size, but only the bytes reported as written are compared.
  // The fuzz input itself is not compared, since reading may drop some of it; from the first
  // written record on, nothing more may change.
  std::vector<uint8_t> first(size), second(size);
  uint32_t written = 0;
  require(object.toMessage(first.data(), size, &written));
  require(written <= size);
  std::unique_ptr<Object> again(read(first.data(), written));
  require(again != nullptr);
  uint32_t rewritten = 0;
  require(again->toMessage(second.data(), size, &rewritten));
  require(rewritten == written && std::memcmp(first.data(), second.data(), written) == 0);
}

template <typename Record>
Record recordOf(const uint8_t* data, size_t size) {
  // Input shorter than the record leaves the rest zero, and longer input is cut at the record's
  // size. The copy also spares the readers a pointer into unaligned input.
  Record r{};
  std::memcpy(r.raw, data, size < sizeof r.raw ? size : sizeof r.raw);
  return r;
}

void address(const uint8_t* data, size_t size) {
  const FWAddress_t record = recordOf<FWAddress_t>(data, size);
  std::unique_ptr<CQrelFWAddress> a(CQrelFWAddress::newFromMsgBuf(&record));
  // The length is ignored because this record has a fixed size; the buffer holds all of it even if
  // fewer bytes were written.
  writesBackAsItself(*a, FWAddress_t::kSize, [](const uint8_t* bytes, uint32_t) {
    return CQrelFWAddress::newFromMsgBuf(reinterpret_cast<const FWAddress_t*>(bytes));
  });
}

void protocolSpec(const uint8_t* data, size_t size) {
  std::unique_ptr<CQrelFWProtocolSpec> spec(
      CQrelFWProtocolSpec::newFromMsgBuf(data, static_cast<int>(size)));
  // Here null is a refusal too, beside the exception that the entry point catches.
  if (spec == nullptr) return;
  // The payload follows a two-byte header in a rule area.
  std::vector<uint8_t> first(64), second(64);
  // `written` counts the payload alone, so 62 is what remains of 64 bytes after the header, and
  // the reader is given `written + 2`.
  uint32_t written = 0, rewritten = 0;
  ByteOrder::LE::put16(first.data(), 0, spec->recordHeader());
  require(spec->toMessage(first.data() + 2, 62, &written));
  std::unique_ptr<CQrelFWProtocolSpec> again(
      CQrelFWProtocolSpec::newFromMsgBuf(first.data(), static_cast<int>(written + 2)));
  require(again != nullptr);
  ByteOrder::LE::put16(second.data(), 0, again->recordHeader());
  require(again->toMessage(second.data() + 2, 62, &rewritten));
  // Compares all 64 bytes, header and unused tail included. Both buffers start as zeros, so a
  // stray write past the payload in only one of them shows as well.
  require(first == second);
}

void ruleAction(const uint8_t* data, size_t size) {
  const FWRuleAction_t record = recordOf<FWRuleAction_t>(data, size);
  std::unique_ptr<CQrelFWRuleAction> action(CQrelFWRuleAction::newFromMsgBuf(&record));
  writesBackAsItself(*action, FWRuleAction_t::kSize, [](const uint8_t* bytes, uint32_t) {
    return CQrelFWRuleAction::newFromMsgBuf(reinterpret_cast<const FWRuleAction_t*>(bytes));
  });
}

void rule(const uint8_t* data, size_t size) {
  const FWRule_t record = recordOf<FWRule_t>(data, size);
  std::unique_ptr<CQrelFWRule> r(CQrelFWRule::newFromMsgBuf(&record));
  writesBackAsItself(*r, FWRule_t::kSize, [](const uint8_t* bytes, uint32_t) {
    return CQrelFWRule::newFromMsgBuf(reinterpret_cast<const FWRule_t*>(bytes));
  });
}

// Address records back to back, rendered into a buffer of `bufSize`.
void addressText(const uint8_t* data, size_t size, uint32_t bufSize) {
  // Whole records only; leftover bytes at the end are dropped, and a count of 0 is still passed
  // on.
  const size_t count = size / FWAddress_t::kSize;
  std::vector<FWAddress_t> records(count);
  for (size_t i = 0; i < count; ++i)
    records[i] = recordOf<FWAddress_t>(data + i * FWAddress_t::kSize, FWAddress_t::kSize);
  std::vector<char> buf(bufSize);
  FW_GetAddressString(records.data(), static_cast<uint32_t>(count), buf.data(), bufSize);
  // Text that does not fit must be cut with its terminator inside the buffer. A buffer of size 0
  // has no room for one, so it is exempt.
  require(bufSize == 0 || std::memchr(buf.data(), 0, bufSize) != nullptr);
}

void addressSet(const uint8_t* data, size_t size, uint8_t variant) {
  const size_t count = size / FWAddress_t::kSize;
  std::vector<FWAddress_t> records(count);
  for (size_t i = 0; i < count; ++i)
    records[i] = recordOf<FWAddress_t>(data + i * FWAddress_t::kSize, FWAddress_t::kSize);
  FWAddrSetID_t id{};
  // Copies the eight letters without their terminator; any remaining bytes of the id are zero from
  // the initializer.
  std::memcpy(id.id, "fuzz-set", 8);
  const FWAddrSetType_t kind = (variant & 1) ? FW_ADDRSET_TYPE_MAC : FW_ADDRSET_TYPE_IP;
  std::unique_ptr<CQrelFWAddressList> list(
      CQrelFWAddressList::newAddressList(kind, id, records.data(), static_cast<uint32_t>(count)));
  if (list == nullptr) return;
  // The text is thrown away; the call is made only to run the renderer over the list.
  list->toString();
  // The list states its own size, and writing must succeed in exactly that many bytes, so
  // getMsgSize and toMessage have to agree.
  std::vector<uint8_t> out(list->getMsgSize());
  require(list->toMessage(out.data(), static_cast<uint32_t>(out.size()), nullptr));
}

// A printing hook whose context is the caller's buffer, which must hold 256 bytes. Each call
// writes from the start, over the text before it. Like vsnprintf, it returns the length before any
// cut.
int printInto(void* context, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(static_cast<char*>(context), 256, format, args);
  va_end(args);
  return n;
}

void flowExclusionAndSsl(const uint8_t* data, size_t size, uint32_t bufSize) {
  const FWFlowExclusion_t record = recordOf<FWFlowExclusion_t>(data, size);
  char line[256];
  PrintFlowExclusion(printInto, line, &record);
  // Goes to the stdout that silence() has redirected, so the long form runs through a real stream
  // without showing.
  PrintFlowExclusionLong(std::fprintf, stdout, &record);
  // The extra byte keeps the buffer from being empty, so a terminator can be demanded for every
  // size, even when `bufSize` is 0.
  std::vector<char> out(bufSize + 1);
  sslinfo2string(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), out.data(),
                 bufSize + 1);
  require(std::memchr(out.data(), 0, out.size()) != nullptr);
}

// Runs once per process, through the static in the entry point. The name tables are filled here,
// before any input reaches sslinfo2string; the returned value only serves to initialize that
// static.
bool setUp() {
  FuzzQuiet::silence();
  InitSslVersionNames();
  InitCipherSuiteNames();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  // Two control bytes must be present before they are read and skipped; the upper limit keeps each
  // run short.
  if (size < 2 || size > 8192) return 0;
  const uint8_t selector = data[0];
  // Gives 0 to 2040 in steps of 8, so empty and very small buffers come up as well as roomy ones.
  const uint32_t bufSize = data[1] * 8u;
  data += 2;
  size -= 2;
  try {
    // The remainder picks the kind, with 6 falling to the default. The quotient is left over as a
    // variant for address sets: selector 5 gives 5 / 7 = 0, an IP set, and selector 12 gives 12 /
    // 7 = 1, a MAC set.
    switch (selector % 7) {
      case 0:
        address(data, size);
        break;
      case 1:
        protocolSpec(data, size);
        break;
      case 2:
        ruleAction(data, size);
        break;
      case 3:
        rule(data, size);
        break;
      case 4:
        addressText(data, size, bufSize);
        break;
      case 5:
        addressSet(data, size, selector / 7);
        break;
      default:
        flowExclusionAndSsl(data, size, bufSize);
        break;
    }
  } catch (const CQrelFWException&) {
    // A refusal, the library's way.
  }
  // Refused and accepted records end alike; only a trap, a sanitizer report or an exception of
  // another type counts as a failure.
  return 0;
}
