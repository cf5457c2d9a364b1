/*
 * Creates configuration objects from a buffer or a regular file, then works on them through
 * virtual calls on their common base. Loading checks the type, builds the matching class and
 * releases it to the caller, who owns it until ProtoBuf_FreeConfig deletes it. Updates are
 * admitted by the types of the objects involved, and the spoofguard address query needs the
 * concrete class. A context can also be turned into a serialized response message, which involves
 * no configuration object.
 */
#include "api/QrelFWProtoBufEntryPoints.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "config/PBNameTables.h"
#include "config/PBRuleSetFactory.h"
#include "config/QrelFWProtoBufAddrSet.h"
#include "config/QrelFWProtoBufSpoofguard.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// Must be asked before construct(), whose default branch would build a ruleset for any type it
// does not list.
bool isLoadable(FWCfgType_t type) {
  return type == QREL_CFG_RULESET || type == QREL_CFG_ADDRSET || type == QREL_CFG_SPOOFGUARD;
}

// Chooses the class once for both sources. Source supplies make<T>() and ruleSet(), and rulesets
// take the second way because NewPBRuleSet picks the object to build. The "template" keyword is
// needed because the type of load depends on a template parameter.
template <typename Source>
std::unique_ptr<CQrelFWProtoBuf> construct(FWCfgType_t type, const Source& load) {
  switch (type) {
    case QREL_CFG_ADDRSET:
      return load.template make<CQrelFWProtoBufAddrSet>();
    case QREL_CFG_SPOOFGUARD:
      return load.template make<CQrelFWProtoBufSpoofguard>();
    default:
      return load.ruleSet();
  }
}

// Borrows the caller's bytes without copying them, so it must not outlive the call that builds the
// object.
struct FromBytes {
  const void* data;
  uint32_t length;
  template <typename T>
  std::unique_ptr<CQrelFWProtoBuf> make() const {
    return std::make_unique<T>(data, length);
  }
  std::unique_ptr<CQrelFWProtoBuf> ruleSet() const { return NewPBRuleSet(data, length); }
};

struct FromFile {
  const char* path;
  template <typename T>
  std::unique_ptr<CQrelFWProtoBuf> make() const {
    return std::make_unique<T>(path);
  }
  std::unique_ptr<CQrelFWProtoBuf> ruleSet() const { return NewPBRuleSet(path); }
};

// Stops at the first terminator or at size, whichever comes first, so a fixed array with no
// terminator is still read within its bounds.
std::string boundedText(const char* text, size_t size) {
  return std::string(text, strnlen(text, size));
}

}  // namespace

// The object stays in a unique_ptr until it is complete, so a constructor that throws leaves the
// output unwritten here.
FWStatus_t ProtoBuf_LoadConfig(const void* data, uint32_t length, FWCfgType_t type,
                               FWPBHandle_t* out) {
  if (data == nullptr || length == 0 || out == nullptr || !isLoadable(type))
    return FW_STATUS_INVALID_ARGUMENT;
  *out = construct(type, FromBytes{data, length}).release();
  return FW_STATUS_OK;
}

