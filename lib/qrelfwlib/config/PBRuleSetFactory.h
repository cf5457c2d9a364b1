// How the ProtoBuf_* loaders build a ruleset configuration (type 2), kept
// apart so the loaders need not know the ruleset class.
#pragma once

#include <cstdint>
#include <memory>

#include "config/QrelFWProtoBuf.h"

namespace QrelFirewall {

std::unique_ptr<CQrelFWProtoBuf> NewPBRuleSet(const void* data, uint32_t length);
std::unique_ptr<CQrelFWProtoBuf> NewPBRuleSet(const char* path);

}  // namespace QrelFirewall
