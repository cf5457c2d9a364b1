// Rulesets and rules through the library: one FW_* call per kernel command.
//
// Leading arguments, checks, outputs, threads and the printing hook as in
// qrelfw/FWAddrSets.h.  Rule types: 0 filter, 1 SNAT, 2 DNAT rules; 3 and
// above give 3.
#pragma once

#include <cstdint>

#include "qrelfw/FWKernelRecords.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWRecords.h"

struct pyx_port_t;

// rules null with count 0 makes an empty ruleset; the target shows only in
// the command's text.  A count of more rules than one request can carry
// gives 17 before any rule is read.
FWStatus_t FW_CreateRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                            FWRuleSetID_t target, uint32_t count, const FWRule_t* rules);
FWStatus_t FW_GetRootRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                             FWRuleSetID_t* layer3, FWRuleSetID_t* layer2, uint32_t* word);
FWStatus_t FW_SetRootRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t layer3,
                             FWRuleSetID_t layer2);
FWStatus_t FW_ClearRootRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param);
FWStatus_t FW_DestroyRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name);
FWStatus_t FW_DestroyAllRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* result);
FWStatus_t FW_GetRuleSetCount(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* count);
// names: max 64-byte names.
FWStatus_t FW_GetRuleSetList(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t max,
                             uint32_t start, void* names, uint32_t* count);
FWStatus_t FW_SetRuleSetJump(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                             FWRuleSetID_t target);
FWStatus_t FW_GetRuleSetJump(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                             FWRuleSetID_t* target);
FWStatus_t FW_ClearRuleSetJump(FWLibHandle_t lib, pyx_port_t* port, void* param,
                               FWRuleSetID_t name);
FWStatus_t FW_ClearRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                           uint32_t* result);
FWStatus_t FW_GetRuleCountOfRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                    FWRuleSetID_t name, uint32_t ruleType, uint32_t* count);
// With ids, the max ids of the array are asked for and start is ignored;
// without, max entries from start.
FWStatus_t FW_GetRuleOfRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                               uint32_t ruleType, uint32_t max, uint32_t start, const uint32_t* ids,
                               FWRule_t* rules, uint32_t* count);
FWStatus_t FW_GetStatOfRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                               uint32_t ruleType, uint32_t max, uint32_t start, const uint32_t* ids,
                               FWRuleStat_t* stats, uint32_t* count);
FWStatus_t FW_GetDlbOfRuleSet(FWLibHandle_t lib, pyx_port_t* port, void* param, FWRuleSetID_t name,
                              uint32_t ruleType, uint32_t max, uint32_t start, const uint32_t* ids,
                              FWRuleDlb_t* dlbs, uint32_t* count);