FWStatus_t ProtoBuf_LoadConfigFile(const char* path, FWCfgType_t type, FWPBHandle_t* out) {
  if (path == nullptr || out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  struct stat info {};
  // The file is examined before the type, so a missing path with an unloadable type reports
  // FW_STATUS_CANNOT_LOAD_FILE. Directories and empty files end here too.
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
    return FW_STATUS_CANNOT_LOAD_FILE;
  if (!isLoadable(type)) return FW_STATUS_INVALID_ARGUMENT;
  *out = construct(type, FromFile{path}).release();
  return FW_STATUS_OK;
}

FWStatus_t ProtoBuf_BeginUpdate(FWPBHandle_t dst, FWPBHandle_t src) {
  if (dst == nullptr || src == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  const FWCfgType_t to = dst->getCfgType();
  const FWCfgType_t from = src->getCfgType();
  // An address set may update a ruleset, and a spoofguard configuration another spoofguard one.
  // The direction matters: a ruleset as the source for an address set is refused.
  const bool admitted = (to == QREL_CFG_RULESET && from == QREL_CFG_ADDRSET) ||
                        (to == QREL_CFG_SPOOFGUARD && from == QREL_CFG_SPOOFGUARD);
  if (!admitted) return FW_STATUS_INVALID_ARGUMENT;
  return dst->beginUpdate(src);
}

FWStatus_t ProtoBuf_EndUpdate(FWPBHandle_t pb) {
  if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  const FWCfgType_t type = pb->getCfgType();
  // These are the two types that ProtoBuf_BeginUpdate admits as a destination.
  if (type != QREL_CFG_RULESET && type != QREL_CFG_SPOOFGUARD) return FW_STATUS_INVALID_ARGUMENT;
  return pb->endUpdate();
}

FWStatus_t ProtoBuf_GetContext(FWPBHandle_t pb, PBContext_t* out) {
  if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return pb->getContext(out);
}

FWStatus_t ProtoBuf_ContextToBinary(const PBContext_t* ctx, void* buf, uint32_t size,
                                    uint32_t* len) {
  if (ctx == nullptr || buf == nullptr || len == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // The range check keeps an unknown type from reaching the name lookup below.
  if (ctx->cfgType < 1 || ctx->cfgType >= QREL_CFG_TYPE_COUNT) {
    Log(LOG_WARNING, "[WARN] Unknown protobuf config type: %d\n", static_cast<int>(ctx->cfgType));
    return FW_STATUS_INVALID_ARGUMENT;
  }
  tarn::Response response;
  response.set_commandtype(PBCfgTypeName(ctx->cfgType));
  response.set_responseid(boundedText(ctx->id, sizeof ctx->id));
  response.set_generationnumber(static_cast<int64_t>(ctx->generationNumber));
  response.set_hostid(boundedText(ctx->hostId, sizeof ctx->hostId));
  response.set_status(ctx->status);
  std::string bytes;
  if (!response.SerializeToString(&bytes)) return FW_STATUS_PARSING_ERROR;
  *len = static_cast<uint32_t>(bytes.size());
  // The length is stored before this test, so the caller can retry with a large enough buffer. For
  // a 120-byte message and a size of 64, len becomes 120 and buf is left untouched.
  if (bytes.size() > size) return FW_STATUS_BUFFER_TOO_SMALL;
  std::memcpy(buf, bytes.data(), bytes.size());
  return FW_STATUS_OK;
}

FWStatus_t ProtoBuf_SaveConfig(FWPBHandle_t pb, const char* path) {
  if (pb == nullptr || path == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return pb->save(path);
}

FWStatus_t ProtoBuf_SaveConfig2(FWPBHandle_t pb, FILE* fp) {
  if (pb == nullptr || fp == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return pb->save(fp);
}

FWStatus_t ProtoBuf_PrintConfig(FWPBHandle_t pb, fw_pretty_printing_t fn, void* ctx) {
  if (pb == nullptr || fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return pb->print(fn, ctx);
}

FWStatus_t ProtoBuf_DumpConfig(FWPBHandle_t pb, fw_pretty_printing_t fn, void* ctx) {
  if (pb == nullptr || fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return pb->dump(fn, ctx);
}

// Neither the library handle nor the context is checked here; FW_EvaluatePBConfig does that first.
FWStatus_t ProtoBuf_EvaluateConfig(FWLibHandle_t lib, FWPBHandle_t pb, PBEvalContext_t* ctx) {
  if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return pb->eval(lib, ctx);
}

FWStatus_t ProtoBuf_PostEvaluateConfig(FWLibHandle_t lib, FWPBHandle_t pb, PBEvalContext_t* ctx) {
  if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return pb->posteval(lib, ctx);
}

FWStatus_t ProtoBuf_ModifyConfig(FWPBHandle_t pb, const PBUpdate_t* update) {
  if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  return pb->modify(update);
}

FWStatus_t ProtoBuf_FreeConfig(FWPBHandle_t pb) {
  if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // Deletes through the base class pointer, whichever class construct() chose.
  delete pb;
  return FW_STATUS_OK;
}

FWStatus_t ProtoBuf_GetVnicAddressFromSpoofguard(FWPBHandle_t pb, pyx_port_t* port,
                                                 FWAddress_t** macs, uint32_t* macCount,
                                                 FWAddress_t** ips, uint32_t* ipCount) {
  if (pb == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // The query exists on the spoofguard class alone. Another type of configuration gives a null
  // cast and is reported as not supported, not as a bad argument.
  auto* spoofguard = dynamic_cast<CQrelFWProtoBufSpoofguard*>(pb);
  if (spoofguard == nullptr) return FW_STATUS_NOT_SUPPORTED;
  return spoofguard->getVnicAddress(port, macs, macCount, ips, ipCount);
}

}  // namespace QrelFirewall
