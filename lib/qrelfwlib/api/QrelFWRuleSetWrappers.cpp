// FW_* calls over the ruleset commands.
#include <cstring>

#include "api/QrelFWCmdWrapper.h"
#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdClearRootRuleSet.h"
#include "kernel/QrelFWCmdClearRuleSet.h"
#include "kernel/QrelFWCmdClearRuleSetJump.h"
#include "kernel/QrelFWCmdCreateRuleSet.h"
#include "kernel/QrelFWCmdDestroyAllRuleSet.h"
#include "kernel/QrelFWCmdDestroyRuleSet.h"
#include "kernel/QrelFWCmdGetRootRuleSet.h"
#include "kernel/QrelFWCmdGetRuleCountOfRuleSet.h"
#include "kernel/QrelFWCmdGetRuleSetCount.h"
#include "kernel/QrelFWCmdGetRuleSetJump.h"
#include "kernel/QrelFWCmdGetRuleSetList.h"
#include "kernel/QrelFWCmdRuleType.h"
#include "kernel/QrelFWCmdSetRootRuleSet.h"
#include "kernel/QrelFWCmdSetRuleSetJump.h"
#include "qrelfw/FWRuleSets.h"
#include "support/QrelFWException.h"
#include "wire/OperationCatalogue.h"

using namespace QrelFirewall;
namespace Op = OperationCatalogue;

namespace {

// Makes the copy-out step for replies whose result is one little-endian 32-bit word. It is called
// while the wrapper's arguments are being built, before the null check has run, so it may only
// store the pointer; the write happens when a reply is handed to the returned function.
auto wordAt(uint32_t* out, size_t offset) {
  return [out, offset](const uint8_t* reply) { *out = ByteOrder::LE::get32(reply, offset); };
}

}  // namespace

// The pointer and the count must agree: null with 0 creates a ruleset without rules, while null
// with 3, or a real pointer with 0, is refused. The records are converted to rule objects before
// the command is built.
FWStatus_t FW_CreateRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                            FWRuleSetID_t target, uint32_t count, const FWRule_t* rules) {
  return RunCommandWrapper(
      "FW_CreateRuleSet", lib, param, [&] { return (rules != nullptr) == (count != 0); },
      [&] {
        // The message's limit comes before the records it counts are read.
        if (!CmdBody::fits(count, Op::CreateRuleSet::kEntrySize, Op::CreateRuleSet::kRules))
          throw CIntegerOverflowException("number of rules", static_cast<int>(count));
        // The unique_ptr frees the list if converting a record or building the command throws. It
        // is released only once the command exists, and from then on this function no longer frees
        // the list.
        auto list = std::make_unique<CQrelFWRuleList>(name);
        for (uint32_t i = 0; i < count; ++i) list->addRule(CQrelFWRule::newFromMsgBuf(&rules[i]));
        auto* cmd = new CQrelFWCmdCreateRuleSet(port, name, target, list.get());
        list.release();
        return cmd;
      },
      [&](const uint8_t* reply) {
        // The level is tested first so that the name string is not built for nothing. The number
        // logged is the one the reply reports, not the count that was asked for.
        if (LogLevel(FW_LOG_API) > 0)
          Log(LOG_DEBUG, "[DEBUG(%s)] created ruleset %s with %d rules\n", LogName(FW_LOG_API),
              CmdBody::name(name.id, 0, FWRuleSetID_t::kSize).c_str(),
              static_cast<int>(ByteOrder::LE::get32(reply, Op::CreateRuleSet::kTaken)));
      });
}

// The three outputs are required together, even when the caller wants just one of them.
FWStatus_t FW_GetRootRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                             FWRuleSetID_t* layer3, FWRuleSetID_t* layer2, uint32_t* word) {
  return RunCommandWrapper(
      "FW_GetRootRuleSet", lib, param,
      [&] { return layer3 != nullptr && layer2 != nullptr && word != nullptr; },
      [&] { return new CQrelFWCmdGetRootRuleSet(port); },
      [&](const uint8_t* reply) {
        // Ids are copied as raw bytes of fixed size, with no terminator added, so they must not be
        // taken for C strings.
        std::memcpy(layer3->id, reply + Op::GetRootRuleSet::kLayer3, FWRuleSetID_t::kSize);
        std::memcpy(layer2->id, reply + Op::GetRootRuleSet::kLayer2, FWRuleSetID_t::kSize);
        *word = ByteOrder::LE::get32(reply, Op::GetRootRuleSet::kWord);
      });
}

// Both layers' ids travel in one command, so changing one layer means passing the other layer's id
// as well. FW_GetRootRuleSet reads the pair back.
FWStatus_t FW_SetRootRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t layer3,
                             FWRuleSetID_t layer2) {
  return RunCommandWrapper(
      "FW_SetRootRuleSet", lib, param, NoArguments,
      [&] { return new CQrelFWCmdSetRootRuleSet(port, layer3, layer2); }, NoCopyOut);
}

