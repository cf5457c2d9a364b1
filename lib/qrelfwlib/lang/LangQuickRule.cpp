/*
 * Reads rule statements straight from the scanner's buffer and appends the built rules to a list.
 * LangTakeQuickRules drives the loop: it takes the scanner's window, puts a cursor on it, lets a
 * RuleReader read one statement, then appends the rule and moves the scanner past it. The scanner
 * moves only after the append, so a statement given up halfway leaves it where that statement
 * began. The keyword table is built once and shared, and the on/off switch and the counter are
 * process-wide atomics.
 */
#include "lang/LangQuickRule.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

#include "QrelFWParser.hpp"
#include "lang/LangFacts.h"
#include "lang/LangKeywords.h"
#include "lang/LangParseContext.h"
#include "lang/LangRuleBuilder.h"
#include "lang/LangRuleCursor.h"
#include "lang/LangScanValues.h"
#include "lang/LangScannerWindow.h"
#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4CIDR.h"
#include "model/QrelFWAddressIPv6.h"
#include "model/QrelFWProtocolSpecL4Port.h"
#include "model/QrelFWProtocolSpecL4PortRange.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWProtocolSpecStateless.h"
#include "model/QrelFWProtocolSpecTCPFlags.h"
#include "model/QrelFWRuleActionPlain.h"
#include "model/QrelFWRuleList.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Neither atomic guards other data, so relaxed ordering is enough for both.
std::atomic<bool> gQuickRules{true};
std::atomic<size_t> gQuickRulesTaken{0};

// A keyword that stands for a value, ready to be checked in place.
struct ValueWord {
  LangSpellings spellings;
  uint16_t value;
};

// N comes from the table itself, and the order of its entries is kept, which is the order takeOne
// tries them in.
template <size_t N>
std::array<ValueWord, N> valueWords(const LangKeywordValue (&table)[N]) {
  std::array<ValueWord, N> words;
  for (size_t i = 0; i < N; ++i) words[i] = {LangSpellingsOf(table[i].token), table[i].value};
  return words;
}

// The keywords a rule statement is read by.  Where one keyword is expected,
// the word is checked against its spellings instead of being looked up.
struct Keywords {
  LangSpellings rule = LangSpellingsOf(KW_RULE);
  LangSpellings at = LangSpellingsOf(KW_AT);
  // The array lengths follow the keyword tables, so an entry added there is read here without a
  // change.
  std::array<ValueWord, std::size(kLangDirections)> directions = valueWords(kLangDirections);
  std::array<ValueWord, std::size(kLangFamilies)> families = valueWords(kLangFamilies);
  LangSpellings protocol = LangSpellingsOf(KW_PROTOCOL);
  LangSpellings any = LangSpellingsOf(KW_ANY);
  LangSpellings stateless = LangSpellingsOf(KW_STATELESS);
  LangSpellings notWord = LangSpellingsOf(KW_NOT);
  LangSpellings flag = LangSpellingsOf(KW_FLAG);
  LangSpellings from = LangSpellingsOf(KW_FROM);
  LangSpellings to = LangSpellingsOf(KW_TO);
  LangSpellings ip = LangSpellingsOf(KW_IP);
  LangSpellings addrset = LangSpellingsOf(KW_ADDRSET);
  LangSpellings port = LangSpellingsOf(KW_PORT);
  LangSpellings drop = LangSpellingsOf(KW_DROP);
  LangSpellings reject = LangSpellingsOf(KW_REJECT);
  LangSpellings pass = LangSpellingsOf(KW_PASS);
  LangSpellings with = LangSpellingsOf(KW_WITH);
  std::array<ValueWord, std::size(kLangActionFlags)> actionFlags = valueWords(kLangActionFlags);
  std::array<ValueWord, std::size(kLangTcpFlags)> tcpFlags = valueWords(kLangTcpFlags);
};

// Built on first use; the language makes that initialisation thread-safe, and readers may hold
// references into it for the life of the process.
const Keywords& keywords() {
  static const Keywords table;
  return table;
}

// The scanner's conversion; a range it would refuse (reversed, too large)
// records nothing without a sink and ends the quick path.
bool range(const LangRuleToken& token, LangNumberRange* value) {
  if (token.kind != LangQuickKind::kRange) return false;
  return LangScanNumberRange(nullptr, token.text, true, value, RANGE) == RANGE;
}

// Reads one statement; null where the quick path stops.  Every part is
// built as the grammar's action for it builds it.
class RuleReader {
 public:
  // Only references are kept, so the cursor and the sink must outlive the reader.
  RuleReader(LangRuleCursor& in, const LangErrorSink& sink)
      : mIn(in), mSink(sink), mWords(keywords()) {}

