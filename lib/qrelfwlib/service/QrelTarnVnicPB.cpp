#include "service/QrelTarnVnicPB.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "locks/ScopedLock.h"
#include "qrelfw/FWFilterRecord.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/QrelTarnSpPB.h"
#include "service/TarnLog.h"
#include "service/TarnRuleDeployer.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelTarn {

namespace FR = QrelFirewall::FilterRecord;

namespace {

// Widths of the record's texts as this code reads them.
constexpr size_t kUuidTextWidth = 64;
constexpr size_t kProfileIdWidth = FR::kSize - FR::kServiceProfile;

std::string FilterName(const uint8_t* record) {
  return ByteOrder::LE::getText(record, FR::kName, FR::kNameWidth);
}
std::string FilterAgent(const uint8_t* record) {
  return ByteOrder::LE::getText(record, FR::kAgent, FR::kAgentWidth);
}
std::string FilterProfile(const uint8_t* record) {
  return ByteOrder::LE::getText(record, FR::kServiceProfile, kProfileIdWidth);
}

// A switch port of the vNIC's kind.
pyx_port_t VnicPort(const std::string& id, uint32_t index, const std::string& agent) {
  pyx_port_t port;
  port.clear();
  port.setId(id);
  port.setIndex(index);
  port.setType(pyx_port_t::kVnic);
  port.setAgent(agent);
  return port;
}

// Whether a filter the store knew running `known` is still that filter now
// that the kernel says it runs `running`: one that ran a profile and runs
// none was made again.
bool FilterGoesOn(const std::string& known, const std::string& running) {
  return known.empty() || !running.empty();
}

// A port the kernel made anew holds what its filter runs: nothing, or rules
// the store cannot name.
void MadeAnew(TarnPortRules& port, const std::string& running) {
  port.known = running.empty();
  port.profile = running;
  port.rules.reset();
}

std::string JoinSets(const std::set<std::string>& sets) {
  std::string text;
  for (const auto& s : sets) text += s + " ";
  return text;
}

}  // namespace

bool FilterSlot(const std::string& name, int* slot) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string text = name.substr(dot + 1);
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *slot = std::stoi(text);
  return true;
}

std::string FilterVnicId(const uint8_t* record) {
  const std::string uuidText = ByteOrder::LE::getText(record, FR::kVmUuid, kUuidTextWidth);
  uint8_t uuid[16];
  if (!QrelFirewall::string2uuid(uuid, uuidText.c_str())) return "";
  char id[64];
  const int index = static_cast<int>(ByteOrder::LE::get32(record, FR::kVnicIndex));
  if (!QrelFirewall::vnicid2string(uuid, index, id, sizeof id)) return "";
  return id;
}

CQrelTarnVnicPB::CQrelTarnVnicPB(const std::string& vnicId, const std::string& profileId, int slot,
                                 int priority, const std::string& profileSetId,
                                 CQrelTarnProtoBuf* store)
    : mVnicId(vnicId), mStore(store) {
  addProfile(profileId, slot, priority, {profileSetId});
}

CQrelTarnVnicPB::CQrelTarnVnicPB(const CQrelTarnVnicPB& other)
    : mVnicId(other.mVnicId),
      mProfiles(other.mProfiles),
      mStore(other.mStore),
      mPortId(other.mPortId),
      mPortIndex(other.mPortIndex) {}

TarnStatus CQrelTarnVnicPB::addProfile(const std::string& profileId, int slot, int priority,
                                       const std::set<std::string>& profileSets) {
  auto it = mProfiles.find(profileId);
  const bool debug = TarnDebugOn();
  if (it != mProfiles.end()) {
    if (debug)
      Log(LOG_DEBUG, "[DEBUG(%s)] Updating SP %s slot %d in vnic %s\n", TarnLogName(),
          profileId.c_str(), slot, mVnicId.c_str());
    it->second.slot = slot;
    it->second.priority = priority;
    it->second.profileSets.insert(profileSets.begin(), profileSets.end());
    return TarnStatus::Ok;
  }
  if (debug)
    Log(LOG_DEBUG, "[DEBUG(%s)] Adding SP %s slot %d to vnic %s\n", TarnLogName(),
        profileId.c_str(), slot, mVnicId.c_str());
  mProfiles[profileId] = SlotEntry{slot, profileSets, profileId, priority};
  return TarnStatus::Ok;
}

