// A port's kernel-interface counters and flags and the firewall's settings:
// the kernel's log level, TCP strict mode, state timeouts, address-set
// statistics and valid flags, and shared address sets.  Leading arguments,
// checks, threads and the printing hook as in qrelfw/FWConnections.h.
//
//   FWKifStat_t   136 bytes, seventeen u64: 0..56 packets [v4 in pass],
//                 [v4 in other], [v4 out pass], [v4 out other], then v6;
//                 64..120 bytes [v4 in other], [v4 in pass], [v4 out other],
//                 [v4 out pass], then v6; 128 sessions
//   FWTimeout_t   100 bytes: 0 u32 value[20]; 80 u8 isset[20], indexed by
//                 timeout name (timeoutname2index)
//   FWAddrSetCfg_t 68 bytes: 0 address-set name (36, empty for the kif);
//                 36 u32 sub-command; 40 u32 family (1 IPv4, 2 IPv6);
//                 44 16 address bytes; 60 and 64 u32 the kernel's answers
#pragma once

#include <cstddef>
#include <cstdint>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWRecords.h"

struct pyx_port_t;

struct FWKifStat_t {
  static constexpr size_t kSize = 136;
  uint8_t raw[kSize];
};

struct FWTimeout_t {
  static constexpr size_t kSize = 100;
  static constexpr uint32_t kCount = 20;
  static constexpr size_t kIsSetOffset = 80;
  uint8_t raw[kSize];

  uint32_t value(uint32_t i) const { return ByteOrder::LE::get32(raw, 4 * i); }
  void setValue(uint32_t i, uint32_t v) { ByteOrder::LE::put32(raw, 4 * i, v); }
  bool isSet(uint32_t i) const { return raw[kIsSetOffset + i] != 0; }
  void setIsSet(uint32_t i, bool on) { raw[kIsSetOffset + i] = on ? 1 : 0; }
};

// Sub-commands of FW_SetAddrSetCfg.
enum FWAddrSetCfgOp_t : uint32_t {
  FW_ADDRSET_CFG_ENABLE_STATS = 1,
  FW_ADDRSET_CFG_DISABLE_STATS = 2,
  FW_ADDRSET_CFG_UNSET_STATS = 3,
  FW_ADDRSET_CFG_DISPLAY = 4,
  FW_ADDRSET_CFG_SET_VALID = 5,
  FW_ADDRSET_CFG_CLEAR_VALID = 6,
};

struct FWAddrSetCfg_t {
  static constexpr size_t kSize = 68;
  static constexpr size_t kNameOffset = 0;
  static constexpr size_t kOpOffset = 36;
  static constexpr size_t kFamilyOffset = 40;
  static constexpr size_t kAddressOffset = 44;
  static constexpr size_t kAddressSize = 16;
  static constexpr size_t kFirstOffset = 60;
  static constexpr size_t kSecondOffset = 64;
  uint8_t raw[kSize];

  char* name() { return reinterpret_cast<char*>(raw + kNameOffset); }
  uint32_t op() const { return ByteOrder::LE::get32(raw, kOpOffset); }
  void setOp(uint32_t v) { ByteOrder::LE::put32(raw, kOpOffset, v); }
  uint32_t family() const { return ByteOrder::LE::get32(raw, kFamilyOffset); }
  void setFamily(uint32_t v) { ByteOrder::LE::put32(raw, kFamilyOffset, v); }
  uint8_t* address() { return raw + kAddressOffset; }
  uint32_t first() const { return ByteOrder::LE::get32(raw, kFirstOffset); }
  uint32_t second() const { return ByteOrder::LE::get32(raw, kSecondOffset); }
};

static_assert(sizeof(FWKifStat_t) == 136);
static_assert(sizeof(FWTimeout_t) == 100);
static_assert(sizeof(FWAddrSetCfg_t) == 68);

FWStatus_t FW_GetKifStat(FWLibHandle_t lib, pyx_port_t* port, void* param, FWKifStat_t* stat);
// The kernel module's own log level: component 1 (dp) or 2 (cp), level 0 to
// 15; anything else gives 7.
FWStatus_t FW_EnableVerboseLog(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t component,
                               uint32_t level);
FWStatus_t FW_ConfigTCPStrict(FWLibHandle_t lib, pyx_port_t* port, void* param, int on);
// *on = 1 when TCP strict mode is on, else 0.
FWStatus_t FW_GetTCPStrict(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* on);
// The flags word only.
FWStatus_t FW_GetKifFlags(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* flags);
// Sets the timeouts whose isset flag is raised.
FWStatus_t FW_SetTimeout(FWLibHandle_t lib, pyx_port_t* port, void* param,
                         const FWTimeout_t* timeouts);
// Asks for the timeouts whose isset flag is raised; the whole record comes
// back (the kernel clears the flags of those it does not report).
FWStatus_t FW_GetTimeout(FWLibHandle_t lib, pyx_port_t* port, void* param, FWTimeout_t* timeouts);
// Runs cfg's sub-command; the kernel's two answers land at 60 and 64.
FWStatus_t FW_SetAddrSetCfg(FWLibHandle_t lib, pyx_port_t* port, void* param, FWAddrSetCfg_t* cfg);
FWStatus_t FW_ConfigSharedAddrSet(FWLibHandle_t lib, pyx_port_t* port, void* param, int on);
