// Configuration objects of the daemon's protobuf files (rulesets, address
// sets, spoofguard): their handle, the configuration types, the context block
// that a response reports, the per-vNIC evaluation context and the update
// request, and the FW_* entry points that load, evaluate, save and print them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qrelfw/FWAddress.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {
class CQrelFWProtoBuf;
}
typedef QrelFirewall::CQrelFWProtoBuf* FWPBHandle_t;

// Indexes the table of configuration type names, which are also the
// commandType texts of a response.
typedef uint32_t FWCfgType_t;
enum : FWCfgType_t {
  QREL_CFG_UNKNOWN = 0,
  QREL_CFG_PLAIN = 1,
  QREL_CFG_RULESET = 2,
  QREL_CFG_ADDRSET = 3,
  QREL_CFG_ADDRESS = 4,
  QREL_CFG_SPOOFGUARD = 5,
  QREL_CFG_FILTER_CONFIG_SET = 6,
  QREL_CFG_FILTER_SET = 7,
  QREL_CFG_FLOW_CONFIGURATION = 8,
  QREL_CFG_SERVICE_INSTANCE_SET = 9,
  QREL_CFG_SERVICE_PROFILE_SET = 10,
  QREL_CFG_FLOW_REQUEST = 11,
  QREL_CFG_DFW_THRESHOLDS = 12,
  QREL_CFG_IPFIX_CONFIGURATION = 13,
  QREL_CFG_GLOBAL_CONFIGURATION = 14,
  QREL_CFG_IP_DISCOVERY_CONFIGURATION = 15,
  QREL_CFG_CLEAR_DISCOVERED_VNIC_IP = 16,
  QREL_CFG_TYPE_COUNT = 17,
};

// What a configuration object reports about itself.  status and hostId are
// never set by the object: the caller fills them in its own copy.
struct PBContext_t {
  FWCfgType_t cfgType;
  uint32_t flag;
  uint64_t generationNumber;
  int32_t status;
  char id[64];
  char hostId[64];
};
static_assert(offsetof(PBContext_t, id) == 20 && offsetof(PBContext_t, hostId) == 84);

// The vNIC an evaluation is for.  A null context means host-wide.
struct PBEvalContext_t {
  static constexpr uint16_t kVersion = 1;
  uint16_t version;
  uint16_t reserved;
  pyx_port_t port;
  char hostId[64];
  uint32_t macCount;
  uint32_t ipCount;
  FWAddress_t* macs;
  FWAddress_t* ips;
};
static_assert(offsetof(PBEvalContext_t, port) == 4 && offsetof(PBEvalContext_t, hostId) == 104 &&
              offsetof(PBEvalContext_t, macCount) == 168);

// Switches a ruleset's optimisations: mask names the switches, values their
// new state (bit 0 layer-2 optimisation, 1 layer-3, 2 TCP strict by global
// configuration).
struct PBUpdate_t {
  char magic[3];
  uint8_t type;
  uint32_t mask;
  uint32_t values;
};
static_assert(sizeof(PBUpdate_t) == 12);

// Loaders clear *out first and set it only on success; the object is the
// caller's until FW_FreePBConfig, and one thread at a time uses it.  Every
// call answers 3 for a missing argument (a null library handle included).
// The functions given to FW_PrintPBConfig and FW_DumpPBConfig must not call
// back into the object they print.  The evaluations answer 7 from inside
// the printing hook, before anything is sent (qrelfw/FWLib.h).
FWStatus_t FW_LoadPBConfig(const void* data, uint32_t length, FWCfgType_t type, FWPBHandle_t* out);
FWStatus_t FW_LoadPBConfigFile(const char* path, FWCfgType_t type, FWPBHandle_t* out);
// ctx may be null (host-wide); else its version must be 1 and its host id
// NUL-terminated.
FWStatus_t FW_EvaluatePBConfig(FWLibHandle_t lib, FWPBHandle_t pb, PBEvalContext_t* ctx);
FWStatus_t FW_PostEvaluatePBConfig(FWLibHandle_t lib, FWPBHandle_t pb, PBEvalContext_t* ctx);
FWStatus_t FW_ModifyPBConfig(FWPBHandle_t pb, const PBUpdate_t* update);
FWStatus_t FW_BeginUpdatePBConfig(FWPBHandle_t dst, FWPBHandle_t src);
FWStatus_t FW_EndUpdatePBConfig(FWPBHandle_t pb);
FWStatus_t FW_GetPBContext(FWPBHandle_t pb, PBContext_t* out);
// A tarn.Response of the context; 3 for a size of 0, as for a missing
// buffer, or a context type outside 1 to 16; 9 with *len the size needed
// when a buffer of some bytes is too small.
FWStatus_t FW_PBContextToBinary(const PBContext_t* ctx, void* buf, uint32_t size, uint32_t* len);
// 57 when the file, or the stream, did not take every byte.  (The global
// configuration's stream save answers 6 for that: qrelfw/FWCodecs.h.)
FWStatus_t FW_SavePBConfig(FWPBHandle_t pb, const char* path);
FWStatus_t FW_SavePBConfig2(FWPBHandle_t pb, FILE* fp);
FWStatus_t FW_FreePBConfig(FWPBHandle_t pb);
FWStatus_t FW_PrintPBConfig(FWPBHandle_t pb, fw_pretty_printing_t fn, void* ctx);
FWStatus_t FW_DumpPBConfig(FWPBHandle_t pb, fw_pretty_printing_t fn, void* ctx);
// The vNIC's MAC and IP addresses as arrays the caller releases with free.
FWStatus_t FW_GetPBVnicAddress(FWPBHandle_t pb, pyx_port_t* port, FWAddress_t** macs,
                               uint32_t* macCount, FWAddress_t** ips, uint32_t* ipCount);
