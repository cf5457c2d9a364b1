// One tarn rule turned into the 330-byte kernel rule record, for the
// ruleset configurations and for the rule service.
//
// The address sides and the appliedOn names depend on the containers of the
// ruleset that holds the rule, so the conversion asks its owner through
// IQrelFWRuleSetSides.  Every refusal is thrown as the library exception that
// carries its status and text; nothing is logged here but the debug trace and
// the warnings about fields the kernel ignores.
#pragma once

#include <cstdint>
#include <string>

#include "qrelfw/FWAddress.h"
#include "trie/PBRule.h"

namespace tarn {
class AddressSpec;
class Rule;
}  // namespace tarn

namespace QrelFirewall {

class IQrelFWRuleSetSides {
 public:
  virtual ~IQrelFWRuleSetSides() = default;
  // Writes the record of one rule side; throws on a refusal.
  virtual void convertAddressSpec(const tarn::AddressSpec& spec, FWAddress_t* out, int32_t ruleId,
                                  bool isLayer2, bool isSrc) = 0;
  virtual bool hasTag(const std::string& name) const = 0;
  virtual bool hasHostSet(const std::string& name) const = 0;
};

// The ruleset's conversion by default.  The rule service sends every rule to
// every port and has kept its own reading of a few fields: each difference is
// one option.
struct RuleRecordOptions {
  // Per-rule trace lines show above this protobuf log level.
  int trace = 1;
  bool traceRuleId = false;
  // Default rules are marked and the vNICs, tags and host sets a rule
  // applies to are collected.
  bool scoped = true;
  // The protocol checks read the number back from the record (an ethertype
  // byte-swapped), ICMP fields are taken on either layer, and the trace shows
  // the number as given.
  bool storedProtocol = false;
  // "a-a" in a port list is taken and written as the port; a negated list is
  // traced before its length is checked.
  bool lenientPorts = false;
  // An address side that is set but empty is warned about and left out; a
  // negated side is not traced.
  bool skipEmptySides = false;
  // Balanced DNAT, pooling from the rule's destination (the address sets it
  // pools from are added to *poolSets); NAT targets are not carried.
  bool serviceActions = false;
  PBStringSet_t* poolSets = nullptr;
};

// Fills out->rule (zeroed first) and, when scoped, the vNICs, tags and host
// sets the rule applies to; throws CQrelFWException.
void ConvertRuleRecord(const tarn::Rule& rule, IQrelFWRuleSetSides& sides, PBRule_t* out,
                       const RuleRecordOptions& options = {});

}  // namespace QrelFirewall
