// The read-only cache backend: answers system-information calls from a
// recorded cache file instead of the kernel.
//
// The file is mapped once (a private writable copy: data entries are rebased
// to the mapping in place) and indexed per module.  Every offset and count
// read from the file is checked against the file's size before use; a file
// that breaks the layout is refused with a status, never followed out of the
// mapping.  Diagnostics go to standard error by log level (below 0 silent,
// 0 errors, 1 and more also details).
#pragma once

#include <cstdint>

#include "zuksysinfo/KiqNodes.h"
#include "zuksysinfo/KiqParams.h"

// Layout of the file (offsets within each structure).
namespace KiqCacheLayout {
inline constexpr uint32_t kMainHeaderSize = 68;
inline constexpr uint32_t kHdrModuleCount = 0;
inline constexpr uint32_t kHdrVersion = 4;
inline constexpr uint32_t kHdrVersionSize = 21;
inline constexpr uint32_t kHdrDefsMd5 = 25;
inline constexpr uint32_t kHdrDefsMd5Size = 33;
inline constexpr uint32_t kHdrFirstModule = 64;

inline constexpr uint32_t kModuleRecordSize = 52;
inline constexpr uint32_t kModId = 0;
inline constexpr uint32_t kModName = 4;
inline constexpr uint32_t kModNameSize = 32;
inline constexpr uint32_t kModNodeCount = 36;
inline constexpr uint32_t kModCapacity = 40;
inline constexpr uint32_t kModFirstNode = 44;
inline constexpr uint32_t kModNext = 48;

inline constexpr uint32_t kNodeRecordSize = 40;
inline constexpr uint32_t kNodeIndex = 0;
inline constexpr uint32_t kNodeChecksum = 4;
inline constexpr uint32_t kNodeFirstList = 12;
inline constexpr uint32_t kNodeListCount = 16;
inline constexpr uint32_t kNodeFirstGet = 20;
inline constexpr uint32_t kNodeGetCount = 24;
inline constexpr uint32_t kNodeGetLength = 28;
inline constexpr uint32_t kNodeRow = 32;
inline constexpr uint32_t kNodeNext = 36;

inline constexpr uint32_t kGetEntrySize = 16;   // args, status, data, next
inline constexpr uint32_t kListEntrySize = 20;  // args, status, first instance, count, next
inline constexpr uint32_t kInstanceSize = 12;   // unused, param entry, next
inline constexpr uint32_t kArgElementSize = 8;  // next, param entry
inline constexpr uint32_t kTypeRecordSize = 28;
inline constexpr uint32_t kFieldRecordSize = 20;
inline constexpr uint32_t kEnumRecordSize = 12;

// Node row pointers stored as 32-bit file offsets.
inline constexpr uint32_t kRowName = 61;
inline constexpr uint32_t kRowGetType = 65;
inline constexpr uint32_t kRowSetInType = 69;
inline constexpr uint32_t kRowSetOutType = 73;

// Largest node index space a module may declare.
inline constexpr uint32_t kMaxCapacity = 1u << 20;
}  // namespace KiqCacheLayout

KIQ_Status KiqCache_Init(const char* path, int32_t logLevel);
void KiqCache_Cleanup();
bool KiqCache_Initialized();
KIQ_Status KiqCache_GetVersion(char* buf, uint32_t len);
KIQ_Status KiqCache_Get(uint32_t node, uint32_t module, KiqParamHandle params, void* out,
                        uint32_t len);
KIQ_Status KiqCache_GetInstanceList(uint32_t node, uint32_t module, KiqParamHandle params,
                                    KiqParamHandle out);
KIQ_Status KiqCache_GetModuleId(const char* name, uint32_t* id);
bool KiqCache_IsValidNode(uint32_t node, uint32_t module);
// Copies the 61-byte record of the node's stored row and its name.
KIQ_Status KiqCache_GetNodeRow(uint32_t node, uint32_t module, uint8_t* record, char* name,
                               uint32_t nameLen);
// A copy of the node's get type.  A type whose copy would take more than a
// bounded number of types, fields and values (parts shared over and over)
// is refused like any damaged record, with KIQ_NO_RECORDED_CALLS.
KIQ_Status KiqCache_GetType(uint32_t node, uint32_t module, const KiqTypeDef** type);
KIQ_Status KiqCache_GetFirstChild(uint32_t module, uint32_t* child);
KIQ_Status KiqCache_SetList();
KIQ_Status KiqCache_SetValue();
KIQ_Status KiqCache_Call();
