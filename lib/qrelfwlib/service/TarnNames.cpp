/*
 * Maps enumeration numbers to fixed names for printing. Each public function owns a table and
 * passes it with the number to one shared lookup, which does the bounds check. The strings are
 * literals, so callers may keep the pointers and must not free them.
 */
#include "service/TarnNames.h"

#include <iterator>

namespace QrelTarn {

namespace {

// N is deduced from the array itself, so the bound follows the table when a name is added.
template <size_t N>
const char* Lookup(const char* const (&names)[N], int value) {
  if (value < 0 || static_cast<size_t>(value) >= N) return "none";
  return names[value];
}

}  // namespace

// The number is the index, so names must stay in the enumeration's order; inserting one in the
// middle would rename all that follow.
const char* ImplementationTypeName(int value) {
  static const char* const kNames[] = {
      "wqa filters",         "physical wqa filters",   "edge filters",
      "management plane",    "host based wqa filters", "host based endpoint wqa filters",
      "host based endpoint", "host based vnic",        "host based endpoint vnic",
      "layer2 boundary",     "layer3 boundary",        "logical to physical boundary",
      "saas cloud"};
  return Lookup(kNames, value);
}

const char* TransportTypeName(int value) {
  static const char* const kNames[] = {
      "guxnet3",        "hoke",           "mac redirect",    "gre over ipv4",   "gre over ipv6",
      "wccp over ipv4", "wccp over ipv6", "ipsec over ipv4", "ipsec over ipv6", "pbr"};
  return Lookup(kNames, value);
}

const char* ActionTypeName(int value) {
  static const char* const kNames[] = {"create",   "add", "delete", "replace", "destroy",
                                       "describe", "set", "enable", "disable", "update"};
  return Lookup(kNames, value);
}

const char* RuleActionName(int value) {
  // Balanced DNAT has a name of its own so it never reads as plain DNAT.
  static const char* const kNames[] = {"drop", "pass", "punt", "jumpto", "divert",
                                       "snat", "dnat", "copy", "reject", "dnat balance"};
  // The last index is 9, "dnat balance"; 10 gives "none".
  return Lookup(kNames, value);
}

const char* DirectionName(int value) {
  static const char* const kNames[] = {"in", "out", "inout"};
  return Lookup(kNames, value);
}

}  // namespace QrelTarn
