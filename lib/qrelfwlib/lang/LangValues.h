// The plain values that tokens and nonterminals carry on the parser's stack.
// Anything larger than one word lives in the parse's arena and travels as a
// pointer, so that every stack entry stays one word (LangParse.cpp).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

struct LangNumberRange {
  int32_t low;
  int32_t high;
};

// Both ends in network order.
struct LangIPv4Range {
  in_addr low;
  in_addr high;
};

struct LangIPv6Range {
  in6_addr low;
  in6_addr high;
};

struct LangEtherPair {
  fw_ether_t first;
  fw_ether_t second;
};

// A "UUID:port" token: the uuid in spaced form and the index as written.
struct LangVnicPort {
  char id[64];
  int32_t index;
};

// An IPv4 address in network order and a port in host order.
struct LangIPPort {
  in_addr address;
  uint16_t port;
};

// A rule action's flags and its application, as LangFacts.h gives them.
struct LangActionFlags {
  uint16_t flags;
  uint16_t application;
};

}  // namespace QrelFirewall
