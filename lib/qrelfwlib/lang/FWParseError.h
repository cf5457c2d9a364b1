// FWParseError_t: the lexical-error record a parse's caller zeroes, the
// scanner fills when it refuses a token, and the parser's error reporter reads.
#pragma once

#include <cstddef>

#include "qrelfw/FWStatus.h"

struct FWParseError_t {
  static constexpr size_t kMessageSize = 256;
  FWStatus_t status;
  char message[kMessageSize];
};
static_assert(sizeof(FWParseError_t) == 260, "FWParseError_t must stay 260 bytes");
