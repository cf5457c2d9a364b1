// The flat ProtoBuf_* functions behind the FW_*PBConfig entry points: create
// configuration objects by type and forward to their operations.  They let
// the objects' exceptions pass; the FW_* layer turns them into statuses.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qrelfw/FWProtoBufConfig.h"

namespace QrelFirewall {

FWStatus_t ProtoBuf_LoadConfig(const void* data, uint32_t length, FWCfgType_t type,
                               FWPBHandle_t* out);
FWStatus_t ProtoBuf_LoadConfigFile(const char* path, FWCfgType_t type, FWPBHandle_t* out);
FWStatus_t ProtoBuf_BeginUpdate(FWPBHandle_t dst, FWPBHandle_t src);
FWStatus_t ProtoBuf_EndUpdate(FWPBHandle_t pb);
FWStatus_t ProtoBuf_GetContext(FWPBHandle_t pb, PBContext_t* out);
FWStatus_t ProtoBuf_ContextToBinary(const PBContext_t* ctx, void* buf, uint32_t size,
                                    uint32_t* len);
FWStatus_t ProtoBuf_SaveConfig(FWPBHandle_t pb, const char* path);
FWStatus_t ProtoBuf_SaveConfig2(FWPBHandle_t pb, FILE* fp);
FWStatus_t ProtoBuf_PrintConfig(FWPBHandle_t pb, fw_pretty_printing_t fn, void* ctx);
FWStatus_t ProtoBuf_DumpConfig(FWPBHandle_t pb, fw_pretty_printing_t fn, void* ctx);
FWStatus_t ProtoBuf_EvaluateConfig(FWLibHandle_t lib, FWPBHandle_t pb, PBEvalContext_t* ctx);
FWStatus_t ProtoBuf_PostEvaluateConfig(FWLibHandle_t lib, FWPBHandle_t pb, PBEvalContext_t* ctx);
FWStatus_t ProtoBuf_ModifyConfig(FWPBHandle_t pb, const PBUpdate_t* update);
FWStatus_t ProtoBuf_FreeConfig(FWPBHandle_t pb);
FWStatus_t ProtoBuf_GetVnicAddressFromSpoofguard(FWPBHandle_t pb, pyx_port_t* port,
                                                 FWAddress_t** macs, uint32_t* macCount,
                                                 FWAddress_t** ips, uint32_t* ipCount);

}  // namespace QrelFirewall