void CQrelTarnVnicPB::addProfiles(const CQrelTarnVnicPB& other) {
  for (const auto& [id, entry] : other.mProfiles)
    addProfile(id, entry.slot, entry.priority, entry.profileSets);
}

void CQrelTarnVnicPB::refreshSlots() {
  for (auto& [id, entry] : mProfiles) {
    const CQrelTarnSpPB* profile = mStore->getProfile(id);
    if (profile == nullptr) continue;
    const int slot = mStore->getInstanceSlot(profile->serviceInstanceId());
    if (slot == entry.slot) continue;
    if (TarnDebugOn())
      Log(LOG_DEBUG, "[DEBUG(%s)] Slot Num changed for VNIC %s Profile %s from %d to %d\n",
          TarnLogName(), mVnicId.c_str(), id.c_str(), entry.slot, slot);
    entry.slot = slot;
  }
}

TarnStatus CQrelTarnVnicPB::getProfileSets(const std::string& profileId,
                                           std::set<std::string>& out) const {
  auto it = mProfiles.find(profileId);
  if (it == mProfiles.end()) return TarnStatus::NotFound;
  out = it->second.profileSets;
  return TarnStatus::Ok;
}

TarnStatus CQrelTarnVnicPB::getProfilesOfSet(const std::string& profileSetId,
                                             std::list<std::string>& out) const {
  for (const auto& [id, entry] : mProfiles) {
    if (entry.profileSets.count(profileSetId)) out.push_back(id);
  }
  return TarnStatus::Ok;
}

bool CQrelTarnVnicPB::usesProfileSet(const std::string& profileSetId) const {
  std::list<std::string> ids;
  getProfilesOfSet(profileSetId, ids);
  return !ids.empty();
}

TarnStatus CQrelTarnVnicPB::removeProfileSet(const std::string& profileId,
                                             const std::string& profileSetId) {
  auto it = mProfiles.find(profileId);
  if (it == mProfiles.end() || it->second.profileSets.erase(profileSetId) == 0)
    return TarnStatus::NotFound;
  if (TarnDebugOn())
    Log(LOG_DEBUG, "[DEBUG(%s)] Removing SPSet %s for SP %s in VNIC %s\n", TarnLogName(),
        profileSetId.c_str(), profileId.c_str(), mVnicId.c_str());
  return TarnStatus::Ok;
}

CQrelTarnSpPB* CQrelTarnVnicPB::getPreferredProfile(int slot) const {
  const SlotEntry* best = nullptr;
  for (const auto& [id, entry] : mProfiles) {
    if (entry.slot != slot || entry.profileSets.empty()) continue;
    if (best == nullptr || best->priority < entry.priority ||
        (best->priority == entry.priority && best->profileId < entry.profileId)) {
      best = &entry;
    }
  }
  if (best == nullptr) return nullptr;
  if (TarnDebugOn())
    Log(LOG_DEBUG, "[DEBUG(%s)] SP %s is preferred for slot %d\n", TarnLogName(),
        best->profileId.c_str(), slot);
  return mStore->getProfile(best->profileId);
}

void CQrelTarnVnicPB::appendRulesInForce(std::vector<CQrelTarnSpPB::RuleServicePtr>& out) const {
  for (const auto& [instance, inForce] : mInForce)
    if (inForce.known && inForce.rules != nullptr) out.push_back(inForce.rules);
}

