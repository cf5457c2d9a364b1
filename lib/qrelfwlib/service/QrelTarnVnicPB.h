// The service state of one vNIC: which profiles claim which insertion slot,
// through which profile sets, and the reconciliation of the vNIC's filters
// with them.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWServiceInsertion.h"
#include "service/QrelTarnSpPB.h"
#include "service/TarnPortRules.h"
#include "service/TarnStatus.h"

namespace QrelTarn {

class CQrelTarnProtoBuf;
class CQrelTarnSpPB;

class CQrelTarnVnicPB {
 public:
  struct SlotEntry {
    int32_t slot = 0;
    std::set<std::string> profileSets;
    std::string profileId;
    int32_t priority = 0;
  };
  using FilterMap = std::map<int, std::string>;  // slot -> 642-byte filter record

  CQrelTarnVnicPB(const std::string& vnicId, const std::string& profileId, int slot, int priority,
                  const std::string& profileSetId, CQrelTarnProtoBuf* store);
  // A copy takes the claims and the port, not what the ports have in force:
  // the pending table holds copies only for their claims.
  CQrelTarnVnicPB(const CQrelTarnVnicPB& other);

  TarnStatus addProfile(const std::string& profileId, int slot, int priority,
                        const std::set<std::string>& profileSets);
  void addProfiles(const CQrelTarnVnicPB& other);
  void refreshSlots();
  TarnStatus getProfileSets(const std::string& profileId, std::set<std::string>& out) const;
  TarnStatus getProfilesOfSet(const std::string& profileSetId, std::list<std::string>& out) const;
  bool usesProfileSet(const std::string& profileSetId) const;
  TarnStatus removeProfileSet(const std::string& profileId, const std::string& profileSetId);
  CQrelTarnSpPB* getPreferredProfile(int slot) const;
  // Takes the changed containers to every port of the vNIC, for the rules it
  // has in force (mInForce); a port whose rules the store cannot name gets
  // the rules of the profile the kernel says it runs, whole, changes
  // included, unless `redeploy` is false.  The first failure, each port tried.
  TarnStatus applyContainerConfig(const std::set<std::string>& changed, bool redeploy = true);
  TarnStatus handleFilterEvent(const uint8_t* record);
  TarnStatus reconcile(const TarnFilterCfgParams_t* params);
  // The rulesets in force on the vNIC's ports, for the containers they use.
  void appendRulesInForce(std::vector<CQrelTarnSpPB::RuleServicePtr>& out) const;
  void dump(fw_pretty_printing_t fn, void* ctx) const;

  size_t profileCount() const { return mProfiles.size(); }
  const std::map<std::string, SlotEntry>& profiles() const { return mProfiles; }
  const std::string& vnicId() const { return mVnicId; }

 private:
  // The vNIC's service filters in the kernel's list, in its order.
  std::vector<const uint8_t*> serviceRecords(const TarnFilterCfgParams_t* params) const;
  // By slot, the first filter of each.
  void collectFilters(const std::vector<const uint8_t*>& records, FilterMap& filters) const;
  // What the kernel's list says of the vNIC's ports (see mInForce).
  void observePorts(const std::vector<const uint8_t*>& records);
  // The port of the filter an event names, before its profile is applied.
  TarnPortRules& observeEventPort(const uint8_t* record);
  TarnStatus removeStaleProfiles(FilterMap& filters, TarnFilterCallback_t callback);
  // Asks the host to remove the filter of `instance` on the slot; a port
  // left without filters holds nothing any more.
  TarnStatus removeFilter(const std::string& instance, int slot, const CQrelTarnSpPB* profile,
                          TarnFilterCallback_t callback);
  pyx_port_t filterPort(const uint8_t* record);
  // One port's part of applyContainerConfig: Ok for a port that gets
  // nothing, NotFound for one the kernel no longer has.
  TarnStatus sendChange(const std::string& instance, TarnPortRules& inForce,
                        const std::set<std::string>& changed, bool redeploy);

  std::string mVnicId;
  std::map<std::string, SlotEntry> mProfiles;
  CQrelTarnProtoBuf* mStore;
  std::string mPortId;
  int32_t mPortIndex = 0;
  // What each port of the vNIC has in force, by service instance, as the
  // kernel keys a port's rulesets and sets.  Which profile a filter runs is
  // the kernel's to say (its filter list, a filter event's record); this
  // keeps beside it only which rules the port took.  A port is entered when
  // the kernel lists a filter of it or the store puts rules on it, and goes
  // when the kernel lists none of its filters any more or the store removed
  // its last one.
  std::map<std::string, TarnPortRules> mInForce;
};

// The slot a service filter's name gives after its last ".", or nothing:
// a name without "." or whose slot text is not a decimal number.
bool FilterSlot(const std::string& name, int* slot);

// The vNIC id of a filter record: canonical UUID and ".%03d" index; empty when
// the record's UUID text does not parse.
std::string FilterVnicId(const uint8_t* record);

}  // namespace QrelTarn
