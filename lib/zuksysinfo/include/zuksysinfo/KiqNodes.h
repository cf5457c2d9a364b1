// The kernel's system-information tree as the client knows it.
//
// Ids below 5000 index the compiled node table (kiqMaxNodes rows, generated
// from KiqNodeDefs.def); ids from 5000 up belong to loadable kernel modules
// and are described by the kernel on request.  The 61-byte node record and the
// type records are the kernel's wire forms; in memory the rows are plain
// structures with real pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zuksysinfo/KiqParams.h"

inline constexpr uint32_t kiqMaxNodes = 1943;
inline constexpr uint32_t kiqMaxTypeDefs = 1154;
inline constexpr uint32_t kKiqModuleNodeBase = 5000;
inline constexpr uint32_t kKiqNone = 0xFFFFFFFFu;
inline constexpr size_t kKiqNodeRecordSize = 61;
inline constexpr size_t kKiqNodeRowSize = 77;
inline constexpr size_t kKiqTypeInfoSize = 16;
inline constexpr uint32_t kKiqNameBufferSize = 128;

enum KiqTypeKind : uint32_t {
  KIQ_KIND_SCALAR = 0,
  KIQ_KIND_ARRAY = 1,
  KIQ_KIND_STRUCT = 2,
  KIQ_KIND_ENUM = 3
};

struct KiqTypeDef;

struct KiqStructField {
  const char* name;
  const KiqTypeDef* type;
  uint32_t typeId;
  uint32_t offset;
  const char* description;  // null when empty
};

struct KiqEnumValue {
  const char* name;
  uint32_t value;
  const char* description;  // null when empty
};

struct KiqTypeDef {
  const char* name;
  uint32_t kind;
  uint32_t size;
  const char* description;    // scalars: the printf format of a value
  uint32_t memberCount;       // fields or values
  const KiqTypeDef* element;  // arrays
  uint32_t elementTypeId;     // arrays
  KiqStructField* fields;     // structures
  KiqEnumValue* values;       // enumerations
  uint8_t enumFlag;
};

struct KiqNodeInfo {
  uint32_t id;
  uint8_t leaf, set, flag6, instance, moduleRoot, extraArgs, intArgs, flag11, flag12;
  uint32_t parent;       // 0 = below the root
  uint32_t nextSibling;  // kKiqNone = none
  uint32_t firstChild;   // kKiqNone = none
  uint32_t getSize, getTypeId;
  uint32_t setInSize, setInTypeId;
  uint32_t setOutSize, setOutTypeId;
  uint32_t reserved;
  uint64_t checksum;
  const char* name;
  const KiqTypeDef* getType;
  const KiqTypeDef* setInType;
  const KiqTypeDef* setOutType;
};

// The compiled tables (built once, on first use).
const KiqNodeInfo* kiqNodesLookupTab();
const KiqTypeDef* kiqTypeDefsLookupTab();
// 32 lowercase hex digits identifying the compiled tables.
extern const char KIQ_DefsMD5Sum[33];

// The interface checksum of a compiled node (0 for ids outside the table).
uint64_t KiqNode_Checksum(uint32_t node);

// The 61-byte kernel record of a node row, and back (the pointers are not
// part of it).
void KiqNode_EncodeRecord(const KiqNodeInfo& row, uint8_t* record);
void KiqNode_DecodeRecord(const uint8_t* record, KiqNodeInfo* row);

KIQ_Status KiqNode_Get(uint32_t node, uint32_t module, const KiqNodeInfo** row);
void KiqNode_Release(const KiqNodeInfo* row);
char* KiqNode_PathName(uint32_t node, uint32_t module);
KIQ_Status KiqNode_GetChildren(uint32_t node, uint32_t module, uint32_t* ids, uint32_t max,
                               uint32_t* count);
uint32_t KiqNode_ChildCount(uint32_t node, uint32_t module);
KIQ_Status KiqNode_GetChildList(uint32_t node, uint32_t module, uint32_t** ids, uint32_t* count);
// The first child's id, or -1 when there is none.
int64_t KiqNode_FirstChild(const KiqNodeInfo* row, uint32_t module);
KIQ_Status KiqNode_FindChild(const KiqNodeInfo* row, uint32_t module, const char* name,
                             const KiqNodeInfo** child);
KIQ_Status KiqNode_GetDataType(uint32_t node, uint32_t module, int which, const KiqTypeDef** type);
KIQ_Status KiqNode_GetInputType(uint32_t node, uint32_t module, const KiqTypeDef** type);
uint32_t KiqNode_ModuleNodeCount(uint32_t module);
uint32_t KiqNode_ModuleOfParams(const KiqNodeInfo* row, KiqParamHandle params, uint32_t entry);
uint32_t KiqNode_Index(uint32_t node);
bool KiqNode_IsValid(uint32_t node, uint32_t module);

KIQ_Status KiqType_Fetch(uint32_t module, uint32_t typeId, const KiqTypeDef** type);
void KiqType_Free(const KiqTypeDef* type);

// Depth-first walk over `levels` instance nodes, reading `leafNode` for every
// complete tuple of instances.  Results: *params (count lists), *data
// (count x S bytes), *statuses (count).  Free with Kiq_FreeAllInstances.
KIQ_Status Kiq_GetAllInstances(uint32_t levels, const uint32_t* pathNodes, KiqParamHandle leading,
                               uint32_t sizeMode, uint32_t leafNode, KiqParamHandle** params,
                               uint8_t** data, KIQ_Status** statuses, uint32_t* count);
void Kiq_FreeAllInstances(KiqParamHandle* params, uint8_t* data, KIQ_Status* statuses,
                          uint32_t count);

// ---- node-id remapping ---------------------------------------------------
// After the kernel reported different definitions: compiled ids are
// translated to the kernel's ids through the node checksums.
bool KiqRemap_Active();
uint32_t KiqRemap_Node(uint32_t node);
// Drops the table (tests run several kernels in one process).
void KiqRemap_Reset();