// With no pointer to check and no result to hand back, success shows in the status alone.
FWStatus_t FW_ClearRootRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param) {
  return RunCommandWrapper(
      "FW_ClearRootRuleSet", lib, param, NoArguments,
      [&] { return new CQrelFWCmdClearRootRuleSet(port); }, NoCopyOut);
}

// The id is passed by value, so there is no pointer to test, and its contents are not examined
// before the command is built.
FWStatus_t FW_DestroyRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name) {
  return RunCommandWrapper(
      "FW_DestroyRuleSet", lib, param, NoArguments,
      [&] { return new CQrelFWCmdDestroyRuleSet(port, name); }, NoCopyOut);
}

// The result word is required even if the caller has no use for it; a null pointer is refused as a
// bad argument.
FWStatus_t FW_DestroyAllRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                uint32_t* result) {
  return RunCommandWrapper(
      "FW_DestroyAllRuleSet", lib, param, [&] { return result != nullptr; },
      [&] { return new CQrelFWCmdDestroyAllRuleSet(port); },
      wordAt(result, Op::DestroyAllRuleSet::kResult));
}

// The count can serve to size the buffer for FW_GetRuleSetList, but the two are separate commands,
// so the number of rulesets may change between them.
FWStatus_t FW_GetRuleSetCount(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetRuleSetCount", lib, param, [&] { return count != nullptr; },
      [&] { return new CQrelFWCmdGetRuleSetCount(port); },
      wordAt(count, Op::GetRuleSetCount::kCount));
}

// Reads one page of names: max entries from start. The caller's buffer must have room for max
// entries of Op::GetRuleSetList::kEntrySize bytes, since its size is not passed in.
FWStatus_t FW_GetRuleSetList(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t max,
                             uint32_t start, void* names, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetRuleSetList", lib, param,
      [&] { return names != nullptr && max != 0 && count != nullptr; },
      [&] { return new CQrelFWCmdGetRuleSetList(port, max, start); },
      [&](const uint8_t* reply) {
        // The reply's own count is limited to max before it sizes the copy. If max is 8 and the
        // reply claims 10, 8 entries are copied and 8 is reported.
        const uint32_t n = CmdBody::returned(reply, Op::GetRuleSetList::kReturned, max);
        std::memcpy(names, reply + Op::GetRuleSetList::kNames,
                    static_cast<size_t>(n) * Op::GetRuleSetList::kEntrySize);
        *count = n;
      });
}

// Both ids are built into the command: first the ruleset that gets the jump, then its target.
// Swapping them would still compile, because they have the same type.
FWStatus_t FW_SetRuleSetJump(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                             FWRuleSetID_t target) {
  return RunCommandWrapper(
      "FW_SetRuleSetJump", lib, param, NoArguments,
      [&] { return new CQrelFWCmdSetRuleSetJump(port, name, target); }, NoCopyOut);
}

// The target is written only in the copy-out step, as raw id bytes.
FWStatus_t FW_GetRuleSetJump(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                             FWRuleSetID_t* target) {
  return RunCommandWrapper(
      "FW_GetRuleSetJump", lib, param, [&] { return target != nullptr; },
      [&] { return new CQrelFWCmdGetRuleSetJump(port, name); },
      [&](const uint8_t* reply) {
        std::memcpy(target->id, reply + Op::GetRuleSetJump::kTarget, FWRuleSetID_t::kSize);
      });
}

// Needs just the ruleset's own id; the target that FW_SetRuleSetJump was given does not have to be
// known.
FWStatus_t FW_ClearRuleSetJump(FWLibHandle_t lib, pyx_port_t* port, void* param,
                               FWRuleSetID_t name) {
  return RunCommandWrapper(
      "FW_ClearRuleSetJump", lib, param, NoArguments,
      [&] { return new CQrelFWCmdClearRuleSetJump(port, name); }, NoCopyOut);
}

// Unlike FW_ClearRuleSetJump, this command's reply carries a word for the caller, so result must
// not be null.
FWStatus_t FW_ClearRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                           uint32_t* result) {
  return RunCommandWrapper(
      "FW_ClearRuleSet", lib, param, [&] { return result != nullptr; },
      [&] { return new CQrelFWCmdClearRuleSet(port, name); },
      wordAt(result, Op::ClearRuleSet::kResult));
}

// The rule type is checked against its inclusive maximum before a command is built: kFWMaxRuleType
// itself passes and the next value is refused.
FWStatus_t FW_GetRuleCountOfRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                    FWRuleSetID_t name, uint32_t ruleType, uint32_t* count) {
  return RunCommandWrapper(
      "FW_GetRuleCountOfRuleSet", lib, param,
      [&] { return count != nullptr && ruleType <= kFWMaxRuleType; },
      [&] { return new CQrelFWCmdGetRuleCountOfRuleSet(port, name, ruleType); },
      wordAt(count, Op::GetRuleCountOfRuleSet::kCount));
}
