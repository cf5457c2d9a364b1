// CQrelFWProtoBufRuleSet: the daemon's ruleset file (a tarn.RuleSet) as a
// configuration object.  Loading converts every rule into a kernel rule
// record and every container into an address set once, so that later work
// per vNIC needs no parsing; the "_update" companion file then replaces the
// containers it names.  The object owns every set, rule and composite.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/PBRuleRecordConverter.h"
#include "config/QrelFWProtoBuf.h"
#include "trie/PBRule.h"
#include "trie/QrelFWProtoBufRuleSetCache.h"

namespace tarn {
class Container;
class ContainerSet;
class RuleSet;
}  // namespace tarn

namespace QrelFirewall {

class CQrelFWCmdList;
class CQrelFWProtoBufAddrSet;
class CQrelFWRuleList;
class CQrelFWCmdCreateAddrSet;
class PBRuleSource;

typedef std::map<std::string, std::unique_ptr<PBAddrSet_t>> PBContainerMap_t;
typedef std::map<std::string, std::unique_ptr<PBCompositeContainer_t>> PBCompositeMap_t;
typedef std::vector<std::unique_ptr<PBRule_t>> PBRuleList_t;

class CQrelFWProtoBufRuleSet : public CQrelFWProtoBuf, private IQrelFWRuleSetSides {
 public:
  // Loads the file, then its companion path + "_update"; throws on failure.
  explicit CQrelFWProtoBufRuleSet(const char* path);
  CQrelFWProtoBufRuleSet(const void* data, uint32_t length);
  ~CQrelFWProtoBufRuleSet() override;

  FWStatus_t eval(FWLibHandle_t lib, PBEvalContext_t* ctx) override;
  FWStatus_t posteval(FWLibHandle_t lib, PBEvalContext_t* ctx) override;
  FWStatus_t modify(const PBUpdate_t* update) override;
  FWStatus_t beginUpdate(CQrelFWProtoBuf* src) override;
  FWStatus_t endUpdate() override;
  // Saves the ruleset, and the containers replaced since load beside it;
  // both are written whole before either is named.
  FWStatus_t save(const char* path) override;
  using CQrelFWProtoBuf::save;
  FWStatus_t print(fw_pretty_printing_t fn, void* ctx) const override;
  FWStatus_t dump(fw_pretty_printing_t fn, void* ctx) const override;
  FWCfgType_t getCfgType() const override { return QREL_CFG_RULESET; }

  bool hasTag(const std::string& name) const override { return m_tags.count(name) != 0; }
  bool hasHostSet(const std::string& name) const override { return m_hosts.count(name) != 0; }

  const PBContainerMap_t& ipContainers() const { return m_ip_containers; }
  const PBContainerMap_t& macContainers() const { return m_mac_containers; }
  const PBCompositeMap_t& composites() const { return m_composites; }
  const PBStringSet_t& compositeIds() const { return m_composite_ids; }
  const PBStringSet_t& usedIpContainers() const { return m_used_ip_containers; }
  const PBStringSet_t& usedMacContainers() const { return m_used_mac_containers; }
  const PBRuleList_t& l2Rules() const { return m_l2_rules; }
  const PBRuleList_t& l3Rules() const { return m_l3_rules; }
  bool l2Optimized() const { return m_l2_optimize != 0; }
  bool l3Optimized() const { return m_l3_optimize != 0; }
  bool tcpStrictByGlobal() const { return m_tcp_strict_by_global != 0; }

  // The CreateAddrSet command of the plain container of that kind, or null.
  std::unique_ptr<CQrelFWCmdCreateAddrSet> getContainerCmd(const std::string& id,
                                                           bool layer2) const;
  // Adds every composite of that kind sent under its own name whose members
  // include the id; true when `out` is not empty afterwards.
  bool compositesOf(const std::string& id, bool layer2, PBStringSet_t& out) const;

  bool enableL2RuleOptimization();
  bool enableL3RuleOptimization();
  void disableL2RuleOptimization(bool quiet);
  void disableL3RuleOptimization(bool quiet);

 private:
  void load();
  bool prepareRuleSet(tarn::RuleSet* rset, PBRuleSource& rules);
  void prepareContainers(tarn::RuleSet* rset);
  bool convertRule(const tarn::Rule* rule, PBRule_t* pbr);
  void createLocalContainers(const tarn::AddressSpec* spec, int32_t ruleId, bool isLayer2,
                             bool isSrc);
  // The local set of the side's inline addresses of that kind; its name.
  std::string createLocalSet(const tarn::AddressSpec& spec, int32_t ruleId, bool mac, bool isSrc);
  void createComposite(const tarn::AddressSpec* spec, const std::string& local, int32_t ruleId,
                       bool isLayer2, bool isSrc);
  void convertAddressSpec(const tarn::AddressSpec& spec, FWAddress_t* out, int32_t ruleId,
                          bool isLayer2, bool isSrc) override;
  bool getCompositeId(char name[36]) const;
  // The name a rule's local or composite set is sent under, given the name
  // the rule gives it ("rsrc5", "src5").
  const std::string& ruleSetName(const std::string& ruleName) const;
  // A name of its own for a rule's set whose name a message container holds.
  std::string renameRuleSet(const std::string& ruleName, const char* what);
  bool verifyContainer(const std::string& id, bool isMac) const;
  uint8_t& checkedContainer(const std::string& id, bool isMac);
  bool linkContainer(const std::string& name, PBCompositeContainer_t* record);
  void loadUpdatedAddrSets(const char* path);
  // IPSET or MACSET for the address container the id names here, else -1.
  int heldAddressType(const std::string& id) const;
  // Throws status 16 when the container's id names an address container of
  // another type here, which it would replace: one kernel set cannot be of
  // two kinds.
  void refuseTypeChange(const tarn::Container& c) const;
  // IPSET or MACSET for a rule's local or composite set that the id names
  // and no container holds, else -1.
  int ruleSetType(const std::string& id) const;
  // Throws status 16 when the container would take the kernel set of a
  // rule's local or composite set, as the rule service refuses it too.
  void refuseRuleSetName(const tarn::Container& c) const;
  void rebuildCachesAfterUpdate();
  void cleanup();