// Every port gets the change, whatever the ones before answered.  It goes
// to the rules the port has in force, not to those the store would now put
// there: a profile loaded and not yet applied, a switch refused, a profile
// given again with other rules all leave a port with rules of its own.
TarnStatus CQrelTarnVnicPB::applyContainerConfig(const std::set<std::string>& changed,
                                                 bool redeploy) {
  if (mPortId.empty()) return TarnStatus::Ok;
  TarnStatus first = TarnStatus::Ok;
  for (auto it = mInForce.begin(); it != mInForce.end();) {
    const TarnStatus rc = sendChange(it->first, it->second, changed, redeploy);
    if (rc == TarnStatus::NotFound) {
      // The host removed the port's last filter, and its sets with it.
      Log(LOG_INFO, "[INFO] No filter left for pyx %s.%d fpAgent %s\n", mPortId.c_str(), mPortIndex,
          it->first.c_str());
      it = mInForce.erase(it);
      continue;
    }
    if (rc != TarnStatus::Ok) {
      Log(LOG_ERR, "[ERROR] Error applying container config for SP %s on PYX port %s.%d\n",
          it->second.profile.c_str(), mPortId.c_str(), mPortIndex);
      KeepFirstFailure(first, rc);
    }
    ++it;
  }
  return first;
}

TarnStatus CQrelTarnVnicPB::sendChange(const std::string& instance, TarnPortRules& inForce,
                                       const std::set<std::string>& changed, bool redeploy) {
  const pyx_port_t port = VnicPort(mPortId, static_cast<uint32_t>(mPortIndex), instance);
  if (!inForce.known) {
    // The kernel says the port runs this profile, but not which of its
    // rules: the store's are put in force whole.  A profile the store does
    // not hold (withdrawn before it started) is not its to set up.
    const CQrelTarnSpPB* profile = mStore->getProfile(inForce.profile);
    if (!redeploy || profile == nullptr || profile->serviceInstanceId() != instance)
      return TarnStatus::Ok;
    Log(LOG_INFO, "[INFO] Applying SP %s whole for pyx %s.%d fpAgent %s\n", inForce.profile.c_str(),
        mPortId.c_str(), mPortIndex, instance.c_str());
    return profile->deployRules(port, inForce);
  }
  if (inForce.rules == nullptr) return TarnStatus::Ok;
  Log(LOG_INFO, "[INFO] Applying container config for pyx %s.%d fpAgent %s\n", mPortId.c_str(),
      mPortIndex, instance.c_str());
  Locks::ScopedLock lock(CQrelTarnSpPB::mRuleSetLock);
  const FWStatus_t sent =
      TarnRuleDeployer().updateContainers(mStore->libHandle(), port, inForce.rules.get(), changed);
  if (sent == FW_STATUS_OK) return TarnStatus::Ok;
  return sent == FW_STATUS_PORT_NOT_FOUND ? TarnStatus::NotFound : TarnStatus::Failed;
}

pyx_port_t CQrelTarnVnicPB::filterPort(const uint8_t* record) {
  pyx_port_t port;
  std::memcpy(port.raw, record + FR::kPort, pyx_port_t::kSize);
  if (port.type() == pyx_port_t::kNone) {
    port = VnicPort(ByteOrder::LE::getText(record, FR::kVmUuid, kUuidTextWidth),
                    ByteOrder::LE::get32(record, FR::kVnicIndex), FilterAgent(record));
  }
  if (mPortId.empty()) {
    mPortId = port.id();
    mPortIndex = static_cast<int32_t>(port.index());
  }
  return port;
}

