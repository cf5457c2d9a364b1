// Service insertion: the process-wide store of service instances, service
// profiles, profile sets and per-vNIC slots; loading, saving and printing its
// files, importing configuration messages, applying them to the firewall
// device and reacting to filter events.
//
// Every entry returns 0 on success, else 1 (missing argument), 2 (invalid
// input), 3 (unexpected failure), 6 (serialisation or save failure),
// 7 (unsupported type) or 12 (device, file or library unavailable).
#pragma once

#include <cstdint>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWProtoBufConfig.h"

enum TarnCfgType_t : int {
  TARN_CFG_SERVICE_INSTANCE_SET = 1,
  TARN_CFG_SERVICE_PROFILE_SET = 2,
  TARN_CFG_CONTAINER_SET = 3,
  TARN_CFG_PROFILE_SET_FILE = 4,
  TARN_CFG_PROFILE_FILE = 5,
};

// Asks the host process to add (add = 1) or remove (0) the filter of a vNIC
// slot; `params` is the filter-parameter block.  A negative result fails.
typedef int (*TarnFilterCallback_t)(const char* vnicId, int slot, const void* params, int add);

struct TarnFilterCfgParams_t {
  const void* records;  // the vNIC's 642-byte filter records, back to back
  uint32_t length;      // their total length in bytes
  TarnFilterCallback_t callback;
  char ownAgent[100];  // filters of this agent are not service filters
};

inline constexpr const char* kTarnInstanceSetFile = "/etc/ostrel/qrel_tarn/qrel_SIset.dat";
inline constexpr const char* kTarnProfileSetFile =
    "/etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat";
inline constexpr const char* kTarnProfileFile = "/etc/ostrel/qrel_tarn/qrel_SP.dat";

uint32_t QrelTarn_LoadConfigFile(int type, const char* path);
uint32_t QrelTarn_SaveConfig(int type);
uint32_t QrelTarn_PrintConfig(int type, fw_pretty_printing_t fn, void* context);
uint32_t QrelTarn_HandleFilterEvent(const void* filterRecord, int n);
uint32_t QrelTarn_LoadConfigData(int type, const char* data, uint32_t len);
uint32_t QrelTarn_ApplyConfig(int type, const TarnFilterCfgParams_t* params);
// The tarn.Response of a context of type 9, 10 or 3: 1 for a bad argument or
// type, 6 when it does not serialise, 4 with *length the size needed when it
// does not fit.
uint32_t QrelTarn_ContextToBinary(const PBContext_t* context, void* buffer, uint32_t size,
                                  uint32_t* length);
// Where the container service auto-saves (type 3 only; any other type 7);
// 3 when it refuses the path.
uint32_t QrelTarn_SetConfigPath(int type, const char* path);
