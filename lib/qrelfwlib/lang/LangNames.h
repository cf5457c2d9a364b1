// Names and numbers that commands carry: each is checked against its field
// before it is copied, so a command never holds a cut name or a wrapped number.
#pragma once

#include <cstdint>

#include "lang/LangErrorSink.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

// 32 "ruleset name (%s) is too long" above 63 characters.
FWRuleSetID_t LangRuleSetName(const LangErrorSink& sink, const char* name);

// 32 "addrset name (%s) is too long" above 35 characters.
FWAddrSetID_t LangAddrSetName(const LangErrorSink& sink, const char* name);

// A number that must fit 32 bits: 17 with `message` when it does not.
uint32_t LangWord(const LangErrorSink& sink, int64_t number, const char* message);

}  // namespace QrelFirewall