TarnStatus CQrelTarnVnicPB::handleFilterEvent(const uint8_t* record) {
  if (record == nullptr) {
    Log(LOG_ERR, "[ERROR] Bad Filter data\n");
    return TarnStatus::MissingArgument;
  }
  const std::string name = FilterName(record);
  int slot = 0;
  if (!FilterSlot(name, &slot)) {
    Log(LOG_ERR, "[ERROR] Invalid filter name %s\n", name.c_str());
    return TarnStatus::MissingArgument;
  }
  const pyx_port_t port = filterPort(record);
  const std::string agent = FilterAgent(record);
  if (TarnDebugOn())
    Log(LOG_DEBUG, "[DEBUG(%s)] Got event on filter %s Agent %s profile %s\n", TarnLogName(),
        name.c_str(), agent.c_str(), FilterProfile(record).c_str());
  // What the port holds now, whether or not a profile goes on the filter.
  TarnPortRules& inForce = observeEventPort(record);
  const CQrelTarnSpPB* preferred = getPreferredProfile(slot);
  if (preferred == nullptr) {
    Log(LOG_ERR, "[ERROR] No profile configured for slot %d\n", slot);
    return TarnStatus::NotFound;
  }
  if (preferred->serviceInstanceId() != agent) {
    Log(LOG_ERR,
        "[ERROR] Filter created on agent %s while preferred SP is attached to instance %s\n",
        agent.c_str(), preferred->serviceInstanceId().c_str());
    return TarnStatus::NotFound;
  }
  return preferred->applyToFilter(name.c_str(), port, inForce);
}

// The record says what the filter runs.  A filter the store knew running a
// profile that now runs none was made again; one it did not know is a new
// filter of the port.  When no other filter of the port is known, the
// kernel made the port anew with it: it holds what the filter runs, which
// for a filter just made is nothing.
TarnPortRules& CQrelTarnVnicPB::observeEventPort(const uint8_t* record) {
  const std::string name = FilterName(record), running = FilterProfile(record);
  auto [it, added] = mInForce.try_emplace(FilterAgent(record));
  TarnPortRules& port = it->second;
  auto known = port.filters.find(name);
  const bool goesOn = known != port.filters.end() && FilterGoesOn(known->second, running);
  if (!goesOn && known != port.filters.end()) port.filters.erase(known);
  if (added || (!goesOn && port.filters.empty())) MadeAnew(port, running);
  port.filters[name] = running;
  return port;
}

void CQrelTarnVnicPB::observePorts(const std::vector<const uint8_t*>& records) {
  std::map<std::string, std::vector<const uint8_t*>> listed;
  for (const uint8_t* record : records) listed[FilterAgent(record)].push_back(record);
  // A port none of whose filters is listed went with its last one.
  std::erase_if(mInForce, [&](const auto& port) { return !listed.count(port.first); });
  for (const auto& [agent, filters] : listed) {
    if (mPortId.empty()) filterPort(filters.front());
    std::map<std::string, std::string> now;
    for (const uint8_t* record : filters) now[FilterName(record)] = FilterProfile(record);
    TarnPortRules& port = mInForce[agent];
    // The port goes on while one filter the store knew goes on; else the
    // kernel made it anew with its first filter.
    const bool goesOn = std::any_of(now.begin(), now.end(), [&](const auto& filter) {
      auto known = port.filters.find(filter.first);
      return known != port.filters.end() && FilterGoesOn(known->second, filter.second);
    });
    if (!goesOn) MadeAnew(port, FilterProfile(filters.front()));
    port.filters = std::move(now);
  }
}

std::vector<const uint8_t*> CQrelTarnVnicPB::serviceRecords(
    const TarnFilterCfgParams_t* params) const {
  std::vector<const uint8_t*> out;
  if (params->records == nullptr) return out;
  const auto* records = static_cast<const uint8_t*>(params->records);
  const size_t count = params->length / FR::kSize;
  const std::string ownAgent(params->ownAgent, strnlen(params->ownAgent, sizeof params->ownAgent));
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * FR::kSize;
    if (FilterVnicId(record) != mVnicId) continue;
    if (strncasecmp(FilterAgent(record).c_str(), ownAgent.c_str(), FR::kAgentWidth) == 0) continue;
    out.push_back(record);
  }
  return out;
}

void CQrelTarnVnicPB::collectFilters(const std::vector<const uint8_t*>& records,
                                     FilterMap& filters) const {
  for (const uint8_t* record : records) {
    const std::string name = FilterName(record);
    int slot = 0;
    if (!FilterSlot(name, &slot)) {
      Log(LOG_WARNING, "[WARN] Invalid filter name %s\n", name.c_str());
      continue;
    }
    filters.emplace(slot, std::string(reinterpret_cast<const char*>(record), FR::kSize));
  }
}

