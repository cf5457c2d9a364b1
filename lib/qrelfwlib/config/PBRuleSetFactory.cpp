/*
 * Builds ruleset configurations from memory or from a file path and hands each to the caller as an
 * owned base-class pointer.
 */
#include "config/PBRuleSetFactory.h"

#include "config/QrelFWProtoBufRuleSet.h"

namespace QrelFirewall {

std::unique_ptr<CQrelFWProtoBuf> NewPBRuleSet(const void* data, uint32_t length) {
  return std::make_unique<CQrelFWProtoBufRuleSet>(data, length);
}

std::unique_ptr<CQrelFWProtoBuf> NewPBRuleSet(const char* path) {
  return std::make_unique<CQrelFWProtoBufRuleSet>(path);
}

}  // namespace QrelFirewall
