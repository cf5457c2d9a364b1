// One ruleset of a service profile as kernel rulesets on any number of
// ports: every rule goes to every port; the containers that rules name come
// from, and are deployed by, the container service.  Callers serialise.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/IQrelProtoBufSerialize.h"
#include "kernel/QrelFWCmdList.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWRecords.h"
#include "services/QrelFWContainerService.h"
#include "trie/PBRule.h"

class CQrelFWRuleService : public QrelFirewall::IQrelProtoBufSerialize {
 public:
  typedef QrelFirewall::PBStringSet_t NameSet;
  typedef QrelFirewall::PBAddrSet_t AddrSet;
  typedef QrelFirewall::UtilStatus_t UtilStatus_t;

  explicit CQrelFWRuleService(const tarn::RuleSet& message);
  explicit CQrelFWRuleService(const char* path);
  CQrelFWRuleService(const void* data, uint32_t size);
  ~CQrelFWRuleService() override;
  CQrelFWRuleService(const CQrelFWRuleService&) = delete;
  CQrelFWRuleService& operator=(const CQrelFWRuleService&) = delete;

  UtilStatus_t serialize(std::fstream* output) const override;
  UtilStatus_t serialize(std::string* output) const override;
  FWStatus_t save(const char* path);

  // Whether `apply` could deploy the ruleset now, with nothing sent: the
  // containers its rules name are held and its commands build.  Throws
  // status 16 for a container that is not held.
  FWStatus_t checkApplicable();
  // Makes the ruleset the port's root, then removes the port's other
  // rulesets and the address sets they alone used; the first step the kernel
  // refused, a list that could not be read included.
  FWStatus_t apply(FWLibHandle_t lib, const pyx_port_t* port);
  // The same for rules that were in force and are put back: no check, and a
  // container deleted since is sent empty.
  FWStatus_t restore(FWLibHandle_t lib, const pyx_port_t* port);
  FWStatus_t updateContainers(FWLibHandle_t lib, const pyx_port_t* port, const NameSet& changed);
  static FWStatus_t cleanupKernelRuleSets(FWLibHandle_t lib, const pyx_port_t* port);
  static FWStatus_t cleanupUnusedContainers(const std::vector<CQrelFWRuleService*>& services);

  // The layer-2 ruleset is "<id>_L2" cut to the kernel's name field, its
  // terminating zero included: a longer id would keep not even the "_" and
  // name the layer-3 ruleset itself, which then could not be applied.
  static constexpr size_t kMaxIdLength = sizeof(FWRuleSetID_t::id) - 2;

  const tarn::RuleSet& ruleSet() const { return mMessage; }
  const std::string& id() const { return mId; }
  const NameSet& compositeIds() const { return mCompositeIds; }
  const NameSet& usedIPContainers() const { return mUsedIP; }
  const NameSet& usedMACContainers() const { return mUsedMAC; }
  const std::vector<std::unique_ptr<QrelFirewall::PBRule_t>>& rules() const { return mRules; }
  const std::map<std::string, std::unique_ptr<QrelFirewall::PBCompositeContainer_t>>& composites()
      const {
    return mComposites;
  }

  // Same size and, pairwise in set order, same type, negation and payload
  // over the bytes the type uses.
  static bool equalAddressSets(const AddrSet& a, const AddrSet& b);

 private:
  void prepareOrThrow(const char* failure);
  bool prepareRuleSet();
  void collectContainers(const tarn::AddressSpec& spec, int32_t ruleId, bool layer2, bool source);
  void shareCompositeContainer(const std::string& name, QrelFirewall::PBCompositeContainer_t& c);
  // Throws status 16 for a container the rules name like one of the composites.
  void refuseContainersNamedLikeComposites() const;
  bool convertRule(const tarn::Rule& rule, QrelFirewall::PBRule_t& pbr);
  void convertAddressSpec(const tarn::AddressSpec& spec, FWAddress_t& out, int32_t ruleId,
                          bool layer2, bool source);
  FWStatus_t buildCommands();
  FWStatus_t deploy(FWLibHandle_t lib, const pyx_port_t* port,
                    CQrelFWContainerService::WhenMissing missing);
  void destroyUnusedKernelContainers(FWLibHandle_t lib, const pyx_port_t* port) const;

  tarn::RuleSet mMessage;
  std::string mId;
  std::unique_ptr<QrelFirewall::CQrelFWCmdList> mCommands;
  NameSet mCompositeIds;
  NameSet mUsedIP;
  NameSet mUsedMAC;
  std::vector<std::unique_ptr<QrelFirewall::PBRule_t>> mRules;
  std::map<std::string, std::unique_ptr<QrelFirewall::PBCompositeContainer_t>> mComposites;
};
