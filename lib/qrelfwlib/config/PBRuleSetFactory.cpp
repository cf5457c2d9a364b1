#include "config/PBRuleSetFactory.h"

#include "support/QrelFWException.h"

namespace QrelFirewall {

std::unique_ptr<CQrelFWProtoBuf> NewPBRuleSet(const void*, uint32_t) {
  throw CUnsupportedException("ruleset configuration");
}

std::unique_ptr<CQrelFWProtoBuf> NewPBRuleSet(const char*) {
  throw CUnsupportedException("ruleset configuration");
}

}  // namespace QrelFirewall
