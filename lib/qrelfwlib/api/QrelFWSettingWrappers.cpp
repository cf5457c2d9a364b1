// FW_* calls over the kernel-interface and setting commands.
#include <cstring>

#include "api/QrelFWCmdWrapper.h"
#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdEnableVerbose.h"
#include "kernel/QrelFWCmdGetKifFlags.h"
#include "kernel/QrelFWCmdGetKifStat.h"
#include "kernel/QrelFWCmdGetTCPStrict.h"
#include "kernel/QrelFWCmdGetTimeout.h"
#include "kernel/QrelFWCmdSetAddrSetCfg.h"
#include "kernel/QrelFWCmdSetTimeout.h"
#include "kernel/QrelFWCmdSwitch.h"
#include "qrelfw/FWSettings.h"
#include "wire/OperationCatalogue.h"

using namespace QrelFirewall;
namespace Op = OperationCatalogue;

namespace {

// The frame of the setting calls whose entry line names the handle.
template <typename Check, typename Make, typename CopyOut>
FWStatus_t RunCalledWrapper(const char* name, FWLibHandle_t lib, void* param, Check&& argumentsOk,
                            Make&& make, CopyOut&& copyOut) {
  // The line is written before the handle is tested, so a call with a null handle is logged too.
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s called: lib %p.\n", LogName(FW_LOG_API), name,
        static_cast<void*>(lib));
  // The refusal passes through LogEntryPointResult like every other result, so each entry line has
  // its leaving line.
  if (lib == nullptr) return LogEntryPointResult(name, FW_STATUS_INVALID_LIB_HANDLE);
  // The guard sits inside the result logging: an exception from building the command or copying
  // the reply first becomes a status, and that status is what gets logged.
  return LogEntryPointResult(name, GuardEntryPoint(name, [&] {
                               return EvalCommand(lib, param, argumentsOk, make, copyOut);
                             }));
}

}  // namespace

// The call is described by three callables: the argument check, the factory of the command and the
// copy of the reply. They capture the parameters by reference, so they may only run before this
// function returns. The copy takes FWKifStat_t::kSize bytes from the start of the reply.
FWStatus_t FW_GetKifStat(FWLibHandle_t lib, pyx_port_t* port, void* param, FWKifStat_t* stat) {
  return RunCommandWrapper(
      "FW_GetKifStat", lib, param, [&] { return stat != nullptr; },
      [&] { return new CQrelFWCmdGetKifStat(port); },
      [&](const uint8_t* reply) { std::memcpy(stat->raw, reply, FWKifStat_t::kSize); });
}

// There is no pointer argument to test and no reply to copy, so component and level go to the
// command unchecked here.
FWStatus_t FW_EnableVerboseLog(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t component,
                               uint32_t level) {
  return RunCommandWrapper(
      "FW_EnableVerboseLog", lib, param, NoArguments,
      [&] { return new CQrelFWCmdEnableVerbose(port, component, level); }, NoCopyOut);
}

FWStatus_t FW_ConfigTCPStrict(FWLibHandle_t lib, pyx_port_t* port, void* param, int on) {
  // Any non-zero value switches the setting on, so 2 has the same effect as 1.
  return RunCommandWrapper(
      "FW_ConfigTCPStrict", lib, param, NoArguments,
      [&] { return new CQrelFWCmdConfigTCPStrict(port, on != 0); }, NoCopyOut);
}

FWStatus_t FW_GetTCPStrict(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* on) {
  // Only the lowest bit of the reply byte is reported: 0x03 gives 1 and 0x02 gives 0.
  return RunCommandWrapper(
      "FW_GetTCPStrict", lib, param, [&] { return on != nullptr; },
      [&] { return new CQrelFWCmdGetTCPStrict(port); },
      [&](const uint8_t* reply) { *on = ByteOrder::LE::get8(reply, Op::GetTCPStrict::kOn) & 1u; });
}

FWStatus_t FW_GetKifFlags(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* flags) {
  // The reply is read as little-endian whatever the host's byte order, so the bytes 01 02 00 00
  // give 0x201, or 513.
  return RunCommandWrapper(
      "FW_GetKifFlags", lib, param, [&] { return flags != nullptr; },
      [&] { return new CQrelFWCmdGetKifFlags(port); },
      [&](const uint8_t* reply) { *flags = ByteOrder::LE::get32(reply, Op::GetKifFlags::kFlags); });
}

FWStatus_t FW_SetTimeout(FWLibHandle_t lib, pyx_port_t* port, void* param,
                         const FWTimeout_t* timeouts) {
  // The timeouts are input only, hence NoCopyOut; the command receives the caller's pointer.
  return RunCalledWrapper(
      "FW_SetTimeout", lib, param, [&] { return timeouts != nullptr; },
      [&] { return new CQrelFWCmdSetTimeout(port, timeouts); }, NoCopyOut);
}

FWStatus_t FW_GetTimeout(FWLibHandle_t lib, pyx_port_t* port, void* param, FWTimeout_t* timeouts) {
  // The same structure is used in both directions: the command is built with it, and the reply
  // then overwrites FWTimeout_t::kSize bytes of it.
  return RunCalledWrapper(
      "FW_GetTimeout", lib, param, [&] { return timeouts != nullptr; },
      [&] { return new CQrelFWCmdGetTimeout(port, timeouts); },
      [&](const uint8_t* reply) { std::memcpy(timeouts->raw, reply, FWTimeout_t::kSize); });
}

// cfg is both request and answer. The command is built from it, and the copy step replaces just
// two 32-bit fields, leaving the rest as the caller set it.
FWStatus_t FW_SetAddrSetCfg(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetCfg_t* cfg) {
  return RunCalledWrapper(
      "FW_SetAddrSetCfg", lib, param, [&] { return cfg != nullptr; },
      [&] { return new CQrelFWCmdSetAddrSetCfg(port, cfg); },
      [&](const uint8_t* reply) {
        // The answers have their own offsets in the reply, so they are moved field by field and
        // not copied as one block. Reading and writing both as little-endian keeps the byte order
        // of the raw form.
        ByteOrder::LE::put32(cfg->raw, FWAddrSetCfg_t::kFirstOffset,
                             ByteOrder::LE::get32(reply, Op::SetAddrSetCfg::kFirstAnswer));
        ByteOrder::LE::put32(cfg->raw, FWAddrSetCfg_t::kSecondOffset,
                             ByteOrder::LE::get32(reply, Op::SetAddrSetCfg::kSecondAnswer));
      });
}

FWStatus_t FW_ConfigSharedAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, int on) {
  return RunCommandWrapper(
      "FW_ConfigSharedAddrSet", lib, param, NoArguments,
      [&] { return new CQrelFWCmdConfigSharedAddrSet(port, on != 0); }, NoCopyOut);
}
