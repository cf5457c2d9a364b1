// The daemon's configuration files (serialised schema messages) and the
// fixed structures the kernel and the front end use: global switches,
// thresholds and the flow-filter configuration.  Every file is written
// through the safe save: the old file kept as ".old", the new one written
// whole beside it with mode 0600 before it takes the target's name.  A null
// argument gives 3 (FW_PrintDFWThresholds hands its stream to the function
// as it is).  The codecs keep no state: any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qrelfw/FWFlowExclusion.h"
#include "qrelfw/FWStatus.h"

// Global switches.  A mask bit says the matching flag was given.
struct FWGlobalConfig_t {
  uint32_t present;
  uint32_t flags;
};
static_assert(sizeof(FWGlobalConfig_t) == 8, "FWGlobalConfig_t must stay 8 bytes");
enum : uint32_t {
  FW_GLOBAL_L2_RULE_OPTIMIZE = 1u << 0,
  FW_GLOBAL_L3_RULE_OPTIMIZE = 1u << 1,
  FW_GLOBAL_TCP_STRICT = 1u << 2,
  FW_GLOBAL_SHARE_CONTAINER = 1u << 3,
  // What the flags hold when nothing is given.
  FW_GLOBAL_DEFAULT_FLAGS = FW_GLOBAL_L2_RULE_OPTIMIZE | FW_GLOBAL_SHARE_CONTAINER,
};

// Thresholds of the distributed firewall, 16 bytes:
//   0 u8 message type (0 set, 1 runtime get)
//   1 u8 configured CPU %   2 u8 current CPU %
//   3 u8 configured mem %   4 u8 current mem %   5..7 padding
//   8 u32 configured connections per second   12 u32 current
struct FWThresholds_t {
  uint8_t msgType;
  uint8_t confCpu;
  uint8_t curCpu;
  uint8_t confMem;
  uint8_t curMem;
  uint8_t pad[3];
  uint32_t confCps;
  uint32_t curCps;
};
static_assert(sizeof(FWThresholds_t) == 16, "FWThresholds_t must stay 16 bytes");
static_assert(offsetof(FWThresholds_t, confCps) == 8 && offsetof(FWThresholds_t, curCps) == 12,
              "FWThresholds_t layout");
enum : uint8_t {
  FW_THRESHOLDS_SET = 0,
  FW_THRESHOLDS_RUNTIME_GET = 1,
};

// The flow-filter configuration as the kernel takes it: the flags word, the
// size in bytes of the record array (162 per record) and the array, which
// the loaders allocate with calloc and the caller releases with free.
// 12 bytes where pointers are 32 bits wide.
struct FWFlowConfig_t {
  uint32_t flags;
  uint32_t size;
  FWFlowExclusion_t* records;
};
static_assert(offsetof(FWFlowConfig_t, records) == 8, "FWFlowConfig_t layout");
enum : uint32_t {
  FW_FLOW_COLLECTION_OFF = 0x1,
  FW_FLOW_LAYER2_OFF = 0x4,
  FW_FLOW_IGNORE_DROP = 0x8,
  FW_FLOW_IGNORE_ALLOW = 0x10,
  FW_FLOW_AGGREGATE_SOURCE = 0x100,
  FW_FLOW_AGGREGATE_DEST = 0x200,
  FW_FLOW_AGGREGATE_PROTOCOL = 0x800,
  FW_FLOW_AGGREGATE_SOURCE_PORT = 0x1000,
  FW_FLOW_AGGREGATE_DEST_PORT = 0x2000,
  // Aggregation on: bit 31 alone says so when the word is read back.
  FW_FLOW_AGGREGATION_BASE = 0x8003C400,
  FW_FLOW_AGGREGATION_ON = 0x80000000,
};

// 3 for a null argument, 5 when the save fails; the previous file then stays.
// The thresholds and flow-filter saves answer as this one does.
FWStatus_t FW_SaveConfigFile(const void* data, uint32_t length, const char* path);

// The flow-filter configuration.  Loading also sets the flow-monitoring
// feature switch from the file, and sets the collection-off bit when neither
// switch is on afterwards.
FWStatus_t FW_LoadFlowConfigFile(const char* path, FWFlowConfig_t* out);
FWStatus_t FW_LoadFlowConfig(const void* data, uint32_t length, FWFlowConfig_t* out);
// A record holding a source port is refused with 7: the file has no field
// for it, and leaving it out would widen the exclusion.
FWStatus_t FW_SaveFlowConfigFile(const char* path, const FWFlowConfig_t* config);

// Global switches.  Loading starts from mask 0 and FW_GLOBAL_DEFAULT_FLAGS;
// saving writes only the fields whose mask bit is set.  Both saves answer 6
// when the file, or the stream, did not take every byte (FW_SavePBConfig2
// answers 57 for a stream: qrelfw/FWProtoBufConfig.h).
FWStatus_t FW_LoadGlobalConfigFile(const char* path, FWGlobalConfig_t* out);
FWStatus_t FW_LoadGlobalConfig(const void* data, uint32_t length, FWGlobalConfig_t* out);
FWStatus_t FW_SaveGlobalConfig(const char* path, const FWGlobalConfig_t* config);
FWStatus_t FW_SaveGlobalConfig2(FILE* stream, const FWGlobalConfig_t* config);

// Thresholds.  Loading fills only the slots the message carries: the rest
// of *out keeps what it held.  Saving and encoding refuse a message type
// other than 0 and 1 with 16; encoding into fewer bytes than the message
// takes (a size of 0 included) gives 9 and writes nothing.
FWStatus_t FW_LoadDFWThresholds(const void* data, uint32_t length, FWThresholds_t* out);
FWStatus_t FW_LoadDFWThresholdsFile(const char* path, FWThresholds_t* out);
FWStatus_t FW_SaveDFWThresholdsFile(const char* path, const FWThresholds_t* thresholds);
FWStatus_t FW_EncodeDFWThresholds(const FWThresholds_t* thresholds, void* buffer, uint32_t size);
typedef int (*fw_file_printf_fn)(FILE* stream, const char* format, ...);
FWStatus_t FW_PrintDFWThresholds(const FWThresholds_t* thresholds, fw_file_printf_fn print,
                                 FILE* stream);
