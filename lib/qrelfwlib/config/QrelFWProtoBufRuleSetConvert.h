// One tarn rule turned into the 330-byte kernel rule record.
//
// The address sides and the appliedOn names depend on the containers of the
// ruleset that holds the rule, so the conversion asks that ruleset through
// IQrelFWRuleSetSides.  Every refusal is thrown as the library exception that
// carries its status and text; nothing is logged here but the debug trace.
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

// Fills out->rule (zeroed first) and the vNICs, tags and host sets the rule
// applies to; throws CQrelFWException.
void ConvertRuleRecord(const tarn::Rule& rule, IQrelFWRuleSetSides& sides, PBRule_t* out);

}  // namespace QrelFirewall