  std::unique_ptr<CQrelFWRule> read() {
    int64_t id = 0;
    int64_t position = kLangNoPosition;
    if (!mIn.take(mWords.rule) || !mIn.takeDecimal(&id)) return nullptr;
    // Without "at" the position stays kLangNoPosition; once "at" is taken, a number must follow.
    if (mIn.take(mWords.at) && !mIn.takeDecimal(&position)) return nullptr;
    uint16_t direction = 0;
    if (!takeOne(mWords.directions, &direction)) return nullptr;
    uint16_t family = kLangBothFamilies;
    // The family is optional, so the result is ignored: with no match the default stays, and
    // LangBuildRule then sets no address family.
    takeOne(mWords.families, &family);
    std::unique_ptr<CQrelFWProtocol> protocol = readProtocol();
    if (!protocol) return nullptr;
    std::unique_ptr<CQrelFWProtocolSpecList> specs;
    // "from" directly after the protocol means no spec, and specs stays null. Otherwise one spec
    // is read and "from" must come next.
    if (!mIn.take(mWords.from)) {
      specs = readProtocolSpec();
      if (!specs || !mIn.take(mWords.from)) return nullptr;
    }
    std::unique_ptr<CQrelFWAddress> src;
    std::unique_ptr<CQrelFWProtocolSpecList> srcPorts;
    // The short-circuit order is the order of the words in the statement, so these calls must not
    // be rearranged.
    if (!readAddress(&src) || !readPorts(&srcPorts) || !mIn.take(mWords.to)) return nullptr;
    std::unique_ptr<CQrelFWAddress> dst;
    std::unique_ptr<CQrelFWProtocolSpecList> dstPorts;
    if (!readAddress(&dst) || !readPorts(&dstPorts)) return nullptr;
    std::unique_ptr<CQrelFWRuleAction> action;
    if (!readAction(&action)) return nullptr;
    if (!mIn.takePunct(';')) return nullptr;  // a tag, or anything else
    // LangBuildRule wraps the raw pointers in unique_ptrs before it checks anything, so they are
    // freed even if a check throws. The addresses and actions read here are neither ranges nor
    // NAT, so it has no set command to add to the command list.
    return std::unique_ptr<CQrelFWRule>(
        LangBuildRule(mSink, LangRuleParts{id, position, direction, family, "", protocol.release(),
                                           specs.release(), src.release(), srcPorts.release(),
                                           dst.release(), dstPorts.release(), action.release()}));
  }

 private:
  // One of `words`, and the value it stands for.
  template <size_t N>
  bool takeOne(const std::array<ValueWord, N>& words, uint16_t* value) {
    // The value is written only on a match, which lets callers preset a default.
    for (const ValueWord& word : words) {
      if (mIn.take(word.spellings)) {
        *value = word.value;
        return true;
      }
    }
    return false;
  }

  // Rule_Protocol: "protocol any", "protocol <name>", "protocol <number>".
  std::unique_ptr<CQrelFWProtocol> readProtocol() {
    if (!mIn.take(mWords.protocol)) return nullptr;
    if (mIn.take(mWords.any)) return std::make_unique<CQrelFWProtocol>(false, 0, true, false);
    int64_t number = 0;
    if (mIn.takeDecimal(&number)) {
      // The unsigned compare also refuses a negative number. It has to come before the narrowing,
      // which alone would turn 65542 into 6.
      if (static_cast<uint64_t>(number) > kLangProtocolMax) return nullptr;
      return std::make_unique<CQrelFWProtocol>(true, static_cast<uint16_t>(number), true, false);
    }
    LangRuleToken token;
    if (!mIn.next(&token) || !token.isString()) return nullptr;
    const LangTokenText name(token);
    if (!name.valid()) return nullptr;
    // An unknown name leaves by exception from the lookup, and LangTakeQuickRules catches it.
    return std::make_unique<CQrelFWProtocol>(true, LangProtocolNumber(mSink, name.c_str()), true,
                                             false);
  }

  // Protocol_Spec of one Single_Proto_Spec: "stateless", "[not] flag <flags>".
  std::unique_ptr<CQrelFWProtocolSpecList> readProtocolSpec() {
    std::unique_ptr<CQrelFWProtocolSpec> spec;
    if (mIn.take(mWords.stateless)) {
      spec = std::make_unique<CQrelFWProtocolSpecStateless>();
    } else {
      // "not" is only good before "flag"; after it any other word ends the reading.
      const bool negate = mIn.take(mWords.notWord);
      uint32_t flags = 0;
      if (!mIn.take(mWords.flag) || !readTcpFlags(&flags)) return nullptr;
      spec = std::make_unique<CQrelFWProtocolSpecTCPFlags>(0, static_cast<uint16_t>(flags), negate);
    }
    // LangBuildRule later sets the direction: 0 on this list, 1 on source ports, 2 on destination
    // ports. One helper can therefore serve all three.
    return std::unique_ptr<CQrelFWProtocolSpecList>(LangSpecListOf(mSink, std::move(spec)));
  }

