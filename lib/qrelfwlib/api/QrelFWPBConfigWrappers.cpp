// FW_* calls over the configuration objects: argument checks, then the
// ProtoBuf_* layer, with its exceptions turned into statuses.
#include <cstring>

#include "api/QrelFWProtoBufEntryPoints.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "support/QrelFWEntryPoint.h"
#include "support/QrelFWPrettyPrinting.h"
#include "support/QrelFWReentry.h"

using namespace QrelFirewall;

namespace {

// The format's first conversion must be a %s, because the channel's log name is put in front of
// the caller's arguments. With "[DEBUG(%s)] loaded config data [%d].\n" and 120, the name fills %s
// and 120 fills %d.
template <typename... Args>
void apiDebug(const char* format, Args... args) {
  if (LogLevel(FW_LOG_API) > 0) Log(LOG_DEBUG, format, LogName(FW_LOG_API), args...);
}

// A null context is accepted and later passed on as null, so the evaluating object must cope with
// having none. A context that is given must carry the expected version before its other fields are
// looked at.
FWStatus_t checkEvalContext(const PBEvalContext_t* ctx) {
  if (ctx == nullptr) return FW_STATUS_OK;
  if (ctx->version != PBEvalContext_t::kVersion) {
    Log(LOG_ERR, "[ERROR] bad evaluation context version: %d\n", static_cast<int>(ctx->version));
    return FW_STATUS_INVALID_ARGUMENT;
  }
  // A terminator must lie inside the array itself, so that later readers can take the host id as a
  // C string without running past its end. A host id that fills the whole array is refused.
  if (memchr(ctx->hostId, '\0', sizeof ctx->hostId) == nullptr) {
    Log(LOG_ERR, "[ERROR] bad evaluation host id\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  return FW_STATUS_OK;
}

// The bound is exclusive and serves both words of an update: 15 (0xf) passes and 16 (0x10) is
// refused, which leaves just the low four bits usable.
constexpr uint32_t kUpdateCountLimit = 16;

// Expects a non-null update, which FW_ModifyPBConfig has made sure of. The tests run from the
// marker to the contents, and the first one that fails decides which message is logged.
FWStatus_t checkUpdate(const PBUpdate_t* update) {
  // Reading the marker as unsigned bytes keeps a value such as 0xff printing as ff under %02x,
  // where a signed char would be widened with its sign.
  const auto* magic = reinterpret_cast<const uint8_t*>(update->magic);
  if (magic[0] != 'P' || magic[1] != 'B' || magic[2] != 'U') {
    Log(LOG_ERR, "[ERROR] bad update data: 0x%02x%02x%02x\n", magic[0], magic[1], magic[2]);
    return FW_STATUS_INVALID_ARGUMENT;
  }
  if (update->type >= 2) {
    Log(LOG_ERR, "[ERROR] bad update type: %u\n", static_cast<unsigned>(update->type));
    return FW_STATUS_INVALID_ARGUMENT;
  }
  // An empty mask selects nothing to change and is an error, while values may be zero: mask 0x5
  // with values 0 passes.
  if (update->mask == 0) {
    Log(LOG_ERR, "[ERROR] no update data\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  if (update->mask >= kUpdateCountLimit || update->values >= kUpdateCountLimit) {
    Log(LOG_ERR, "[ERROR] bad update data: [0x%08x, 0x%08x]\n", update->mask, update->values);
    return FW_STATUS_INVALID_ARGUMENT;
  }
  return FW_STATUS_OK;
}

}  // namespace

FWStatus_t FW_LoadPBConfig(const void* data, uint32_t length, FWCfgType_t type, FWPBHandle_t* out) {
  return RunPlainEntryPoint("FW_LoadPBConfig", [&]() -> FWStatus_t {
    // Bad arguments return before the output is touched. After that it is nulled, so a load that
    // fails or throws without storing a handle leaves null there and not the caller's old value.
    if (data == nullptr || length == 0 || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    *out = nullptr;
    FWStatus_t status = ProtoBuf_LoadConfig(data, length, type, out);
    if (status == FW_STATUS_OK) apiDebug("[DEBUG(%s)] loaded config data [%d].\n", int(length));
    return status;
  });
}

FWStatus_t FW_LoadPBConfigFile(const char* path, FWCfgType_t type, FWPBHandle_t* out) {
  return RunPlainEntryPoint("FW_LoadPBConfigFile", [&]() -> FWStatus_t {
    if (path == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    *out = nullptr;
    // Logged ahead of the load as well as after it, so a load that fails still leaves its path in
    // the log.
    apiDebug("[DEBUG(%s)] loading config file %s.\n", path);
    FWStatus_t status = ProtoBuf_LoadConfigFile(path, type, out);
    if (status == FW_STATUS_OK) apiDebug("[DEBUG(%s)] loaded config file %s.\n", path);
    return status;
  });
}

// A call from inside the printing hook is turned away before the context is read or the
// configuration is evaluated. The context is optional, but the library handle and the
// configuration are not.
FWStatus_t FW_EvaluatePBConfig(FWLibHandle_t lib, FWPBHandle_t pb, PBEvalContext_t* ctx) {
  return RunPlainEntryPoint("FW_EvaluatePBConfig", [&]() -> FWStatus_t {
    if (lib == nullptr || pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    if (PrettyPrintingRunning()) return RefuseReentry("FW_EvaluatePBConfig");
    FWStatus_t status = checkEvalContext(ctx);
    return status != FW_STATUS_OK ? status : ProtoBuf_EvaluateConfig(lib, pb, ctx);
  });
}

// Keeps the same order of checks as FW_EvaluatePBConfig; a change to the conditions of one likely
// belongs in both.
FWStatus_t FW_PostEvaluatePBConfig(FWLibHandle_t lib, FWPBHandle_t pb, PBEvalContext_t* ctx) {
  return RunPlainEntryPoint("FW_PostEvaluatePBConfig", [&]() -> FWStatus_t {
    if (lib == nullptr || pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    if (PrettyPrintingRunning()) return RefuseReentry("FW_PostEvaluatePBConfig");
    FWStatus_t status = checkEvalContext(ctx);
    return status != FW_STATUS_OK ? status : ProtoBuf_PostEvaluateConfig(lib, pb, ctx);
  });
}

// The contents of the update are checked here and not in ProtoBuf_ModifyConfig, which tests just
// the handle, so a caller that skips this function must validate the update itself.
FWStatus_t FW_ModifyPBConfig(FWPBHandle_t pb, const PBUpdate_t* update) {
  return RunPlainEntryPoint("FW_ModifyPBConfig", [&]() -> FWStatus_t {
    if (pb == nullptr || update == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    FWStatus_t status = checkUpdate(update);
    return status != FW_STATUS_OK ? status : ProtoBuf_ModifyConfig(pb, update);
  });
}

// Only null handles are caught at this level. Whether the two configuration types may be combined
// is decided by ProtoBuf_BeginUpdate.
FWStatus_t FW_BeginUpdatePBConfig(FWPBHandle_t dst, FWPBHandle_t src) {
  return RunPlainEntryPoint("FW_BeginUpdatePBConfig", [&]() -> FWStatus_t {
    if (dst == nullptr || src == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    FWStatus_t status = ProtoBuf_BeginUpdate(dst, src);
    if (status == FW_STATUS_OK) apiDebug("[DEBUG(%s)] began updating config.\n");
    return status;
  });
}

FWStatus_t FW_EndUpdatePBConfig(FWPBHandle_t pb) {
  return RunPlainEntryPoint("FW_EndUpdatePBConfig", [&]() -> FWStatus_t {
    if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    FWStatus_t status = ProtoBuf_EndUpdate(pb);
    if (status == FW_STATUS_OK) apiDebug("[DEBUG(%s)] finished updating config.\n");
    return status;
  });
}

FWStatus_t FW_GetPBContext(FWPBHandle_t pb, PBContext_t* out) {
  return RunPlainEntryPoint("FW_GetPBContext", [&]() -> FWStatus_t {
    if (pb == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    return ProtoBuf_GetContext(pb, out);
  });
}

// A size of zero is refused here, so the needed length cannot be asked for with an empty buffer. A
// non-zero size that is too small does report it through len.
FWStatus_t FW_PBContextToBinary(const PBContext_t* ctx, void* buf, uint32_t size, uint32_t* len) {
  return RunPlainEntryPoint("FW_PBContextToBinary", [&]() -> FWStatus_t {
    if (ctx == nullptr || buf == nullptr || size == 0 || len == nullptr)
      return FW_STATUS_INVALID_ARGUMENT;
    return ProtoBuf_ContextToBinary(ctx, buf, size, len);
  });
}

FWStatus_t FW_SavePBConfig(FWPBHandle_t pb, const char* path) {
  return RunPlainEntryPoint("FW_SavePBConfig", [&]() -> FWStatus_t {
    if (pb == nullptr || path == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    FWStatus_t status = ProtoBuf_SaveConfig(pb, path);
    if (status == FW_STATUS_OK) apiDebug("[DEBUG(%s)] saved config to file %s.\n", path);
    return status;
  });
}

// The stream stays the caller's: this layer neither opens nor closes it.
FWStatus_t FW_SavePBConfig2(FWPBHandle_t pb, FILE* fp) {
  return RunPlainEntryPoint("FW_SavePBConfig2", [&]() -> FWStatus_t {
    if (pb == nullptr || fp == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    FWStatus_t status = ProtoBuf_SaveConfig2(pb, fp);
    if (status == FW_STATUS_OK) apiDebug("[DEBUG(%s)] saved config to file pointer.\n");
    return status;
  });
}

// The handle comes by value, so the caller's variable still holds the old address after a success
// and must not be used or freed again.
FWStatus_t FW_FreePBConfig(FWPBHandle_t pb) {
  return RunPlainEntryPoint("FW_FreePBConfig", [&]() -> FWStatus_t {
    if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    FWStatus_t status = ProtoBuf_FreeConfig(pb);
    if (status == FW_STATUS_OK) apiDebug("[DEBUG(%s)] freed config.\n");
    return status;
  });
}

// Only the callback is required. Its context is handed on untouched and may be null.
FWStatus_t FW_PrintPBConfig(FWPBHandle_t pb, fw_pretty_printing_t fn, void* ctx) {
  return RunPlainEntryPoint("FW_PrintPBConfig", [&]() -> FWStatus_t {
    if (pb == nullptr || fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    return ProtoBuf_PrintConfig(pb, fn, ctx);
  });
}

FWStatus_t FW_DumpPBConfig(FWPBHandle_t pb, fw_pretty_printing_t fn, void* ctx) {
  return RunPlainEntryPoint("FW_DumpPBConfig", [&]() -> FWStatus_t {
    if (pb == nullptr || fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
    return ProtoBuf_DumpConfig(pb, fn, ctx);
  });
}

// Every pointer is required, the port included, because ProtoBuf_GetVnicAddressFromSpoofguard
// tests nothing but the handle before it passes them on.
FWStatus_t FW_GetPBVnicAddress(FWPBHandle_t pb, pyx_port_t* port, FWAddress_t** macs,
                               uint32_t* macCount, FWAddress_t** ips, uint32_t* ipCount) {
  return RunPlainEntryPoint("FW_GetPBVnicAddress", [&]() -> FWStatus_t {
    if (pb == nullptr || port == nullptr || macs == nullptr || macCount == nullptr ||
        ips == nullptr || ipCount == nullptr)
      return FW_STATUS_INVALID_ARGUMENT;
    return ProtoBuf_GetVnicAddressFromSpoofguard(pb, port, macs, macCount, ips, ipCount);
  });
}
