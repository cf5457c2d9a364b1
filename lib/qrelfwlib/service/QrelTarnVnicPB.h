// The service state of one vNIC: which profiles claim which insertion slot,
// through which profile sets, and the reconciliation of the vNIC's filters
// with them.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWServiceInsertion.h"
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
  CQrelTarnVnicPB(const CQrelTarnVnicPB&) = default;

  TarnStatus addProfile(const std::string& profileId, int slot, int priority,
                        const std::set<std::string>& profileSets);
  void addProfiles(const CQrelTarnVnicPB& other);
  void refreshSlots();
  TarnStatus getProfileSets(const std::string& profileId, std::set<std::string>& out) const;
  TarnStatus getProfilesOfSet(const std::string& profileSetId, std::list<std::string>& out) const;
  bool usesProfileSet(const std::string& profileSetId) const;
  TarnStatus removeProfileSet(const std::string& profileId, const std::string& profileSetId);
  CQrelTarnSpPB* getPreferredProfile(int slot) const;
  // Takes the changed containers to the filters, each for the profile it
  // runs: profiles that only claim a slot get them when they are applied.
  TarnStatus applyContainerConfig(const std::set<std::string>& changed);
  TarnStatus handleFilterEvent(const uint8_t* record);
  TarnStatus reconcile(const TarnFilterCfgParams_t* params);
  // Forgets which filter runs a profile that no filter of the store may run
  // any more (see mRunning): one the store dropped, or whose instance is
  // gone or on another slot.
  void forgetStaleRunning();
  void dump(fw_pretty_printing_t fn, void* ctx) const;

  size_t profileCount() const { return mProfiles.size(); }
  const std::map<std::string, SlotEntry>& profiles() const { return mProfiles; }
  const std::string& vnicId() const { return mVnicId; }

 private:
  TarnStatus collectFilters(const TarnFilterCfgParams_t* params, FilterMap& filters) const;
  TarnStatus removeStaleProfiles(FilterMap& filters, TarnFilterCallback_t callback);
  pyx_port_t filterPort(const uint8_t* record);

  std::string mVnicId;
  std::map<std::string, SlotEntry> mProfiles;
  CQrelTarnProtoBuf* mStore;
  std::string mPortId;
  int32_t mPortIndex = 0;
  // Whether a filter on `slot` may run the profile as a start from the saved
  // files would set it up: the store holds the profile and its instance, and
  // that instance is on the slot.
  bool mayRun(int slot, const std::string& profileId) const;

  // What each filter of the vNIC runs, by slot: the profile an apply or a
  // filter event gave it, once the kernel took the profile request and no
  // other profile's rules stayed in force.  Composites are named by rule id,
  // so only that profile's sets may reach the filter.  An entry goes when a
  // reconciliation finds no filter on its slot, when mayRun no longer allows
  // it, and when the filter is removed; a refused switch leaves the entry of
  // the profile the filter still runs.
  std::map<int, std::string> mRunning;
};

// The slot a service filter's name gives after its last ".", or nothing:
// a name without "." or whose slot text is not a decimal number.
bool FilterSlot(const std::string& name, int* slot);

// The vNIC id of a filter record: canonical UUID and ".%03d" index; empty when
// the record's UUID text does not parse.
std::string FilterVnicId(const uint8_t* record);

}  // namespace QrelTarn
