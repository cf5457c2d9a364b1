// The system-call layer: one stub per hypervisor call of the
// system-information tree (private to the library).
//
// On the host these are software-interrupt calls whose longer argument lists
// sit in a block of 32-bit words.  Here each goes through the platform seam:
// scalar words travel as values, and every buffer the kernel reads or writes
// travels as a sized buffer in the place its address had, so the kernel (or
// the simulated host) never needs the caller's pointers.  A non-zero error
// from the kernel is stored in errno; the status is returned unchanged.
#pragma once

#include <cstdint>

#include "zuksysinfo/KiqStatus.h"

namespace KiqSys {

inline constexpr uint32_t kGetData = 0x4AA;
inline constexpr uint32_t kNodeCall = 0x4AB;
inline constexpr uint32_t kSet = 0x4AC;
inline constexpr uint32_t kList = 0x4AD;
inline constexpr uint32_t kDefsVersion = 0x4AE;
inline constexpr uint32_t kModuleNodeCount = 0x4AF;
inline constexpr uint32_t kModuleId = 0x4B0;
inline constexpr uint32_t kModuleFirstNode = 0x4B1;
inline constexpr uint32_t kModuleNodeRecord = 0x4B2;
inline constexpr uint32_t kTypeDef = 0x4B3;
inline constexpr uint32_t kEnumValue = 0x4B4;
inline constexpr uint32_t kStructField = 0x4B5;
inline constexpr uint32_t kInterfaceChecksum = 0x400;

// Operations of kGetData and kSet.
inline constexpr uint32_t kOpGet = 0;
inline constexpr uint32_t kOpSetList = 1;
inline constexpr uint32_t kOpSetValue = 2;
inline constexpr uint32_t kOpGetBlob = 3;
inline constexpr uint32_t kOpSetBlob = 4;

// The node's parameter block as every node call passes it.
struct NodeTarget {
  uint32_t node;
  uint32_t module;
  uint64_t checksum;
  const uint8_t* params;
  uint32_t paramSize;
};

KIQ_Status getData(const NodeTarget& t, uint32_t op, void* out, uint32_t outLen);
KIQ_Status nodeCall(const NodeTarget& t, uint32_t arg);
KIQ_Status set(const NodeTarget& t, uint32_t op, const void* in, uint32_t inLen, void* out,
               uint32_t outLen);
KIQ_Status list(const NodeTarget& t, uint8_t* result, uint32_t resultSize);
KIQ_Status defsVersion(const char* md5, char* buf, uint32_t len);
KIQ_Status moduleNodeCount(uint32_t module, uint32_t* count);
KIQ_Status moduleId(const char* name, uint32_t* id);
KIQ_Status moduleFirstNode(uint32_t module, uint32_t* node);
KIQ_Status moduleNodeRecord(uint32_t node, uint32_t module, uint8_t* record, char* name,
                            uint32_t nameLen);
KIQ_Status typeDef(uint32_t module, uint32_t typeId, uint8_t* info, char* name, uint32_t nameLen,
                   char* desc, uint32_t descLen);
KIQ_Status enumValue(uint32_t module, uint32_t typeId, uint32_t index, uint32_t* value, char* name,
                     uint32_t nameLen, char* desc, uint32_t descLen);
KIQ_Status structField(uint32_t module, uint32_t typeId, uint32_t index, uint32_t* fieldType,
                       uint32_t* fieldOffset, char* name, uint32_t nameLen, char* desc,
                       uint32_t descLen);
KIQ_Status interfaceChecksum(uint32_t* checksum);

}  // namespace KiqSys