  // Single_TCP_Flag_Or_List: a flag, or flags between braces with a
  // trailing comma allowed.
  bool readTcpFlags(uint32_t* flags) {
    // Flags are ORed into the caller's value, which must start at 0: "{1, 2, 2}" gives 3. A flag
    // is read before the first test for '}', so "{}" is refused.
    if (!mIn.takePunct('{')) return tcpFlag(flags);
    if (!tcpFlag(flags)) return false;
    for (;;) {
      if (mIn.takePunct('}')) return true;
      if (!mIn.takePunct(',')) return false;
      if (mIn.takePunct('}')) return true;
      if (!tcpFlag(flags)) return false;
    }
  }

  // TCP_Flag: a flag's name, or a number that holds flags only.
  bool tcpFlag(uint32_t* flags) {
    uint16_t bit = 0;
    if (takeOne(mWords.tcpFlags, &bit)) {
      *flags |= bit;
      return true;
    }
    int64_t value = 0;
    // The bound is checked before the OR, so the caller can narrow the sum of flags to 16 bits.
    if (!mIn.takeDecimal(&value) || static_cast<uint64_t>(value) > kLangTcpFlagsMax) return false;
    *flags |= static_cast<uint32_t>(value);
    return true;
  }

  // Address_Spec: "any", "[ip] <ipv4>[/<prefix>]", "[ip] <ipv6>",
  // "[addrset] <name>".
  bool readAddress(std::unique_ptr<CQrelFWAddress>* address) {
    if (mIn.take(mWords.any)) return true;  // the rule reads no address as any
    const bool ip = mIn.take(mWords.ip);
    // The two prefixes exclude each other. After "ip" only an address is accepted, after "addrset"
    // only a name; with neither, the token decides.
    const bool addrset = !ip && mIn.take(mWords.addrset);
    LangRuleToken token;
    if (!mIn.next(&token)) return false;
    if (!addrset && (token.kind == LangQuickKind::kIPv4 || token.kind == LangQuickKind::kIPv4Cidr ||
                     token.ipv6)) {
      const LangTokenText text(token);
      if (!text.valid()) return false;
      if (token.ipv6)
        *address = std::make_unique<CQrelFWAddressIPv6>(text.c_str(), false);
      else if (token.kind == LangQuickKind::kIPv4)
        *address = std::make_unique<CQrelFWAddressIPv4>(text.c_str(), false);
      else
        *address = std::make_unique<CQrelFWAddressIPv4CIDR>(text.c_str(), false);
      return true;
    }
    // Reached with an address after "addrset", which is no string, or with a name after "ip"; both
    // are refused.
    if (ip || !token.isString()) return false;
    const LangTokenText name(token);
    if (!name.valid()) return false;
    *address = std::make_unique<CQrelFWAddrSetID>(name.c_str(), false);
    return true;
  }

  // Optional_Port_Spec: "port" and a port, a range or a set of them.
  bool readPorts(std::unique_ptr<CQrelFWProtocolSpecList>* list) {
    // No "port" is a success with the list left null, while false means the statement cannot be
    // read here.
    if (!mIn.take(mWords.port)) return true;
    std::unique_ptr<CQrelFWProtocolSpec> spec;
    int64_t port = 0;
    LangNumberRange ports{};
    LangRuleToken token;
    if (mIn.takeDecimal(&port)) {
      // Checked before the cast, which alone would turn 65616 into port 80.
      LangCheckPort(mSink, port);
      spec = std::make_unique<CQrelFWProtocolSpecL4Port>(0, static_cast<uint16_t>(port), false);
    } else if (!mIn.next(&token)) {
      // From here on the token is consumed, and the branches below test that same token.
      return false;
    } else if (range(token, &ports)) {
      LangCheckPortRange(mSink, ports);
      spec = std::make_unique<CQrelFWProtocolSpecL4PortRange>(
          0, static_cast<uint16_t>(ports.low), static_cast<uint16_t>(ports.high), false);
    } else if (token.isPunct('{')) {
      // Held by its own type until it is filled, because readPortSet needs addPort and
      // addPortRange.
      auto set = std::make_unique<CQrelFWProtocolSpecL4PortSet>(0, false);
      if (!readPortSet(*set)) return false;
      spec = std::move(set);
    } else {
      return false;
    }
    *list = std::unique_ptr<CQrelFWProtocolSpecList>(LangSpecListOf(mSink, std::move(spec)));
    return true;
  }

