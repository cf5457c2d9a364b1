// Pushing the store to the kernel and dropping what nothing references.
#include <set>
#include <string>
#include <vector>

#include "locks/ScopedLock.h"
#include "qrelfw/FWStatus.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnLog.h"

namespace QrelTarn {

namespace {

// Every vNIC is walked whatever the ones before answered; the first failure
// is the walk's result, and each one is logged with its vNIC.
void NoteVnicFailure(TarnStatus& first, TarnStatus status, const char* what,
                     const std::string& vnicId) {
  if (status == TarnStatus::Ok) return;
  Log(LOG_ERR, "[ERROR] Error %s on VNIC %s: %u (%s)\n", what, vnicId.c_str(), TarnCode(status),
      TarnStatusText(status));
  KeepFirstFailure(first, status);
}

}  // namespace

// A vNIC whose filters could not be brought up to date is reconciled again
// by the next apply of type 1 or 2, whatever it was walked for: an apply
// that answered a failure once does not answer 0 for it while it is behind.
TarnStatus CQrelTarnProtoBuf::reconcileVnic(const std::string& vnicId, CQrelTarnVnicPB& vnic,
                                            const TarnFilterCfgParams_t* params) {
  const TarnStatus rc = vnic.reconcile(params);
  if (rc == TarnStatus::Ok) {
    mRetryVnics.erase(vnicId);
  } else {
    mRetryVnics.insert(vnicId);
  }
  return rc;
}

TarnStatus CQrelTarnProtoBuf::apply(int type, const TarnFilterCfgParams_t* params) {
  const bool debug = TarnDebugOn();
  // Every type walks the port table, and types 1 and 2 free the records
  // they drop: a load, print or filter event on another thread waits.
  Locks::ScopedLock lock(mPortLock);
  if (type == TARN_CFG_SERVICE_INSTANCE_SET) {
    TarnStatus status = TarnStatus::Ok;
    bool instanceLeft = false;
    for (auto it = mInstances.begin(); it != mInstances.end();) {
      const std::string& id = it->first;
      if (it->second->deleted) {
        if (TarnStatus rc = it->second->sendToKernel(1); rc != TarnStatus::Ok) {
          // Kept marked: the next apply tries the delete again.
          Log(LOG_ERR, "[ERROR] Error deleting SI config for id %s: %u (%s)\n", id.c_str(),
              TarnCode(rc), TarnStatusText(rc));
          KeepFirstFailure(status, rc);
          ++it;
          continue;
        }
        Log(LOG_INFO, "[INFO] Removing SI %s\n", id.c_str());
        it = mInstances.erase(it);
        instanceLeft = true;
        continue;
      }
      if (TarnStatus rc = it->second->sendToKernel(0); rc != TarnStatus::Ok) {
        Log(LOG_ERR, "[ERROR] Error applying SI config for id %s: %u (%s)\n", id.c_str(),
            TarnCode(rc), TarnStatusText(rc));
        KeepFirstFailure(status, rc);
      } else if (debug) {
        Log(LOG_DEBUG, "[DEBUG(%s)] Applied SI config for %s\n", TarnLogName(), id.c_str());
      }
      ++it;
    }
    // The profiles of an instance that left claim no slot, as after a start
    // from the saved files: its filters are no profile's any more, and no
    // request is sent for them.  That is a slot change too.
    if (instanceLeft) refreshAllSlots();
    bool slotChanged = instanceLeft;
    for (const auto& [id, instance] : mInstances)
      slotChanged = slotChanged || instance->slotChanged;
    // The instances went first: the first of their failures, else the first
    // vNIC's.  Without a slot change only the vNICs still behind are walked.
    TarnStatus reconciled = TarnStatus::Ok;
    std::set<std::string> walk = mRetryVnics;
    if (slotChanged) {
      for (const auto& [id, vnic] : mPorts) walk.insert(id);
    }
    for (const std::string& id : walk) {
      auto it = mPorts.find(id);
      if (it == mPorts.end()) {
        mRetryVnics.erase(id);
        continue;
      }
      const bool retried = mRetryVnics.count(id) != 0;
      const TarnStatus rc = reconcileVnic(id, *it->second, params);
      NoteVnicFailure(reconciled, rc, slotChanged ? "reconciling slots" : "reconciling again", id);
      // One that a profile-set apply could not drop then: the pending ones
      // are that apply's to drop.
      if (retried && rc == TarnStatus::Ok && it->second->profileCount() == 0 &&
          !mPendingPorts.count(id))
        mPorts.erase(it);
    }
    KeepFirstFailure(status, reconciled);
    for (const auto& [id, instance] : mInstances) instance->slotApplied();
    Log(LOG_INFO, "[INFO] Done applying all SI Set Config\n");
    return status;
  }
  if (type == TARN_CFG_SERVICE_PROFILE_SET) {
    TarnStatus status = TarnStatus::Ok;
    std::set<std::string> walk = mRetryVnics;
    for (const auto& [vnicId, pending] : mPendingPorts) walk.insert(vnicId);
    std::set<std::string> reconciled;
    for (const std::string& vnicId : walk) {
      auto it = mPorts.find(vnicId);
      if (it == mPorts.end()) {
        mRetryVnics.erase(vnicId);
        continue;
      }
      const TarnStatus rc = reconcileVnic(vnicId, *it->second, params);
      NoteVnicFailure(status, rc, "applying profile sets", vnicId);
      reconciled.insert(vnicId);
      // One that failed stays, to be tried again.
      if (rc == TarnStatus::Ok && it->second->profileCount() == 0) {
        if (debug)
          Log(LOG_DEBUG, "[DEBUG(%s)] Remove VNIC %s as it has no more profiles on it\n",
              TarnLogName(), vnicId.c_str());
        mPorts.erase(it);
      }
    }
    // A vNIC still behind may carry a profile that no set names on its
    // filters, and needs it to take that filter off or over.
    for (auto it = mProfiles.begin(); it != mProfiles.end();) {
      if (!it->second->profileSets().empty()) {
        ++it;
        continue;
      }
      if (!mRetryVnics.empty()) {
        Log(LOG_INFO,
            "[INFO] SP %s is not referenced by any SPSets: kept until every VNIC is applied\n",
            it->first.c_str());
        ++it;
        continue;
      }
      Log(LOG_INFO, "[INFO] Remove SP %s as it is not referenced by any SPSets\n",
          it->first.c_str());
      it = mProfiles.erase(it);
    }
    mPendingPorts.clear();
    // Containers that no remaining profile's rules use leave the container
    // service (and its saved file at the next save).
    if (debug)
      Log(LOG_DEBUG, "[DEBUG(%s)] Cleaning up unused containers in Container Service\n",
          TarnLogName());
    // The rules in force on the ports keep theirs too: a change of them must
    // still reach those ports.
    std::vector<const CQrelTarnSpPB*> profiles;
    for (const auto& [id, profile] : mProfiles) profiles.push_back(profile.get());
    std::vector<CQrelTarnSpPB::RuleServicePtr> inForce;
    for (const auto& [id, vnic] : mPorts) vnic->appendRulesInForce(inForce);
    if (FWStatus_t saved = CQrelTarnSpPB::cleanupUnusedContainers(profiles, inForce)) {
      // Dropped all the same (the writer said why the save failed); the next
      // start would load them again.
      Log(LOG_ERR, "[ERROR] Unused containers dropped but not saved: %u\n", saved);
      KeepFirstFailure(status, TarnStatus::SaveFailed);
    }
    // The containers the sets' messages changed reach every port for the
    // rules it has in force.  A vNIC reconciled whole got them with its
    // rules; one whose filter kept the rules it had gets them for those (a
    // port whose rules were just refused is deployed whole at the retry).
    // Names a vNIC did not take stay its own until it does.
    for (auto& [id, vnic] : mPorts) {
      std::set<std::string> names = mProfileSetContainers;
      if (auto behind = mContainersBehind.find(id); behind != mContainersBehind.end())
        names.insert(behind->second.begin(), behind->second.end());
      const bool walked = reconciled.count(id) != 0;
      if (names.empty() || (walked && !mRetryVnics.count(id))) {
        mContainersBehind.erase(id);
        continue;
      }
      const TarnStatus rc = vnic->applyContainerConfig(names, !walked);
      NoteVnicFailure(status, rc, "applying container config", id);
      if (rc == TarnStatus::Ok) {
        mContainersBehind.erase(id);
      } else {
        mContainersBehind[id] = std::move(names);
        mRetryVnics.insert(id);
      }
    }
    mProfileSetContainers.clear();
    std::erase_if(mContainersBehind,
                  [&](const auto& behind) { return !mPorts.count(behind.first); });
    Log(LOG_INFO, "[INFO] Num ports in table: %d Num SPs in table: %d\n",
        static_cast<int>(mPorts.size()), static_cast<int>(mProfiles.size()));
    Log(LOG_INFO, "[INFO] Done applying all SP Set Config\n");
    return status;
  }
  if (type == TARN_CFG_CONTAINER_SET) {
    if (!mChangedContainers) {
      Log(LOG_ERR, "[ERROR] Invalid container set handle\n");
      return TarnStatus::Failed;
    }
    TarnStatus status = TarnStatus::Ok;
    for (auto& [id, vnic] : mPorts) {
      const TarnStatus rc = vnic->applyContainerConfig(*mChangedContainers);
      NoteVnicFailure(status, rc, "applying container config", id);
      if (rc != TarnStatus::Ok) mRetryVnics.insert(id);
    }
    // Kept until the names reached every vNIC: the next apply of this type
    // sends them again, with those of any container set loaded meanwhile.
    if (status == TarnStatus::Ok) {
      holdChangedContainers(nullptr);
    } else {
      Log(LOG_ERR, "[ERROR] Container Set Config kept for the next apply\n");
    }
    Log(LOG_INFO, "[INFO] Done applying all Container Set Config\n");
    return status;
  }
  return TarnStatus::Unsupported;
}

}  // namespace QrelTarn
