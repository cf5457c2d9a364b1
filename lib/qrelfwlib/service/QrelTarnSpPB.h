// One normalised service profile: which instance serves which traffic, the
// rulesets that select it, and the profile sets that reach it.
#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/qrelfwlib/tarn.pb.h"
#include "locks/Mutex.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWServiceInsertion.h"
#include "service/TarnPortRules.h"
#include "service/TarnStatus.h"

class CQrelFWRuleService;

namespace QrelTarn {

class CQrelTarnProtoBuf;

class CQrelTarnSpPB {
 public:
  // Shared with the ports whose rules in force they are (TarnPortRules.h),
  // which keep a ruleset of an earlier update while they run it.
  typedef std::shared_ptr<CQrelFWRuleService> RuleServicePtr;

 private:
  struct FreeRuleService {
    void operator()(CQrelFWRuleService* service) const;
  };
  struct RuleSetEntry {
    bool stale = false;
    RuleServicePtr service;
  };
  typedef std::map<std::string, RuleSetEntry> RuleSetMap;

 public:
  // A profile's rulesets converted before anything takes them, so that a
  // refused profile set leaves every profile as it was.
  class ConvertedRuleSets {
   private:
    friend class CQrelTarnSpPB;
    explicit ConvertedRuleSets(RuleSetMap map) : mMap(std::move(map)) {}
    RuleSetMap mMap;
  };
  // Throws CInvalidInputDataException for a ruleset that does not convert or
  // for more than one ruleset.
  static ConvertedRuleSets convertRuleSets(const tarn::ServiceProfile& profile);

  CQrelTarnSpPB(const tarn::ServiceProfile& profile, const std::string& profileSetId,
                CQrelTarnProtoBuf* store);
  CQrelTarnSpPB(const tarn::ServiceProfile& profile, const std::string& profileSetId,
                CQrelTarnProtoBuf* store, ConvertedRuleSets ruleSets);
  // One record of the profile file, parsed; throws
  // CInvalidInputDataException when it does not parse.
  static tarn::ServiceProfileNormalized parseRecord(google::protobuf::io::CodedInputStream* input);
  // One record of the profile file; throws CInvalidInputDataException.  A
  // record with several rulesets keeps the last (with a warning).
  CQrelTarnSpPB(google::protobuf::io::CodedInputStream* input, CQrelTarnProtoBuf* store);
  // The same record parsed already: throws CInvalidInputDataException when
  // its ruleset is refused.
  CQrelTarnSpPB(const tarn::ServiceProfileNormalized& profile, CQrelTarnProtoBuf* store);
  // Frees the rule services.
  ~CQrelTarnSpPB();
  CQrelTarnSpPB(const CQrelTarnSpPB&) = delete;
  CQrelTarnSpPB& operator=(const CQrelTarnSpPB&) = delete;

  // Refused (InvalidInput), the profile unchanged, when a ruleset does not
  // convert; the second form takes rulesets converted already, and so
  // cannot be refused.
  TarnStatus update(const tarn::ServiceProfile& profile, const std::string& profileSetId);
  void update(const tarn::ServiceProfile& profile, const std::string& profileSetId,
              ConvertedRuleSets ruleSets);
  // Length-prefixed ServiceProfileNormalized: Ok, or SaveFailed.
  TarnStatus serialize(google::protobuf::io::CodedOutputStream* output) const;
  void dump(fw_pretty_printing_t fn, void* ctx) const;

  const std::string& id() const { return mId; }
  const std::string& serviceInstanceId() const { return mServiceInstanceId; }
  int32_t priority() const { return mPriority; }
  const std::set<std::string>& profileSets() const { return mProfileSets; }
  bool hasProfileSet(const std::string& id) const { return mProfileSets.count(id) > 0; }
  void addProfileSet(const std::string& id) { mProfileSets.insert(id); }
  void removeProfileSet(const std::string& id) { mProfileSets.erase(id); }
  std::vector<std::string> ruleSetIds() const;
  // Appends the profile's rule services, in ruleset id order; 0.
  int getRuleServices(std::vector<CQrelFWRuleService*>& out) const;
  // The profile's ruleset, null when it has none.
  RuleServicePtr ruleService() const;
  // Lets the container service drop every container that no rule service of
  // `profiles` uses, nor any of the rules `inForce` on the ports; the
  // container service's status.
  static FWStatus_t cleanupUnusedContainers(const std::vector<const CQrelTarnSpPB*>& profiles,
                                            const std::vector<RuleServicePtr>& inForce);

  TarnStatus sendProfile(const char* filter, bool remove) const;
  TarnStatus sendFilterFlags(const char* filter) const;
  // Gives the filter this profile and puts its ruleset in force on the
  // filter's port over the rules `inForce` records there (TarnPortRules.h),
  // which then records what the port holds.  A ruleset the deployer sees it
  // cannot deploy (a container it names not held) is refused (InvalidInput)
  // before anything is sent, and so is a profile the kernel refuses (8): the
  // port keeps the rules it has in force.
  TarnStatus applyToFilter(const char* filter, const pyx_port_t& port,
                           TarnPortRules& inForce) const;
  // Puts the profile's ruleset in force on the port again, without the
  // profile request: for a port whose rules the store cannot name.
  TarnStatus deployRules(const pyx_port_t& port, TarnPortRules& inForce) const;
  TarnStatus configureFilter(const std::string& vnicId, int slot, TarnFilterCallback_t callback,
                             int remove) const;
  // Asks for the removal of the filter of an instance whose profile the
  // store does not hold: the request names that instance, with no attribute.
  static TarnStatus removeFilterOf(const std::string& instance, const std::string& vnicId, int slot,
                                   TarnFilterCallback_t callback);

  // Guards every profile's rulesets, all profiles together.
  static Locks::Mutex mRuleSetLock;

 private:
  template <typename Message>
  void copyCommon(const Message& profile);
  // The rule services of the rulesets; throws CInvalidInputDataException for
  // one that does not convert.
  static RuleSetMap convert(const std::vector<const tarn::RuleSet*>& ruleSets,
                            const std::string& profileId);
  // The stored rulesets that can still be applied; warns of those dropped.
  static std::vector<const tarn::RuleSet*> storedRuleSets(
      const google::protobuf::RepeatedPtrField<tarn::RuleSet>& ruleSets,
      const std::string& profileId);
  void takeRuleSets(RuleSetMap converted);
  // The filter callback with the parameter block of `instance` and `attributes`.
  static TarnStatus configureFilterOf(
      const std::string& profileId, const std::string& instance,
      const std::vector<std::pair<std::string, std::string>>& attributes, const std::string& vnicId,
      int slot, TarnFilterCallback_t callback, int remove);
  void takeUpdate(const tarn::ServiceProfile& profile, const std::string& profileSetId,
                  RuleSetMap converted);
  void dumpRuleSets(fw_pretty_printing_t fn, void* ctx) const;
  // With mRuleSetLock held.
  void appendRuleServices(std::vector<CQrelFWRuleService*>& out) const;
  RuleServicePtr heldRuleService() const;
  TarnStatus checkDeployable(const RuleServicePtr& rules) const;

  std::string mId, mName, mServiceInstanceId;
  int64_t mGenerationNumber = 0;
  std::string mVendorTemplateId, mVendorProvidedTemplateId;
  std::vector<std::pair<std::string, std::string>> mAttributes;
  RuleSetMap mRuleSets;
  std::set<std::string> mProfileSets;
  CQrelTarnProtoBuf* mStore;
  int32_t mPriority = 1;
};

}  // namespace QrelTarn