TarnStatus CQrelTarnVnicPB::removeStaleProfiles(FilterMap& filters, TarnFilterCallback_t callback) {
  TarnStatus result = TarnStatus::Ok;
  const bool debug = TarnDebugOn();
  for (auto it = mProfiles.begin(); it != mProfiles.end();) {
    const SlotEntry& entry = it->second;
    if (!entry.profileSets.empty()) {
      ++it;
      continue;
    }
    const CQrelTarnSpPB* profile = mStore->getProfile(it->first);
    if (profile == nullptr) {
      Log(LOG_ERR, "[ERROR] SP not found for ID %s\n", it->first.c_str());
      return TarnStatus::NotFound;
    }
    if (debug)
      Log(LOG_DEBUG, "[DEBUG(%s)] Deleting  SP %s config for VNIC %s\n", TarnLogName(),
          it->first.c_str(), mVnicId.c_str());
    const int slot = entry.slot;
    if (getPreferredProfile(slot) == nullptr) {
      auto filter = filters.find(slot);
      if (filter != filters.end() &&
          FilterProfile(reinterpret_cast<const uint8_t*>(filter->second.data())) == it->first) {
        filters.erase(filter);
      }
      // Kept while its filter stays: the next reconciliation asks again.
      if (TarnStatus rc = removeFilter(profile->serviceInstanceId(), slot, profile, callback);
          rc != TarnStatus::Ok) {
        KeepFirstFailure(result, rc);
        ++it;
        continue;
      }
    }
    it = mProfiles.erase(it);
  }
  for (auto it = filters.begin(); it != filters.end();) {
    const auto* record = reinterpret_cast<const uint8_t*>(it->second.data());
    const std::string current = FilterProfile(record);
    const CQrelTarnSpPB* currentProfile = mStore->getProfile(current);
    if (currentProfile == nullptr)
      Log(LOG_INFO, "[INFO] SP not found for ID %s on VNIC %s\n", current.c_str(), mVnicId.c_str());
    const CQrelTarnSpPB* preferred = getPreferredProfile(it->first);
    if (preferred == nullptr) {
      if (debug && currentProfile != nullptr)
        Log(LOG_DEBUG, "[DEBUG(%s)] No preferred SP found for slot %d on VNIC %s\n", TarnLogName(),
            it->first, mVnicId.c_str());
      ++it;
      continue;
    }
    // The instance whose filter it is: that of the profile it runs, or, when
    // it runs none the store holds, its agent (an instance that left the
    // slot).  Another instance's filter cannot take the preferred profile:
    // it goes, and the preferred one's instance gets a filter of its own.
    const std::string owner =
        currentProfile != nullptr ? currentProfile->serviceInstanceId() : FilterAgent(record);
    if (preferred == currentProfile || preferred->serviceInstanceId() == owner) {
      ++it;
      continue;
    }
    if (debug)
      Log(LOG_DEBUG,
          "[DEBUG(%s)] Deleting filter on VNIC %s as curr instance %s is not same as preferred "
          "instance %s\n",
          TarnLogName(), mVnicId.c_str(), owner.c_str(), preferred->serviceInstanceId().c_str());
    // The request names the filter's own instance, whose filter it removes.
    KeepFirstFailure(result, removeFilter(owner, it->first, currentProfile, callback));
    it = filters.erase(it);
  }
  return result;
}

TarnStatus CQrelTarnVnicPB::removeFilter(const std::string& instance, int slot,
                                         const CQrelTarnSpPB* profile,
                                         TarnFilterCallback_t callback) {
  const TarnStatus rc = profile != nullptr && profile->serviceInstanceId() == instance
                            ? profile->configureFilter(mVnicId, slot, callback, 1)
                            : CQrelTarnSpPB::removeFilterOf(instance, mVnicId, slot, callback);
  if (rc != TarnStatus::Ok) return rc;
  auto port = mInForce.find(instance);
  if (port == mInForce.end()) return rc;
  std::erase_if(port->second.filters, [&](const auto& filter) {
    int filterSlot = 0;
    return FilterSlot(filter.first, &filterSlot) && filterSlot == slot;
  });
  if (port->second.filters.empty()) mInForce.erase(port);
  return rc;
}

