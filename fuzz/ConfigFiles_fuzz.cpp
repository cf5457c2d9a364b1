// The daemon's configuration files as the library reads them: file bytes to
// the plain message (inflating the compressed form), then the message as an
// address-set, a spoofguard and a ruleset configuration, printed and dumped.  A
// message that loads must print, dump and hand out its entries' addresses
// without touching memory it does not own.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzQuiet.h"
#include "api/QrelFWProtoBufEntryPoints.h"
#include "config/PBFileForm.h"
#include "config/QrelFWProtoBufSpoofguard.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "support/QrelFWException.h"
#include "support/QrelFWUtilUuid.h"

using namespace QrelFirewall;

using FuzzQuiet::dropPrinting;

namespace {

void exercise(const PBFileBytes& plain, FWCfgType_t type) {
  FWPBHandle_t pb = nullptr;
  if (FW_LoadPBConfig(plain.data.get(), plain.length, type, &pb) != FW_STATUS_OK) return;
  FW_PrintPBConfig(pb, dropPrinting, nullptr);
  FW_DumpPBConfig(pb, dropPrinting, nullptr);
  if (auto* spoofguard = dynamic_cast<CQrelFWProtoBufSpoofguard*>(pb)) {
    for (const auto& [id, entry] : spoofguard->entries()) {
      pyx_port_t port;
      port.clear();
      char uuid[64];
      uuid2string(id.uuid, uuid, sizeof uuid);
      port.setId(uuid);
      port.setType(pyx_port_t::kVnic);
      port.setIndex(static_cast<uint32_t>(id.index) & 0xFFFFFF);
      FWAddress_t* macs = nullptr;
      FWAddress_t* ips = nullptr;
      uint32_t macCount = 0, ipCount = 0;
      FW_GetPBVnicAddress(pb, &port, &macs, &macCount, &ips, &ipCount);
      if (ipCount != 0 && ips == nullptr) __builtin_trap();
      std::free(macs);
      std::free(ips);
    }
  }
  FW_FreePBConfig(pb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  if (size > UINT32_MAX) return 0;
  PBFileBytes file;
  file.length = static_cast<uint32_t>(size);
  file.data.reset(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(file.data.get(), data, size);
  PBFileBytes plain;
  try {
    plain = PBPlainMessage(std::move(file), "<fuzz>");
  } catch (const CQrelFWException&) {
    return 0;
  }
  if (plain.length == 0) return 0;
  exercise(plain, QREL_CFG_ADDRSET);
  exercise(plain, QREL_CFG_SPOOFGUARD);
  exercise(plain, QREL_CFG_RULESET);
  return 0;
}
