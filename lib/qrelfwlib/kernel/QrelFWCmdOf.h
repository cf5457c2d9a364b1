// The base of a command class of one catalogue operation: its opcode and the
// fixed part of its body are the operation's row, and a row the catalogue
// does not list, or one the library never sends, does not compile.  `Base`
// is a shared shape of several commands, or CQrelFWCmd itself.
#pragma once

#include <cstdint>

#include "kernel/QrelFWCmd.h"
#include "wire/OperationCatalogue.h"

namespace QrelFirewall {

template <typename Op, typename Base = CQrelFWCmd>
class CQrelFWCmdOf : public Base {
  static_assert(OperationCatalogue::Lists(Op::kRow), "the catalogue does not list the operation");
  static_assert(Op::kRow.replySize != 0, "the library does not send the operation");

 public:
  // The fields of the operation's body, by name.
  using Body = Op;
  static constexpr uint32_t kOpcode = Op::kRow.number;
  static constexpr uint32_t kBodySize = Op::kRow.replySize;

  using Base::Base;

  uint32_t getOpcode() const final { return kOpcode; }
};

}  // namespace QrelFirewall