  // Evaluation (the dispatch catches what these throw).
  FWStatus_t evaluate(FWLibHandle_t lib, PBEvalContext_t* ctx);
  FWStatus_t evaluateVnic(FWLibHandle_t lib, const PBEvalContext_t& ctx);
  FWStatus_t deploySharedAddrSets(FWLibHandle_t lib);
  FWStatus_t deployPendingContainers(FWLibHandle_t lib, const PBEvalContext_t* ctx);
  void addReferences(const PBRule_t& rule, PBStringSet_t& names) const;
  PBStringSet_t referencedContainers() const;
  std::unique_ptr<CQrelFWCmdList> containerCmds(const PBStringSet_t& names) const;
  std::unique_ptr<CQrelFWCmdCreateAddrSet> compositeCmd(const PBCompositeContainer_t& c) const;
  std::unique_ptr<CQrelFWCmdList> pendingContainerCmds() const;
  bool appliesTo(const PBRule_t& rule, const FWVnicId_t* vnic, const char* hostId) const;
  const PBRule_t* addMatchingRules(int layer, const std::vector<const PBRule_t*>& rules,
                                   CQrelFWRuleList& list, PBStringSet_t& referenced,
                                   const FWVnicId_t* vnic, const char* hostId) const;

  // Updates from an address-set configuration.
  FWStatus_t updateAddrSets(const tarn::ContainerSet& set);
  FWStatus_t updateTags(const tarn::ContainerSet& set);
  FWStatus_t updateHosts(const tarn::ContainerSet& set);
  void rebuildEnabledCaches(bool quiet);
  // The companion's content: every container replaced since loading.
  FWStatus_t updatedContainers(std::unique_ptr<CQrelFWProtoBufAddrSet>& out) const;

  void printMessage(const tarn::RuleSet& rset, fw_pretty_printing_t fn, void* ctx) const;
  void dumpContainers(fw_pretty_printing_t fn, void* ctx) const;
  void dumpRules(fw_pretty_printing_t fn, void* ctx) const;
  void dumpComposites(fw_pretty_printing_t fn, void* ctx) const;
  void dumpNewAndPending(fw_pretty_printing_t fn, void* ctx) const;

  PBContainerMap_t m_ip_containers;
  PBContainerMap_t m_mac_containers;
  PBStringSet_t m_composite_ids;
  PBStringSet_t m_used_ip_containers;
  PBStringSet_t m_used_mac_containers;
  PBRuleList_t m_l3_rules;
  PBRuleList_t m_l2_rules;
  std::map<std::string, std::unique_ptr<PBVnicSet_t>> m_tags;
  std::map<std::string, std::unique_ptr<PBStringSet_t>> m_hosts;
  PBCompositeMap_t m_composites;
  // Kind and member names -> the composite that equal later ones share (owned by
  // m_composites): linking looks it up instead of walking every composite.
  std::unordered_map<std::string, PBCompositeContainer_t*> m_composite_roots;
  // While loading: the containers found so far per kind (IP, MAC), each with
  // whether it is marked used, keyed by the maps' own names: the many rules
  // naming the same few containers look each up once.
  std::unordered_map<std::string_view, uint8_t> m_checked[2];
  // While loading: the message's IP and MAC container ids, with the type
  // each was first given.
  std::map<std::string, int> m_message_types;
  // A rule's local or composite set whose name ("rsrc5", "src5") a message
  // container holds, as an earlier build loaded it with the same addresses,
  // is sent under a name of its own, so that the two never share a kernel
  // set: the rule's name -> that name.
  std::map<std::string, std::string> m_renamed_sets;
  // The names given above; no container, update or companion entry takes one.
  PBStringSet_t m_renamed_set_names;
  // While loading: the composite of each side (dst, src) of the rule being
  // prepared, for its conversion.
  const PBCompositeContainer_t* m_side_composites[2] = {nullptr, nullptr};
  uint8_t m_l2_optimize = 0;
  uint8_t m_l3_optimize = 0;
  std::unique_ptr<IQrelFWRuleSetCache> m_l2_cache;
  std::unique_ptr<IQrelFWRuleSetCache> m_l3_cache;
  uint8_t m_tcp_strict_by_global = 0;
  uint8_t m_tcp_strict = 0;
  PBStringSet_t m_new_ip_containers;
  PBStringSet_t m_new_mac_containers;
  PBStringSet_t m_new_tags;
  PBStringSet_t m_new_hosts;
  PBStringSet_t m_pending_ip_containers;
  PBStringSet_t m_pending_mac_containers;
  PBStringSet_t m_pending_tags;
  PBStringSet_t m_pending_hosts;
};

}  // namespace QrelFirewall
