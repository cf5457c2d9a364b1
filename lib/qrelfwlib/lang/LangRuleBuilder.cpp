#include "lang/LangRuleBuilder.h"

#include <netdb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "kernel/QrelFWCmdList.h"
#include "lang/LangAddressActions.h"
#include "lang/LangFacts.h"
#include "lang/LangNames.h"
#include "lang/LangParseContext.h"
#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWObjectType.h"
#include "model/QrelFWRuleActionPlain.h"

namespace QrelFirewall {

namespace {

// A rule is read inside the command that carries it, after that command's
// designator: the sets made for the rule go where the rule goes.
const pyx_port_t* carrierPort() {
  LangParseContext* context = LangParseContext::current();
  return context != nullptr ? context->carrierPort() : nullptr;
}

// Appends the command of a range's address set to the parse's list and puts
// a reference to that set in the range's place.
void replaceRange(const LangErrorSink& sink, const char* prefix, int32_t id,
                  std::unique_ptr<CQrelFWAddress>& address) {
  // Most addresses are no range: spare them the name's formatting.
  if (!address) return;  // any
  const uint32_t type = address->getType();
  if (type != FW_OBJ_ADDRESS_IPV4_RANGE && type != FW_OBJ_ADDRESS_IPV6_RANGE) return;
  char name[36];
  std::snprintf(name, sizeof name, "%s%d", prefix, id);
  uint8_t negate = 0;
  std::unique_ptr<CQrelFWCmd> command(
      rangeToAddrSetCmd(carrierPort(), name, address.get(), &negate));
  if (!command) return;
  auto reference = std::make_unique<CQrelFWAddrSetID>(name, negate != 0);
  (*sink.cmdList)->add(command.get());
  command.release();
  address = std::move(reference);
}

void replaceNatRange(const LangErrorSink& sink, int32_t id, CQrelFWRuleAction* action) {
  if (!action) return;  // accept
  uint32_t kind = action->getActionId();
  if (kind != CQrelFWRuleAction::kSNAT && kind != CQrelFWRuleAction::kDNAT) return;
  char name[36];
  std::snprintf(name, sizeof name, "target%d", id);
  std::unique_ptr<CQrelFWAddress> range(action->replaceNatAddress(name));
  if (!range) return;
  uint8_t negate = 0;
  std::unique_ptr<CQrelFWCmd> command(rangeToAddrSetCmd(carrierPort(), name, range.get(), &negate));
  if (!command)
    throw CUnsupportedException(FW_STATUS_INTERNAL_ERROR,
                                "failed to replace NAT rule target ip range");
  (*sink.cmdList)->add(command.get());
  command.release();
}

}  // namespace

CQrelFWRule* LangBuildRule(const LangErrorSink& sink, const LangRuleParts& parts) {
  std::unique_ptr<CQrelFWProtocol> protocol(parts.protocol);
  std::unique_ptr<CQrelFWProtocolSpecList> specs(parts.specs);
  std::unique_ptr<CQrelFWAddress> src(parts.src);
  std::unique_ptr<CQrelFWProtocolSpecList> srcPorts(parts.srcPorts);
  std::unique_ptr<CQrelFWAddress> dst(parts.dst);
  std::unique_ptr<CQrelFWProtocolSpecList> dstPorts(parts.dstPorts);
  std::unique_ptr<CQrelFWRuleAction> action(parts.action);

  const uint32_t id = LangWord(sink, parts.id, "rule id value overflows");
  const uint32_t position = LangWord(sink, parts.position, "rule position value overflows");
  // An empty list is left out (null): the rule reads it as empty.
  if (specs) specs->setDirection(0);
  if (srcPorts) srcPorts->setDirection(1);
  if (dstPorts) dstPorts->setDirection(2);

  std::unique_ptr<CQrelFWRule> rule;
  sink.guarded([&] {
    if (*sink.cmdList == nullptr) throw CUnsupportedException(FW_STATUS_INTERNAL_ERROR, "cmd list");
    replaceRange(sink, "src", static_cast<int32_t>(id), src);
    replaceRange(sink, "dst", static_cast<int32_t>(id), dst);
    replaceNatRange(sink, static_cast<int32_t>(id), action.get());
    rule = std::make_unique<CQrelFWRule>(id, static_cast<int32_t>(position), parts.direction,
                                         protocol.get(), specs.get(), src.get(), srcPorts.get(),
                                         dst.get(), dstPorts.get(), action.get());
    protocol.release();
    specs.release();
    src.release();
    srcPorts.release();
    dst.release();
    dstPorts.release();
    action.release();
  });
  rule->markSpecListsGiven();
  if (parts.family != kLangBothFamilies) rule->setAddressFamily(parts.family);
  if (parts.tag != nullptr && parts.tag[0] != '\0') rule->setTag(parts.tag);
  return rule.release();
}

namespace {

// The protocol database is a file read on every lookup, and a script of many
// rules names the same few protocols over and over: each name is looked up
// once per process.  The cache is bounded, so odd names cannot grow it.
std::optional<uint16_t> protocolNumber(const char* name) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::optional<uint16_t>> cache;
  constexpr size_t kMaxCached = 1024;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  protoent entry{};
  protoent* found = nullptr;
  char buffer[1024];
  std::optional<uint16_t> number;
  if (getprotobyname_r(name, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    number = static_cast<uint16_t>(found->p_proto);
  if (cache.size() < kMaxCached) cache.emplace(name, number);
  return number;
}

// A script names the same few protocols rule after rule: the last answers
// are kept per thread, so most lookups take neither the lock nor a hash.
std::optional<uint16_t> recentProtocolNumber(const char* name) {
  // Names are kept zero-padded to 16 bytes and compared as two words.
  struct Answer {
    uint64_t name[2];
    std::optional<uint16_t> number;
  };
  thread_local std::array<Answer, 4> recent{};
  thread_local size_t next = 0;
  const size_t length = strnlen(name, sizeof recent[0].name);
  const bool keepable = length > 0 && length < sizeof recent[0].name;
  uint64_t padded[2] = {0, 0};
  if (keepable) {
    std::memcpy(padded, name, length);
    // An empty slot holds zeros, which no name of one byte or more spells.
    for (const Answer& answer : recent)
      if (answer.name[0] == padded[0] && answer.name[1] == padded[1]) return answer.number;
  }
  const std::optional<uint16_t> number = protocolNumber(name);
  if (keepable) {
    Answer& slot = recent[next];
    std::memcpy(slot.name, padded, sizeof padded);
    slot.number = number;
    next = (next + 1) % recent.size();
  }
  return number;
}

}  // namespace

void LangCheckPort(const LangErrorSink& sink, int64_t port) {
  if (static_cast<uint64_t>(port) > kLangPortMax)
    sink.failf<64>(FW_STATUS_INVALID_L4_PORT, "TCP/UDP port number (%d) is invalid",
                   static_cast<int32_t>(port));
}

void LangCheckPortRange(const LangErrorSink& sink, const LangNumberRange& range) {
  LangCheckPort(sink, static_cast<uint32_t>(range.low));
  LangCheckPort(sink, static_cast<uint32_t>(range.high));
}

CQrelFWProtocolSpecList* LangSpecListOf(const LangErrorSink& sink,
                                        std::unique_ptr<CQrelFWProtocolSpec> spec) {
  std::unique_ptr<CQrelFWProtocolSpecList> list;
  sink.guarded([&] {
    list = std::make_unique<CQrelFWProtocolSpecList>(0);
    list->add(spec.get());
    spec.release();
  });
  return list.release();
}

CQrelFWRuleAction* LangFlaggedAction(const LangErrorSink& sink,
                                     std::unique_ptr<CQrelFWRuleAction> action,
                                     LangActionFlags flags) {
  if (!action && flags.flags != 0)
    sink.guarded([&] { action = std::make_unique<CQrelFWRuleActionAccept>(); });
  if (action) {
    if (flags.flags & kLangActionFlag<KW_LOG>) action->setLog();
    if (flags.flags & kLangActionFlag<KW_COPY>) action->setCopy();
    if (flags.flags & kLangActionFlag<KW_NOFLOW>) action->setNoflow();
    if ((flags.flags & kLangApplicationFlag) && flags.application != 0)
      action->setDynapp(flags.application);
  }
  return action.release();
}

uint16_t LangProtocolNumber(const LangErrorSink& sink, const char* name) {
  const std::optional<uint16_t> number = recentProtocolNumber(name);
  if (!number) sink.failf<64>(FW_STATUS_UNKNOWN_PROTOCOL_NAME, "unknown protocol (%s)", name);
  return *number;
}

}  // namespace QrelFirewall
