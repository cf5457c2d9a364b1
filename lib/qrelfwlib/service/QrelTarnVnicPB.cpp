#include "service/QrelTarnVnicPB.h"

#include <strings.h>

#include <cstring>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFilterRecord.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/QrelTarnSpPB.h"
#include "service/TarnLog.h"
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

bool CQrelTarnVnicPB::mayRun(int slot, const std::string& profileId) const {
  const CQrelTarnSpPB* profile = mStore->getProfile(profileId);
  if (profile == nullptr) return false;
  const std::string& instance = profile->serviceInstanceId();
  return mStore->holdsInstance(instance) && mStore->getInstanceSlot(instance) == slot;
}

void CQrelTarnVnicPB::forgetStaleRunning() {
  std::erase_if(mRunning,
                [&](const auto& running) { return !mayRun(running.first, running.second); });
}

// Every filter gets the change, whatever the ones before answered.  Two
// profiles that claim one slot may hold composites of one name with other
// members, so a profile that only claims the slot sends nothing; nor does a
// filter its instance left, or a profile whose instance is gone (a filter
// the store no longer sets up).
TarnStatus CQrelTarnVnicPB::applyContainerConfig(const std::set<std::string>& changed) {
  if (mPortId.empty() || mProfiles.empty()) return TarnStatus::Ok;
  TarnStatus first = TarnStatus::Ok;
  for (const auto& [slot, id] : mRunning) {
    // An instance's one slot: each port (vNIC and instance) gets at most one
    // profile's update.
    if (!mayRun(slot, id)) continue;
    const CQrelTarnSpPB* profile = mStore->getProfile(id);
    Log(LOG_INFO, "[INFO] Applying container config for pyx %s.%d fpAgent %s\n", mPortId.c_str(),
        mPortIndex, profile->serviceInstanceId().c_str());
    pyx_port_t port;
    port.clear();
    port.setId(mPortId);
    port.setIndex(static_cast<uint32_t>(mPortIndex));
    port.setType(pyx_port_t::kVnic);
    port.setAgent(profile->serviceInstanceId());
    if (profile->applyContainerConfig(port, changed) != FW_STATUS_OK) {
      Log(LOG_ERR, "[ERROR] Error applying container config for SP %s on PYX port %s.%d\n",
          id.c_str(), mPortId.c_str(), mPortIndex);
      KeepFirstFailure(first, TarnStatus::Failed);
    }
  }
  return first;
}

pyx_port_t CQrelTarnVnicPB::filterPort(const uint8_t* record) {
  pyx_port_t port;
  std::memcpy(port.raw, record + FR::kPort, pyx_port_t::kSize);
  if (port.type() == pyx_port_t::kNone) {
    port.clear();
    port.setId(ByteOrder::LE::getText(record, FR::kVmUuid, kUuidTextWidth));
    port.setIndex(ByteOrder::LE::get32(record, FR::kVnicIndex));
    port.setType(pyx_port_t::kVnic);
    port.setAgent(FilterAgent(record));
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
  // A filter just made runs nothing until the kernel takes the request.
  mRunning.erase(slot);
  bool given = false;
  const TarnStatus rc = preferred->applyToFilter(name.c_str(), port, false, &given);
  if (given) mRunning[slot] = preferred->id();
  return rc;
}

TarnStatus CQrelTarnVnicPB::collectFilters(const TarnFilterCfgParams_t* params,
                                           FilterMap& filters) const {
  if (params == nullptr) {
    Log(LOG_ERR, "[ERROR] Bad filter cfg params\n");
    return TarnStatus::MissingArgument;
  }
  if (params->records == nullptr) return TarnStatus::Ok;
  const auto* records = static_cast<const uint8_t*>(params->records);
  const size_t count = params->length / FR::kSize;
  const std::string ownAgent(params->ownAgent, strnlen(params->ownAgent, sizeof params->ownAgent));
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * FR::kSize;
    if (FilterVnicId(record) != mVnicId) continue;
    if (strncasecmp(FilterAgent(record).c_str(), ownAgent.c_str(), FR::kAgentWidth) == 0) continue;
    const std::string name = FilterName(record);
    int slot = 0;
    if (!FilterSlot(name, &slot)) {
      Log(LOG_WARNING, "[WARN] Invalid filter name %s\n", name.c_str());
      continue;
    }
    filters.emplace(slot, std::string(reinterpret_cast<const char*>(record), FR::kSize));
  }
  return TarnStatus::Ok;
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
      if (TarnStatus rc = profile->configureFilter(mVnicId, slot, callback, 1);
          rc != TarnStatus::Ok) {
        KeepFirstFailure(result, rc);
        ++it;
        continue;
      }
      mRunning.erase(slot);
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
    const CQrelTarnSpPB& remover = currentProfile != nullptr ? *currentProfile : *preferred;
    const TarnStatus rc = remover.configureFilter(mVnicId, it->first, callback, 1);
    if (rc == TarnStatus::Ok) mRunning.erase(it->first);
    KeepFirstFailure(result, rc);
    it = filters.erase(it);
  }
  return result;
}

TarnStatus CQrelTarnVnicPB::reconcile(const TarnFilterCfgParams_t* params) {
  FilterMap filters;
  if (TarnStatus rc = collectFilters(params, filters); rc != TarnStatus::Ok) return rc;
  // The kernel's list is what exists: a slot without a filter runs nothing,
  // and a filter on a slot its profile no longer claims is not the store's
  // to set up.
  std::erase_if(mRunning, [&](const auto& running) { return !filters.count(running.first); });
  forgetStaleRunning();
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
    const bool switching = current != preferred->id();
    if (debug) {
      if (switching)
        Log(LOG_DEBUG, "[DEBUG(%s)] Apply preferred profile %s over curr profile %s on slot %d\n",
            TarnLogName(), preferred->id().c_str(), current.c_str(), slot);
      else
        Log(LOG_DEBUG, "[DEBUG(%s)] Apply curr profile %s on slot %d\n", TarnLogName(),
            current.c_str(), slot);
    }
    // The entry changes once the filter took the profile: a refused switch
    // leaves it running the one before, whose composites its rules name.
    bool given = false;
    const TarnStatus rc = preferred->applyToFilter(name.c_str(), port, switching, &given);
    if (given) mRunning[slot] = preferred->id();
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
