/*
 * Indexes layer-3 rules by the addresses of their sides, in one trie for each IP family. indexRule
 * turns away rules that reach broadcast or multicast, then addSide files a single address or,
 * through addContainer, each member of a set. getRules pools the hits of all the vNIC's addresses
 * in one set before outputRules merges in the global rules.
 */
#include "trie/QrelFWRuleCacheL3.h"

#include <arpa/inet.h>

#include <algorithm>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWRange.h"

namespace QrelFirewall {

namespace {

// The first `bits` bits of the payload and of `group` agree.
bool sharesLeadingBits(const FWAddress_t& address, const uint8_t* group, unsigned bits) {
  // Bits count from the top of the first byte, so i = 9 tests 0x40 of the second byte. With zero
  // bits everything agrees, which is how a /0 network reaches every group.
  for (unsigned i = 0; i < bits; ++i) {
    uint8_t bit = static_cast<uint8_t>(0x80u >> (i % 8));
    if ((address.payload()[i / 8] & bit) != (group[i / 8] & bit)) return false;
  }
  return true;
}

// A network that overlaps 224.0.0.0/4 or ff00::/8, or holds 255.255.255.255.
bool networkReachesGroup(const FWAddress_t& address) {
  static const uint8_t kIPv4Multicast[4] = {0xe0, 0, 0, 0};
  static const uint8_t kIPv4Broadcast[4] = {0xff, 0xff, 0xff, 0xff};
  static const uint8_t kIPv6Multicast[1] = {0xff};
  if (address.type() == FW_ADDR_IPV4_CIDR) {
    // The cap keeps the comparison inside the four-byte tables when the record carries a larger
    // prefix.
    unsigned prefix = std::min<unsigned>(address.raw[FWAddress_t::kIPv4PrefixOffset], 32);
    return sharesLeadingBits(address, kIPv4Multicast, std::min(prefix, 4u)) ||
           sharesLeadingBits(address, kIPv4Broadcast, prefix);
  }
  if (address.type() == FW_ADDR_IPV6_CIDR) {
    // No cap is needed here, as at most 8 bits are compared.
    unsigned prefix = address.raw[FWAddress_t::kIPv6PrefixOffset];
    return sharesLeadingBits(address, kIPv6Multicast, std::min(prefix, 8u));
  }
  return false;
}

bool reachesGroup(const FWAddress_t& address) {
  return IsBroadcastAddress(&address) || IsMulticastAddress(&address) ||
         networkReachesGroup(address);
}

}  // namespace

bool CQrelFWRuleCacheL3::addAddress(const FWAddress_t& address, const PBRule_t* rule) {
  switch (address.type()) {
    case FW_ADDR_IPV4:
    case FW_ADDR_IPV4_CIDR:
      return mIPv4.insertAddress(address, rule);
    case FW_ADDR_IPV6:
    case FW_ADDR_IPV6_CIDR:
      return mIPv6.insertAddress(address, rule);
    // Ranges in a container end here, which makes the whole rule global.
    default:
      Log(LOG_WARNING, "[WARN] cannot optimize address type %d\n", address.type());
      return false;
  }
}

bool CQrelFWRuleCacheL3::addSide(const FWAddress_t& address, const PBRule_t* rule,
                                 const FWRuleCacheContainers_t& containers,
                                 const FWRuleCacheComposites_t& composites) {
  switch (address.type()) {
    case FW_ADDR_IPV4:
    case FW_ADDR_IPV6:
    case FW_ADDR_IPV4_CIDR:
    case FW_ADDR_IPV6_CIDR:
      return addAddress(address, rule);
    case FW_ADDR_ADDRSET:
      return addContainer(
          "IP", ByteOrder::LE::getText(address.payload(), 0, FWAddress_t::kPayloadSize), rule,
          containers, composites, [this, rule](const FWAddress_t& member) {
            // Members need their own test, because indexRule sees only the record with the set's
            // name. One such member is enough to make the rule global.
            if (reachesGroup(member)) {
              if (LogLevel(FW_LOG_CACHE) > 0)
                Log(LOG_DEBUG, "[DEBUG(%s)] IP container has broadcasting/multicasting address\n",
                    LogName(FW_LOG_CACHE));
              return false;
            }
            return addAddress(member, rule);
          });
    default:
      return false;
  }
}

bool CQrelFWRuleCacheL3::indexRule(const PBRule_t* rule, const FWRuleCacheContainers_t& containers,
                                   const FWRuleCacheComposites_t& composites) {
  if (LogLevel(FW_LOG_CACHE) > 1)
    Log(LOG_DEBUG, "[DEBUG(%s)] Adding L3 rule %u\n", LogName(FW_LOG_CACHE), ruleId(rule));
  FWAddress_t source = ruleSource(rule);
  FWAddress_t destination = ruleDestination(rule);
  // The side checks run before anything is filed, so a rule they refuse leaves no entries. A set
  // that fails later can leave some, which outputRules copes with.
  return hasPlainSides(rule, true) && !reachesGroup(source) && !reachesGroup(destination) &&
         addSide(source, rule, containers, composites) &&
         addSide(destination, rule, containers, composites);
}

bool CQrelFWRuleCacheL3::getRules(const std::vector<const FWAddress_t*>& addresses,
                                  std::vector<const PBRule_t*>& rules) const {
  FWRuleCacheSet_t found;
  for (const FWAddress_t* address : addresses) {
    bool ipv4 = address != nullptr && address->type() == FW_ADDR_IPV4;
    // Null, a network or any other type ends the lookup with no rules put out, even if earlier
    // addresses had hits.
    if (!ipv4 && (address == nullptr || address->type() != FW_ADDR_IPV6)) {
      rules.clear();
      return false;
    }
    char text[INET6_ADDRSTRLEN] = "";
    // The text serves the log messages only; the lookup uses the record. The buffer is sized for
    // IPv6 and so holds either family.
    inet_ntop(ipv4 ? AF_INET : AF_INET6, address->payload(), text, sizeof text);
    if (LogLevel(FW_LOG_CACHE) > 0)
      Log(LOG_DEBUG, "[DEBUG(%s)] Looking for L3 rules in cache for %s\n", LogName(FW_LOG_CACHE),
          text);
    // A miss is not a failure: the global rules are still returned. Hits add to the set, so a rule
    // matched by two addresses is kept once.
    if (!(ipv4 ? mIPv4 : mIPv6).findAddress(*address, found))
      Log(LOG_INFO, "[INFO] There are no L3 rules in cache for %s\n", text);
  }
  outputRules(found, rules);
  return true;
}

void CQrelFWRuleCacheL3::dump(FILE* out) const {
  if (LogLevel(FW_LOG_CACHE) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Walking IPv4 trie\n", LogName(FW_LOG_CACHE));
  mIPv4.dump(out);
  if (LogLevel(FW_LOG_CACHE) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Walking IPv6 trie\n", LogName(FW_LOG_CACHE));
  mIPv6.dump(out);
}

}  // namespace QrelFirewall
