// The system-information calls: get, set and list calls on nodes, module
// lookup, the version checks and the switch to the cache backend.
//
// A call goes to the kernel through the hypervisor system calls or, after a
// successful Kiq_UseCache, to the recorded cache file.  Calls return a
// KIQ_Status and never throw.
#pragma once

#include <cstdint>

#include "zuksysinfo/KiqParams.h"

KIQ_Status Kiq_Get(uint32_t node, KiqParamHandle params, void* out, uint32_t outLen);
KIQ_Status Kiq_GetBlob(uint32_t node, KiqParamHandle params, KiqBlob* blob);
KIQ_Status Kiq_Call(uint32_t node, KiqParamHandle params, uint32_t arg);
KIQ_Status Kiq_SetList(uint32_t node, KiqParamHandle params, KiqParamHandle input, void* out,
                       uint32_t outLen);
// Needs the value and, where the kernel answers, the output buffer.
KIQ_Status Kiq_SetValue(uint32_t node, KiqParamHandle params, const uint64_t* value,
                        uint32_t valueLen, void* out, uint32_t outLen);
KIQ_Status Kiq_SetBlob(uint32_t node, KiqParamHandle params, KiqBlob* in, KiqBlob* out);
// Fills *out (a list the caller made) with the node's instances.
KIQ_Status Kiq_GetList(uint32_t node, KiqParamHandle params, KiqParamHandle out);
KIQ_Status Kiq_GetInstances(uint32_t node, KiqParamHandle params, uint32_t initialCount,
                            KiqParamHandle* out);
KIQ_Status Kiq_GetInstanceList(uint32_t node, KiqParamHandle params, KiqParamHandle* out);
KIQ_Status Kiq_GetModuleId(const char* name, uint32_t* id);

// Writes the kernel's version text into buf (always terminated within len),
// returns the library's build date through *buildDate, and compares the
// compiled definitions with the kernel's; a difference switches node-id
// remapping on and is returned.  A failed system-call interface check ends
// the process.
KIQ_Status Kiq_CheckVersion(char* buf, uint32_t len, const char** buildDate);
// 1 when the kernel's system-call interface matches (or was found to match
// before); 0 on a mock-up host or a failure.  With exitOnFailure a failure
// ends the process with status -1.  Messages go to buf, else to stderr.
int Kiq_CheckSyscallInterface(bool exitOnFailure, char* buf, uint32_t len);
inline constexpr uint32_t kKiqSyscallApiChecksum = 0x94BEFC51u;

KIQ_Status Kiq_UseCache(const char* path, int32_t logLevel);
void Kiq_StopCache();
bool Kiq_CacheOn();

// The instance listing never grows a list beyond this many bytes.
inline constexpr uint32_t kKiqListBoundBytes = 0x300000;

// Forgets the process-wide state (checked flags, remapping, cache route);
// for tests that run several scenarios in one process.
void Kiq_ResetProcessState();
