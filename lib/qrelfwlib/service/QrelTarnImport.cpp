// Taking configuration messages into the store.
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <vector>

#include "locks/ScopedLock.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnException.h"
#include "service/TarnLog.h"
#include "service/TarnParse.h"
#include "services/QrelFWContainerServiceCalls.h"

namespace QrelTarn {

namespace {

// Sorted difference, duplicates matched one for one.
void AppendMissing(std::vector<std::string> old, std::vector<std::string> now,
                   std::list<std::string>* out) {
  std::sort(old.begin(), old.end());
  std::sort(now.begin(), now.end());
  std::set_difference(old.begin(), old.end(), now.begin(), now.end(), std::back_inserter(*out));
}

}  // namespace

TarnStatus CQrelTarnProtoBuf::loadData(int type, const char* data, uint32_t len) {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
  const std::string bytes(data, len);
  if (type == TARN_CFG_SERVICE_INSTANCE_SET) {
    try {
      mInstanceSet = std::make_unique<tarn::ServiceInstanceSet>();
      if (!ParseComplete(*mInstanceSet, bytes))
        throw CInvalidInputDataException("Parsing error due to invalid SI config set");
      importConfig(type);
      return TarnStatus::Ok;
    } catch (const CQrelTarnException&) {
      // The held message is dropped on failure.
      mInstanceSet.reset();
      throw;
    } catch (const std::exception& e) {
      // Dropped too; a foreign failure counts as invalid input (2).
      mInstanceSet.reset();
      throw CInvalidInputDataException(e.what());
    }
  }
  if (type == TARN_CFG_SERVICE_PROFILE_SET) {
    try {
      mProfileSet = std::make_unique<tarn::ServiceProfileSet>();
      if (!ParseComplete(*mProfileSet, bytes))
        throw CInvalidInputDataException("Parsing error due to invalid SP set");
      if (TarnDebugOn()) {
        std::string text;
        google::protobuf::TextFormat::PrintToString(*mProfileSet, &text);
        Log(LOG_DEBUG, "[DEBUG(%s)] PB contents: \n%s\n\n", TarnLogName(), text.c_str());
      }
      // The profiles deployed next name the containers as they are now.  A set
      // without containers has nothing to apply (an empty one would be refused
      // for its action).
      // Every profile's rulesets are converted first, once: a refused
      // profile, or one listed twice, leaves the store, the container
      // service and the kernel untouched.
      PreparedProfiles prepared = prepareProfiles(*mProfileSet);
      if (mProfileSet->has_containerset()) {
        std::set<std::string>* changed = nullptr;
        if (QrelFirewall::ApplyContainerSet(&mProfileSet->containerset(), &changed) != 0)
          throw CInvalidInputDataException(
              "Error importing container set in ProfileSet Message for profile " +
              mProfileSet->id());
        QrelFirewall::FreeContainerNameSet(changed);
      }
      importProfileSet(std::move(prepared));
      return TarnStatus::Ok;
    } catch (const CQrelTarnException&) {
      // The held message is dropped on failure.
      mProfileSet.reset();
      throw;
    } catch (const std::exception& e) {
      // Dropped too; a foreign failure counts as invalid input (2).
      mProfileSet.reset();
      throw CInvalidInputDataException(e.what());
    }
  }
  if (type == TARN_CFG_CONTAINER_SET) {
    holdChangedContainers(nullptr);
    std::set<std::string>* changed = nullptr;
    if (QrelFirewall::ApplyContainerSetData(data, len, &changed) != 0) {
      Log(LOG_ERR, "[ERROR] Error importing Container Set message\n");
      return TarnStatus::InvalidInput;
    }
    holdChangedContainers(changed);
    return TarnStatus::Ok;
  }
  return TarnStatus::Unsupported;
}

TarnStatus CQrelTarnProtoBuf::importConfig(int type) {
  if (type == TARN_CFG_SERVICE_INSTANCE_SET && mInstanceSet) {
    importInstanceSet();
    return TarnStatus::Ok;
  }
  if (type == TARN_CFG_SERVICE_PROFILE_SET && mProfileSet) {
    importProfileSet(prepareProfiles(*mProfileSet));
    return TarnStatus::Ok;
  }
  return type == TARN_CFG_SERVICE_INSTANCE_SET || type == TARN_CFG_SERVICE_PROFILE_SET
             ? TarnStatus::Ok
             : TarnStatus::Unsupported;
}

void CQrelTarnProtoBuf::importInstanceSet() {
  for (auto& [id, instance] : mInstances) instance->deleted = true;
  for (const auto& instance : mInstanceSet->serviceinstances()) {
    auto it = mInstances.find(instance.id());
    if (it != mInstances.end()) {
      if (TarnDebugOn())
        Log(LOG_DEBUG, "[DEBUG(%s)] already found SI with id %s\n", TarnLogName(),
            instance.id().c_str());
      it->second->update(instance);
    } else {
      mInstances[instance.id()] = std::make_unique<CQrelTarnSiPB>(instance, this);
    }
  }
  const bool slotChanged = std::any_of(mInstances.begin(), mInstances.end(),
                                       [](const auto& entry) { return entry.second->slotChanged; });
  if (slotChanged) {
    for (auto& [id, vnic] : mPorts) vnic->refreshSlots();
  }
}

CQrelTarnProtoBuf::PreparedProfiles CQrelTarnProtoBuf::prepareProfiles(
    const tarn::ServiceProfileSet& message) {
  PreparedProfiles prepared;
  for (const auto& profile : message.serviceprofiles()) {
    // The second would be taken as an update of the first.
    if (prepared.count(profile.id()) != 0)
      throw CInvalidInputDataException("Invalid SP set with duplicate SP : " + profile.id());
    prepared.emplace(profile.id(), CQrelTarnSpPB::convertRuleSets(profile));
  }
  return prepared;
}

void CQrelTarnProtoBuf::importProfileSet(PreparedProfiles prepared) {
  const tarn::ServiceProfileSet& message = *mProfileSet;
  const std::string& setId = message.id();
  // Held for the whole import: an apply on another thread walks the same
  // tables and frees the profiles and ports it drops.
  Locks::ScopedLock lock(mPortLock);
  mProfileSets.erase(setId);
  std::string ids;
  for (const auto& profile : message.serviceprofiles()) ids += profile.id() + " ";
  if (!message.serviceprofiles().empty()) {
    mProfileSets[setId] = std::make_unique<CQrelTarnSpSetPB>(message, this);
    Log(LOG_INFO, "[INFO] Service Profiles included in ProfileSet [%s] : [%s]\n", setId.c_str(),
        ids.c_str());
  } else {
    Log(LOG_INFO, "[INFO] No Service Profiles included in ProfileSet [%s] message\n",
        setId.c_str());
  }
  for (const auto& profile : message.serviceprofiles()) {
    CQrelTarnSpPB::ConvertedRuleSets ruleSets = std::move(prepared.at(profile.id()));
    auto it = mProfiles.find(profile.id());
    if (it == mProfiles.end()) {
      mProfiles[profile.id()] =
          std::make_unique<CQrelTarnSpPB>(profile, setId, this, std::move(ruleSets));
    } else {
      it->second->update(profile, setId, std::move(ruleSets));
    }
  }
  if (auto it = mProfileSets.find(setId); it != mProfileSets.end())
    bindProfileSet(it->second->message());

  for (const auto& [id, pending] : mPendingPorts) {
    auto it = mPorts.find(id);
    if (it != mPorts.end()) {
      it->second->addProfiles(*pending);
    } else {
      mPorts[id] = std::make_unique<CQrelTarnVnicPB>(*pending);
    }
  }
  std::list<std::string> staleProfiles, staleVnics;
  getStaleProfiles(&message, &staleProfiles);
  getStaleVnics(&message, &staleVnics);
  for (const auto& profileId : staleProfiles) {
    Log(LOG_INFO, "[INFO] Found SP %s that is no longer referenced in SPSet %s\n",
        profileId.c_str(), setId.c_str());
    if (CQrelTarnSpPB* profile = getProfile(profileId)) profile->removeProfileSet(setId);
  }
  for (auto& [id, vnic] : mPorts) {
    for (const auto& profileId : staleProfiles) vnic->removeProfileSet(profileId, setId);
  }
  for (const auto& vnicId : staleVnics) {
    if (TarnDebugOn())
      Log(LOG_DEBUG, "[DEBUG(%s)] Found vnic %s that is no longer referenced in SPSet %s\n",
          TarnLogName(), vnicId.c_str(), setId.c_str());
    auto it = mPorts.find(vnicId);
    if (it == mPorts.end()) continue;
    std::list<std::string> profileIds;
    it->second->getProfilesOfSet(setId, profileIds);
    for (const auto& profileId : profileIds) it->second->removeProfileSet(profileId, setId);
    if (!mPendingPorts.count(vnicId))
      mPendingPorts[vnicId] = std::make_unique<CQrelTarnVnicPB>(*it->second);
  }
}

void CQrelTarnProtoBuf::getProfilesWithSet(const std::string& setId,
                                           std::list<std::string>* out) const {
  for (const auto& [id, profile] : mProfiles) {
    if (profile->hasProfileSet(setId)) out->push_back(id);
  }
}

void CQrelTarnProtoBuf::getVnicsUsingSet(const std::string& setId,
                                         std::list<std::string>* out) const {
  for (const auto& [id, vnic] : mPorts) {
    if (vnic->usesProfileSet(setId)) out->push_back(id);
  }
}

TarnStatus CQrelTarnProtoBuf::getStaleProfiles(const tarn::ServiceProfileSet* set,
                                               std::list<std::string>* out) const {
  if (set == nullptr) {
    Log(LOG_ERR, "[ERROR] NULL SPSet PB\n");
    return TarnStatus::MissingArgument;
  }
  std::list<std::string> old;
  getProfilesWithSet(set->id(), &old);
  std::vector<std::string> now;
  for (const auto& profile : set->serviceprofiles()) now.push_back(profile.id());
  AppendMissing({old.begin(), old.end()}, now, out);
  return TarnStatus::Ok;
}

TarnStatus CQrelTarnProtoBuf::getStaleVnics(const tarn::ServiceProfileSet* set,
                                            std::list<std::string>* out) const {
  if (set == nullptr) {
    Log(LOG_ERR, "[ERROR] NULL SPSet PB\n");
    return TarnStatus::MissingArgument;
  }
  std::list<std::string> old;
  getVnicsUsingSet(set->id(), &old);
  std::vector<std::string> now;
  if (!set->serviceprofiles().empty()) {
    for (const auto& port : set->serviceprofiles(0).binding().switchport()) {
      if (port.has_vnicuuid()) now.push_back(port.vnicuuid());
    }
  }
  AppendMissing({old.begin(), old.end()}, now, out);
  return TarnStatus::Ok;
}

}  // namespace QrelTarn
