// The store's saved files: loading, binding loaded profile sets to their
// vNICs, and saving.
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/stubs/common.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "locks/ScopedLock.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnException.h"
#include "service/TarnLog.h"
#include "service/TarnParse.h"
#include "services/QrelFWContainerServiceCalls.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWPreparedSave.h"

namespace QrelTarn {

namespace {

bool PrepareStore(QrelFirewall::PreparedSave& save, CQrelTarnProtoBuf* store,
                  const std::string& path) {
  QrelFirewall::IQrelProtoBufSerialize* object = store;
  return save.prepare(path.c_str(), object, QrelFirewall::ProtoBufSerializeFileCallback);
}

bool SaveStore(CQrelTarnProtoBuf* store, const std::string& path) {
  QrelFirewall::PreparedSave save;
  return PrepareStore(save, store, path) && save.commit();
}

// The ids, one blank between each two, for a log line.
template <typename Ids>
std::string SpaceSeparated(const Ids& ids) {
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : " ") + id;
  return out;
}

}  // namespace

TarnStatus CQrelTarnProtoBuf::loadFile(int type, const char* path) {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
  if (type == TARN_CFG_CONTAINER_SET) {
    Locks::ScopedLock lock(mPortLock);
    // The names held stay held until an apply takes them to every vNIC; a
    // refused set adds none.
    std::set<std::string>* changed = nullptr;
    if (QrelFirewall::LoadContainerSetFile(path, &changed) != 0) {
      Log(LOG_ERR, "[ERROR] Could not import container set config from file\n");
      return TarnStatus::InvalidInput;
    }
    holdChangedContainers(changed);
    return TarnStatus::Ok;
  }
  if (type != TARN_CFG_SERVICE_INSTANCE_SET && type != TARN_CFG_PROFILE_SET_FILE &&
      type != TARN_CFG_PROFILE_FILE)
    return TarnStatus::Unsupported;
  std::string bytes;
  if (QrelFirewall::ReadConfigFileBytes(path, bytes) != QrelFirewall::FileReadResult::Ok)
    throw CCannotOpenFileException("failed to open config file", path);
  if (TarnDebugOn()) {
    const char* what = type == TARN_CFG_SERVICE_INSTANCE_SET ? "SI"
                       : type == TARN_CFG_PROFILE_SET_FILE   ? "SPSet"
                                                             : "SP";
    Log(LOG_DEBUG, "[DEBUG(%s)] opened %s config file: %s\n", TarnLogName(), what, path);
  }
  // The records are made and stored under the lock: a set's checks and its
  // binding read the profile and instance tables.
  Locks::ScopedLock lock(mPortLock);
  std::set<std::string> leftOut;
  try {
    if (type == TARN_CFG_SERVICE_INSTANCE_SET) {
      loadInstanceSetFile(bytes);
      return TarnStatus::Ok;
    }
    loadFramedFile(type, bytes, leftOut);
  } catch (const std::exception& e) {
    // The store's own family passes (its base is private); anything else
    // while reading a file is invalid input (2), not an unexpected failure (3).
    throw CInvalidInputDataException(e.what());
  }
  if (type == TARN_CFG_PROFILE_SET_FILE) {
    for (const auto& [id, vnic] : mPendingPorts) {
      if (!mPorts.count(id)) mPorts[id] = std::make_unique<CQrelTarnVnicPB>(*vnic);
    }
  }
  // The rest is loaded; the load still answers what it left out.
  if (!leftOut.empty()) {
    const std::string ids = SpaceSeparated(leftOut);
    throw CInvalidInputDataException(type == TARN_CFG_PROFILE_FILE
                                         ? "SP file loaded without SP " + ids
                                         : "SP Set file loaded without SP " + ids +
                                               ", which could not be loaded");
  }
  return TarnStatus::Ok;
}

