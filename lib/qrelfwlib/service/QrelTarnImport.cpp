// Taking configuration messages into the store.
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <exception>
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

// Runs `prepare`, which needs no lock; its failure is kept for the caller.
template <typename Prepare>
std::exception_ptr Attempt(Prepare prepare) {
  try {
    prepare();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Runs `step`; on failure the held message of its type is dropped and a
// foreign failure counts as invalid input (2).
template <typename Message, typename Step>
void DropHeldOnFailure(std::unique_ptr<Message>& held, Step step) {
  try {
    step();
  } catch (const CQrelTarnException&) {
    held.reset();
    throw;
  } catch (const std::exception& e) {
    held.reset();
    throw CInvalidInputDataException(e.what());
  }
}

}  // namespace

TarnStatus CQrelTarnProtoBuf::loadData(int type, const char* data, uint32_t len) {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
  const std::string bytes(data, len);
  if (type == TARN_CFG_SERVICE_INSTANCE_SET) return loadInstanceSetData(bytes);
  if (type == TARN_CFG_SERVICE_PROFILE_SET) return loadProfileSetData(bytes);
  if (type == TARN_CFG_CONTAINER_SET) {
    Locks::ScopedLock lock(mPortLock);
    // The names held stay held until an apply takes them to every vNIC; a
    // refused set adds none.
    std::set<std::string>* changed = nullptr;
    const FWStatus_t status = QrelFirewall::ApplyContainerSetData(data, len, &changed);
    if (changed == nullptr) {
      Log(LOG_ERR, "[ERROR] Error importing Container Set message\n");
      return TarnStatus::InvalidInput;
    }
    // Applied: the next apply takes the change to the filters, saved or not.
    holdChangedContainers(changed);
    if (status != FW_STATUS_OK) {
      Log(LOG_ERR, "[ERROR] Container Set message applied but not saved: %u\n", status);
      return TarnStatus::SaveFailed;
    }
    return TarnStatus::Ok;
  }
  return TarnStatus::Unsupported;
}

// The message is parsed into a message of its own before the lock is taken;
// only then does it replace the held one.
TarnStatus CQrelTarnProtoBuf::loadInstanceSetData(const std::string& bytes) {
  auto message = std::make_unique<tarn::ServiceInstanceSet>();
  const std::exception_ptr failure = Attempt([&] {
    if (!ParseComplete(*message, bytes))
      throw CInvalidInputDataException("Parsing error due to invalid SI config set");
  });
  Locks::ScopedLock lock(mPortLock);
  DropHeldOnFailure(mInstanceSet, [&] {
    if (failure) std::rethrow_exception(failure);
    mInstanceSet = std::move(message);
    importInstanceSet();
  });
  return TarnStatus::Ok;
}

TarnStatus CQrelTarnProtoBuf::loadProfileSetData(const std::string& bytes) {
  auto message = std::make_unique<tarn::ServiceProfileSet>();
  PreparedProfiles prepared;
  const std::exception_ptr failure = Attempt([&] {
    if (!ParseComplete(*message, bytes))
      throw CInvalidInputDataException("Parsing error due to invalid SP set");
    if (TarnDebugOn()) {
      std::string text;
      google::protobuf::TextFormat::PrintToString(*message, &text);
      Log(LOG_DEBUG, "[DEBUG(%s)] PB contents: \n%s\n\n", TarnLogName(), text.c_str());
    }
    // Every profile's rulesets are converted first, once: a refused
    // profile, or one listed twice, leaves the store, the container
    // service and the kernel untouched.
    prepared = prepareProfiles(*message);
  });
  Locks::ScopedLock lock(mPortLock);
  FWStatus_t saved = FW_STATUS_OK;
  DropHeldOnFailure(mProfileSet, [&] {
    if (failure) std::rethrow_exception(failure);
    mProfileSet = std::move(message);
    // The profiles deployed next name the containers as they are now.  A set
    // without containers has nothing to apply (an empty one would be refused
    // for its action).
    if (mProfileSet->has_containerset()) {
      std::set<std::string>* changed = nullptr;
      saved = QrelFirewall::ApplyContainerSet(&mProfileSet->containerset(), &changed);
      if (changed == nullptr)
        throw CInvalidInputDataException(
            "Error importing container set in ProfileSet Message for profile " + mProfileSet->id());
      // The next apply takes them to every filter whose rules use them, not
      // only to the vNICs of this set.
      mProfileSetContainers.insert(changed->begin(), changed->end());
      QrelFirewall::FreeContainerNameSet(changed);
    }
    importProfileSet(std::move(prepared));
  });
  if (saved != FW_STATUS_OK) {
    // The set and its containers are in force; the next start would load
    // the containers saved before.
    Log(LOG_ERR, "[ERROR] Container set in ProfileSet Message %s applied but not saved: %u\n",
        mProfileSet->id().c_str(), saved);
    return TarnStatus::SaveFailed;
  }
  return TarnStatus::Ok;
}

TarnStatus CQrelTarnProtoBuf::importConfig(int type) {
  Locks::ScopedLock lock(mPortLock);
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
  // Every time: a slot can change back to the one the ports were last
  // reconciled with, which sets no instance's slotChanged.
  refreshAllSlots();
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

// With mPortLock held, as every step of an import: an apply on another
// thread walks the same tables and frees the profiles and ports it drops.
void CQrelTarnProtoBuf::importProfileSet(PreparedProfiles prepared) {
  const tarn::ServiceProfileSet& message = *mProfileSet;
  const std::string& setId = message.id();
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
  // Every pending entry was merged into its port above, and the port now
  // holds the newest generation: a pending entry left as it was would give
  // the next import's merge back what this one took away.
  for (auto& [id, pending] : mPendingPorts) {
    if (auto it = mPorts.find(id); it != mPorts.end())
      pending = std::make_unique<CQrelTarnVnicPB>(*it->second);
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