  // L4_Port_List and its closing brace (a trailing comma allowed).
  bool readPortSet(CQrelFWProtocolSpecL4PortSet& set) {
    // The caller has taken the '{'. Each round needs an entry first, so "{}" is refused, while
    // "{80, 8000-8100,}" adds one port and one range and ends at the brace after the comma.
    for (;;) {
      int64_t port = 0;
      LangNumberRange ports{};
      LangRuleToken token;
      if (mIn.takeDecimal(&port)) {
        LangCheckPort(mSink, port);
        set.addPort(static_cast<uint16_t>(port));
      } else if (mIn.next(&token) && range(token, &ports)) {
        LangCheckPortRange(mSink, ports);
        set.addPortRange(static_cast<uint16_t>(ports.low), static_cast<uint16_t>(ports.high));
      } else {
        return false;
      }
      if (mIn.takePunct('}')) return true;
      if (!mIn.takePunct(',')) return false;
      if (mIn.takePunct('}')) return true;
    }
  }

  // Rule_Action: drop, accept or reject, then "with log|copy|noflow" or
  // nothing.
  bool readAction(std::unique_ptr<CQrelFWRuleAction>* action) {
    // Stays null for a plain accept; LangFlaggedAction creates the accept object only when a flag
    // is set.
    std::unique_ptr<CQrelFWRuleAction> plain;
    if (mIn.take(mWords.drop)) {
      plain = std::make_unique<CQrelFWRuleActionDrop>();
    } else if (mIn.take(mWords.reject)) {
      plain = std::make_unique<CQrelFWRuleActionReject>();
    } else if (!mIn.take(mWords.pass)) {
      return false;
    }
    // The second field, the application, stays 0, so no dynamic application is set. One flag may
    // follow "with"; a second one fails at the ';' check in read.
    LangActionFlags flags{0, 0};
    if (mIn.take(mWords.with) && !takeOne(mWords.actionFlags, &flags.flags)) return false;
    *action = std::unique_ptr<CQrelFWRuleAction>(LangFlaggedAction(mSink, std::move(plain), flags));
    return true;
  }

  LangRuleCursor& mIn;
  const LangErrorSink& mSink;
  const Keywords& mWords;
};

}  // namespace

void LangSetQuickRules(bool on) {
  gQuickRules.store(on, std::memory_order_relaxed);
}

bool LangQuickRules() {
  return gQuickRules.load(std::memory_order_relaxed);
}

size_t LangQuickRulesTaken() {
  return gQuickRulesTaken.load(std::memory_order_relaxed);
}

size_t LangTakeQuickRules(const LangErrorSink& sink, CQrelFWRuleList* list) {
  const LangParseContext* context = LangParseContext::current();
  // The null test on the context must precede its use.
  if (list == nullptr || context == nullptr || !context->quickScan() || !LangQuickRules()) return 0;
  if (LogAnyComponentOn() || LangHasLexicalError(sink.scanner)) return 0;
  // Whatever fails in a statement is the grammar's to report, on its own
  // reading: here a failure only ends the quick path.
  FWStatus_t ignored = FW_STATUS_OK;
  const LangErrorSink quiet{&ignored,     sink.scanner,   sink.source,
                            sink.cmdList, sink.cmdConfig, true};
  size_t taken = 0;
  for (;;) {
    // Fetched anew each round, since resuming the scanner has moved its position.
    const LangScanWindow window = LangScannerWindow(sink.scanner);
    if (window.at == nullptr) break;
    LangRuleCursor in(window.at, window.limit);
    std::unique_ptr<CQrelFWRule> rule;
    try {
      rule = RuleReader(in, quiet).read();
    } catch (const std::bad_alloc&) {
      throw;  // fails the parse, as it would have failed the grammar's reading
    } catch (...) {
      rule.reset();
    }
    if (!rule) break;
    // Released only after the append, so the rule is still freed if addRule throws. That exception
    // is outside the try and reaches the caller.
    list->addRule(rule.get());
    rule.release();
    // The cursor now stands just past the ';', where the next round begins.
    LangScannerResume(sink.scanner, in.at());
    ++taken;
  }
  // One add per call keeps the shared counter out of the loop; a call left by exception adds
  // nothing.
  if (taken > 0) gQuickRulesTaken.fetch_add(taken, std::memory_order_relaxed);
  return taken;
}

}  // namespace QrelFirewall