TarnStatus CQrelTarnVnicPB::reconcile(const TarnFilterCfgParams_t* params) {
  if (params == nullptr) {
    Log(LOG_ERR, "[ERROR] Bad filter cfg params\n");
    return TarnStatus::MissingArgument;
  }
  const std::vector<const uint8_t*> records = serviceRecords(params);
  FilterMap filters;
  collectFilters(records, filters);
  observePorts(records);
  if (TarnStatus rc = removeStaleProfiles(filters, params->callback); rc != TarnStatus::Ok)
    return rc;
  const bool debug = TarnDebugOn();
  std::set<int> handled;
  for (const auto& [slot, bytes] : filters) {
    handled.insert(slot);
    const auto* record = reinterpret_cast<const uint8_t*>(bytes.data());
    const CQrelTarnSpPB* preferred = getPreferredProfile(slot);
    if (preferred == nullptr) {
      if (debug)
        Log(LOG_DEBUG, "[DEBUG(%s)] No preferred SP found for slot %d on VNIC %s\n", TarnLogName(),
            slot, mVnicId.c_str());
      continue;
    }
    const pyx_port_t port = filterPort(record);
    const std::string name = FilterName(record);
    const std::string current = FilterProfile(record);
    if (debug) {
      if (current != preferred->id())
        Log(LOG_DEBUG, "[DEBUG(%s)] Apply preferred profile %s over curr profile %s on slot %d\n",
            TarnLogName(), preferred->id().c_str(), current.c_str(), slot);
      else
        Log(LOG_DEBUG, "[DEBUG(%s)] Apply curr profile %s on slot %d\n", TarnLogName(),
            current.c_str(), slot);
    }
    // The profile's rules go in over those the port has in force: a refused
    // switch leaves them in force, and a change of container reaches them.
    const TarnStatus rc =
        preferred->applyToFilter(name.c_str(), port, mInForce[FilterAgent(record)]);
    if (rc != TarnStatus::Ok) {
      Log(LOG_ERR, "[ERROR] Could not add Profile/Ruleset for SP %s on VNIC %s on slot %d\n",
          preferred->id().c_str(), mVnicId.c_str(), slot);
      return rc;
    }
  }
  // A filter the host did not make cannot carry its profile: the slots go on,
  // the first refusal is the result.
  TarnStatus asked = TarnStatus::Ok;
  for (const auto& [id, entry] : mProfiles) {
    if (entry.slot == 0 || handled.count(entry.slot)) continue;
    const CQrelTarnSpPB* preferred = getPreferredProfile(entry.slot);
    if (preferred != nullptr)
      KeepFirstFailure(asked, preferred->configureFilter(mVnicId, entry.slot, params->callback, 0));
    handled.insert(entry.slot);
  }
  return asked;
}

void CQrelTarnVnicPB::dump(fw_pretty_printing_t fn, void* ctx) const {
  fn(ctx, "  VNIC %s {\n", mVnicId.c_str());
  if (!mPortId.empty()) fn(ctx, "     PYX: %s.%d\n", mPortId.c_str(), mPortIndex);
  for (const auto& [id, entry] : mProfiles) {
    fn(ctx, "     Service Profile: %s {\n", id.c_str());
    fn(ctx, "       Slot: %d\n", entry.slot);
    fn(ctx, "       Priority: %d\n", entry.priority);
    fn(ctx, "       SPSets: %s\n", JoinSets(entry.profileSets).c_str());
    fn(ctx, "     }\n");
  }
  fn(ctx, "  }\n");
}

}  // namespace QrelTarn