void CQrelTarnProtoBuf::loadInstanceSetFile(const std::string& data) {
  tarn::ServiceInstanceSet set;
  if (!ParseComplete(set, data)) throw CInvalidInputDataException("invalid SI set config file");
  for (const auto& instance : set.serviceinstances()) {
    if (mInstances.count(instance.id())) {
      throw CInvalidInputDataException("Invalid SI set config file with duplicate Instance ID: " +
                                       instance.id());
    }
    mInstances[instance.id()] = std::make_unique<CQrelTarnSiPB>(instance, this);
  }
}

void CQrelTarnProtoBuf::loadFramedFile(int type, const std::string& data,
                                       std::set<std::string>& leftOut) {
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const uint8_t*>(data.data()),
                                               static_cast<int>(data.size()));
  // Only a clean end of file ends the records: a cut length or record is refused.
  while (static_cast<size_t>(input.CurrentPosition()) < data.size()) {
    uint32_t length = 0;
    if (!input.ReadVarint32(&length) ||
        length > data.size() - static_cast<size_t>(input.CurrentPosition())) {
      throw CInvalidInputDataException("truncated record in config file");
    }
    const auto limit = input.PushLimit(static_cast<int>(length));
    addFramedRecord(type, &input, leftOut);
    input.PopLimit(limit);
  }
}

void CQrelTarnProtoBuf::addFramedRecord(int type, google::protobuf::io::CodedInputStream* input,
                                        std::set<std::string>& leftOut) {
  if (type == TARN_CFG_PROFILE_FILE) {
    const tarn::ServiceProfileNormalized message = CQrelTarnSpPB::parseRecord(input);
    const std::string& id = message.id();
    std::unique_ptr<CQrelTarnSpPB> profile;
    try {
      profile = std::make_unique<CQrelTarnSpPB>(message, this);
    } catch (const CInvalidInputDataException& e) {
      // Saved by an earlier build, whose checks it passed: it costs only
      // itself, and the sets naming it load without it.
      Log(LOG_ERR, "[ERROR] SP %s not loaded: %s\n", id.c_str(), e.what());
      mUnloadedProfiles.insert(id);
      leftOut.insert(id);
      return;
    }
    if (mProfiles.count(id))
      throw CInvalidInputDataException("Invalid SP file with duplicate SP : " + id);
    mProfiles[id] = std::move(profile);
    return;
  }
  auto set = std::make_unique<CQrelTarnSpSetPB>(input, this);
  const std::string id = set->message().id();
  const std::vector<std::string> unknown = set->unknownProfiles();
  for (const std::string& profileId : unknown) {
    if (!mUnloadedProfiles.count(profileId))
      throw CInvalidInputDataException("PB validation failed for SP Set : " + id);
  }
  if (mProfileSets.count(id))
    throw CInvalidInputDataException("Invalid SP Set file with duplicate SP Set: " + id);
  if (!unknown.empty()) {
    for (const std::string& profileId : unknown) {
      set->dropProfile(profileId);
      leftOut.insert(profileId);
    }
    std::string vnics;
    for (const auto& port : set->message().binding().switchport()) vnics += " " + port.vnicuuid();
    Log(LOG_WARNING, "[WARN] SP Set %s loaded without SP %s, which could not be loaded%s%s\n",
        id.c_str(), SpaceSeparated(unknown).c_str(),
        vnics.empty() ? "" : ": the filters of these VNICs keep what they hold:", vnics.c_str());
  }
  const CQrelTarnSpSetPB& stored = *(mProfileSets[id] = std::move(set));
  bindProfileSet(stored.message());
  for (const auto& profileId : stored.message().profileids()) {
    if (CQrelTarnSpPB* profile = getProfile(profileId)) profile->addProfileSet(id);
  }
}

