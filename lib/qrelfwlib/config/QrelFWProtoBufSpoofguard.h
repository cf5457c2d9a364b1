// The spoofguard configuration: per vNIC, whether spoofguard is on, its MAC
// and the IP addresses it may use.  Evaluated one vNIC at a time into the
// kernel's spoofguard commands.
#pragma once

#include <map>
#include <memory>

#include "config/QrelFWProtoBuf.h"

namespace tarn {
class SpoofguardSet;
class VnicData;
}  // namespace tarn

namespace QrelFirewall {

class CQrelFWCmdList;

class CQrelFWProtoBufSpoofguard : public CQrelFWProtoBuf {
 public:
  // Inline address lists of a CreateSpoofGuard command hold at most this many.
  static constexpr size_t kMaxInlineAddresses = 256;
  static constexpr const char* kSharedSetName = "ip-spoofguard-sfw";

  struct Entry {
    bool enabled = false;
    PBAddrSet_t ips;
    FWAddress_t mac{};
  };
  typedef std::map<FWVnicId_t, Entry, PBVnicIdLess> EntryMap;

  explicit CQrelFWProtoBufSpoofguard(const char* path);
  CQrelFWProtoBufSpoofguard(const void* data, uint32_t length);
  ~CQrelFWProtoBufSpoofguard() override;

  FWStatus_t eval(FWLibHandle_t lib, PBEvalContext_t* ctx) override;
  FWStatus_t posteval(FWLibHandle_t lib, PBEvalContext_t* ctx) override;
  FWStatus_t print(fw_pretty_printing_t fn, void* ctx) const override;
  FWStatus_t dump(fw_pretty_printing_t fn, void* ctx) const override;
  FWCfgType_t getCfgType() const override { return QREL_CFG_SPOOFGUARD; }

  // The vNIC's MAC and IPs as calloc'ed arrays that the caller frees.
  FWStatus_t getVnicAddress(const pyx_port_t* port, FWAddress_t** macs, uint32_t* macCount,
                            FWAddress_t** ips, uint32_t* ipCount) const;

  // The first VnicData whose vnicUuid is exactly the text; 46 when none.
  static const tarn::VnicData& findVnic(const tarn::SpoofguardSet& set,
                                        const std::string& vnicUuid);

  const EntryMap& entries() const { return mEntries; }

 private:
  void load();
  bool prepare(const tarn::SpoofguardSet& set);
  // The entry of a vNIC port, or null with the status to answer.
  const Entry* entryOf(const pyx_port_t& port, FWStatus_t* status) const;
  FWStatus_t evaluate(FWLibHandle_t lib, const pyx_port_t& port);
  FWStatus_t buildCommands(FWLibHandle_t lib, const pyx_port_t& port, const Entry& entry,
                           CQrelFWCmdList& commands) const;

  EntryMap mEntries;
};

}  // namespace QrelFirewall
