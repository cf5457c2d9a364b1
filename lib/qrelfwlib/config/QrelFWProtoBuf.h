// The base of every configuration object: the message bytes as loaded (plain
// or from the compressed file form), the context block the subclass fills,
// saving, and the helpers that turn containers and address specs into sets
// and build clean-up commands from the kernel's lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/IQrelProtoBufSerialize.h"
#include "model/QrelFWProtocolSpecList.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "trie/PBAddrSet.h"

namespace tarn {
class Container;
class AddressSpec;
}  // namespace tarn

namespace QrelFirewall {

class CQrelFWCmdList;
class CQrelFWCmdCreateAddrSet;
class PreparedSave;
struct KernelLists_t;

class CQrelFWProtoBuf : public IQrelProtoBufSerialize {
 public:
  CQrelFWProtoBuf(const void* data, uint32_t length);
  explicit CQrelFWProtoBuf(const char* path);
  ~CQrelFWProtoBuf() override;
  CQrelFWProtoBuf(const CQrelFWProtoBuf&) = delete;
  CQrelFWProtoBuf& operator=(const CQrelFWProtoBuf&) = delete;

  UtilStatus_t serialize(std::fstream* output) const override;
  UtilStatus_t serialize(std::string* output) const override;
  virtual FWStatus_t save(const char* path);
  virtual FWStatus_t save(FILE* fp);
  // The first half of saving the file form at path (QrelFWPreparedSave.h),
  // for a save that replaces several files as one; and the line a save
  // that succeeded logs.
  bool prepareSave(PreparedSave& save, const char* path);
  static void LogSaved(const char* path);
  virtual FWStatus_t eval(FWLibHandle_t lib, PBEvalContext_t* ctx) = 0;
  virtual FWStatus_t posteval(FWLibHandle_t lib, PBEvalContext_t* ctx) = 0;
  virtual FWStatus_t print(fw_pretty_printing_t fn, void* ctx) const = 0;
  virtual FWStatus_t dump(fw_pretty_printing_t fn, void* ctx) const = 0;
  // Only the configurations that define these support them; the base
  // answers 7 (getObject: null).
  virtual FWStatus_t modify(const PBUpdate_t* update);
  virtual FWStatus_t beginUpdate(CQrelFWProtoBuf* src);
  virtual FWStatus_t endUpdate();
  virtual FWCfgType_t getCfgType() const = 0;
  virtual const void* getObject() const;
  virtual FWStatus_t getContext(PBContext_t* out) const;

  const uint8_t* data() const { return mData.get(); }
  uint32_t length() const { return mLength; }

  // Container and address-spec conversions; a text that does not parse
  // throws status 33.  The caller owns the result.
  static std::unique_ptr<PBAddrSet_t> IPContainer2Set(const tarn::Container& c);
  static std::unique_ptr<PBAddrSet_t> MACContainer2Set(const tarn::Container& c);
  static std::unique_ptr<PBAddrSet_t> IPAddressSpec2Set(const tarn::AddressSpec& spec,
                                                        const char* id);
  static std::unique_ptr<PBAddrSet_t> MACAddressSpec2Set(const tarn::AddressSpec& spec,
                                                         const char* id);
  static std::unique_ptr<PBVnicSet_t> VnicContainer2Set(const tarn::Container& c);
  static std::unique_ptr<PBStringSet_t> HostContainer2Set(const tarn::Container& c);

  // Normalise in place: ids bounded (32), IP ranges split into CIDR blocks
  // after the sorted, de-duplicated other entries (33 when one cannot be).
  static void PrepareContainer(tarn::Container& c);
  static void PrepareAddressSpec(tarn::AddressSpec& spec);

  // One id names one kernel address set.  All throw status 16: a rule
  // naming an id that no container of its kind holds ("Container %s is used
  // but not defined!"), an IP and a MAC container under one id, or an update
  // that would change an address container's type, and a second address
  // list under a name already taken.
  [[noreturn]] static void RefuseUndefinedContainer(const std::string& id);
  [[noreturn]] static void RefuseContainerTypeClash(const std::string& id, int heldType,
                                                    int otherType);
  [[noreturn]] static void RefuseContainerAddressClash(const std::string& id);

  static bool IsSameVnicSet(const tarn::Container& c, const PBVnicSet_t& vnics);
  static bool IsSameHostSet(const tarn::Container& c, const PBStringSet_t& hosts);

  // Destroy commands for the port's kernel objects that are not wanted; null
  // when there are none or the kernel's list could not be read.
  static std::unique_ptr<CQrelFWCmdList> GetStaleRuleSetCmds(const KernelLists_t& kernel,
                                                             const PBStringSet_t& wanted);
  static std::unique_ptr<CQrelFWCmdList> GetStaleContainerCmds(const KernelLists_t& kernel,
                                                               const PBStringSet_t& wanted);
  static std::unique_ptr<CQrelFWCmdList> NewDestroyRuleSetCmds(const PBStringSet_t& names);
  static std::unique_ptr<CQrelFWCmdList> NewDestroyContainerCmds(const PBStringSet_t& names);
  static std::unique_ptr<CQrelFWCmdCreateAddrSet> NewCreateAddrSetCmd(const std::string& name,
                                                                      bool mac,
                                                                      const PBAddrSet_t& addrs);
  // The same from records kept in the order given, repeats included.
  static std::unique_ptr<CQrelFWCmdCreateAddrSet> NewOrderedAddrSetCmd(
      const std::string& name, bool mac, const std::vector<FWAddress_t>& addrs);

  // Rule-language texts: the first as "%s", every further one as ", %s".
  static void PrintAddrSet(fw_pretty_printing_t fn, void* ctx, const PBAddrSet_t& addrs);
  static void PrintStringSet(fw_pretty_printing_t fn, void* ctx, const PBStringSet_t& names);
  static void PrintVnicSet(fw_pretty_printing_t fn, void* ctx, const PBVnicSet_t& vnics);

  // Gateway code of a protocol name, compared whole and case-sensitively.
  static uint32_t ALGName2Type(const char* name);
  // A port or port range text into a slot of kPortSlotSize bytes: u16 header
  // (bits 0-1 direction, bit 2 negate, bits 3-10 kind 1 port / 2 range) and
  // the spec record at byte 2.  False (and a warning) when it does not parse.
  static constexpr size_t kPortSlotSize = CQrelFWProtocolSpecList::kPortAreaSize;
  static bool PortString2Spec(uint8_t direction, const char* text, uint8_t* slot, bool negate);

 protected:
  // What a prepared message tells about itself; id cut to 63 characters.
  void setContext(FWCfgType_t type, const std::string& id, uint64_t generationNumber,
                  uint32_t flag);

  PBContext_t mContext{};

 private:
  std::unique_ptr<uint8_t[]> mData;
  uint32_t mLength = 0;
};

// A vNIC id as "%02x...-...%02x.%03d", the form the printers and warnings use.
std::string PBVnicText(const FWVnicId_t& vnic);

}  // namespace QrelFirewall