void CQrelTarnProtoBuf::bindProfileSet(const tarn::ServiceProfileSetNormalized& set) {
  for (const auto& port : set.binding().switchport()) {
    for (const auto& profileId : set.profileids()) {
      const CQrelTarnSpPB* profile = getProfile(profileId);
      if (profile == nullptr) {
        throw CInvalidInputDataException("SP Set " + set.id() + " refers to invalid profile " +
                                         profileId);
      }
      const int slot = getInstanceSlot(profile->serviceInstanceId());
      auto it = mPendingPorts.find(port.vnicuuid());
      if (it != mPendingPorts.end()) {
        it->second->addProfile(profileId, slot, profile->priority(), {set.id()});
      } else {
        mPendingPorts[port.vnicuuid()] = std::make_unique<CQrelTarnVnicPB>(
            port.vnicuuid(), profileId, slot, profile->priority(), set.id(), this);
      }
    }
  }
}

TarnStatus CQrelTarnProtoBuf::save(int type, const char* path) {
  // Held across the writes: `serialize`, called back from them, reads the
  // tables and the held message, which a load on another thread replaces.
  Locks::ScopedLock lock(mPortLock);
  if (type == TARN_CFG_SERVICE_INSTANCE_SET) {
    // Nothing loaded from data since the last save: nothing to write.
    if (!mInstanceSet) return TarnStatus::SaveFailed;
    mSaving = Saving::InstanceSet;
    const bool saved = SaveStore(this, path);
    mSaving = Saving::Nothing;
    mInstanceSet.reset();
    if (!saved) return TarnStatus::SaveFailed;
    Log(LOG_INFO, "[INFO] Successfully saved instance set config file\n");
    return TarnStatus::Ok;
  }
  if (type == TARN_CFG_SERVICE_PROFILE_SET) {
    // The sets name their profiles: both files are written whole before
    // either is named, so a failure writing the profiles leaves the sets
    // as they were too.
    QrelFirewall::PreparedSave sets;
    QrelFirewall::PreparedSave profiles;
    mSaving = Saving::ProfileSets;
    bool saved = PrepareStore(sets, this, path);
    if (saved) {
      mSaving = Saving::Profiles;
      saved = PrepareStore(profiles, this, mProfileFile);
    }
    mSaving = Saving::Nothing;
    mProfileSet.reset();
    if (saved) saved = QrelFirewall::CommitTogether({&sets, &profiles});
    if (sets.committed()) Log(LOG_INFO, "[INFO] Successfully saved profile set config file\n");
    return saved ? TarnStatus::Ok : TarnStatus::SaveFailed;
  }
  return TarnStatus::Ok;
}

QrelFirewall::UtilStatus_t CQrelTarnProtoBuf::serialize(std::fstream* output) const {
  switch (mSaving) {
    case Saving::InstanceSet:
      return serializeInstanceSet(output);
    case Saving::ProfileSets:
      return serializeFramed(output, true);
    case Saving::Profiles:
      return serializeFramed(output, false);
    case Saving::Nothing:
      break;
  }
  return 0;
}

// The string form of the safe writer cannot save this store.
QrelFirewall::UtilStatus_t CQrelTarnProtoBuf::serialize(std::string*) const {
  return 0;
}

int CQrelTarnProtoBuf::serializeInstanceSet(std::fstream* output) const {
  if (output == nullptr || !mInstanceSet) return 0;
  return mInstanceSet->SerializeToOstream(output) ? QrelFirewall::UTIL_STATUS_SUCCESS : 0;
}

int CQrelTarnProtoBuf::serializeFramed(std::fstream* output, bool sets) const {
  if (output == nullptr) return 0;
  TarnStatus failed = TarnStatus::Ok;
  {
    google::protobuf::io::OstreamOutputStream stream(output);
    google::protobuf::io::CodedOutputStream coded(&stream);
    if (sets) {
      for (const auto& [id, set] : mProfileSets) {
        if ((failed = set->serialize(&coded)) != TarnStatus::Ok) break;
      }
    } else {
      for (const auto& [id, profile] : mProfiles) {
        if ((failed = profile->serialize(&coded)) != TarnStatus::Ok) break;
      }
    }
    coded.Trim();
    if (coded.HadError()) failed = TarnStatus::SaveFailed;
  }
  return failed == TarnStatus::Ok && output->good() ? QrelFirewall::UTIL_STATUS_SUCCESS : 0;
}

}  // namespace QrelTarn
