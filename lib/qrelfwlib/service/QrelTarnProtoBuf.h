// The process-wide service-insertion store: instances, profile sets,
// profiles, and the per-vNIC state, with the firewall device and library
// handle it applies them through.
#pragma once

#include <cstdint>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "config/IQrelProtoBufSerialize.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "locks/Mutex.h"
#include "qrelfw/FWLib.h"
#include "qrelfw/FWServiceInsertion.h"
#include "service/QrelTarnSiPB.h"
#include "service/QrelTarnSpPB.h"
#include "service/QrelTarnSpSetPB.h"
#include "service/QrelTarnVnicPB.h"
#include "service/TarnStatus.h"

namespace QrelTarn {

class CQrelTarnProtoBuf : public QrelFirewall::IQrelProtoBufSerialize {
 public:
  // The store, made on first use: threads whose first calls meet get the
  // one store.  Throws when the device or the library is unavailable, and
  // then the next call tries again.
  static CQrelTarnProtoBuf* getInstance();
  // Tests only, with no operation running: drops the store, so that the
  // next call makes a new one.
  static void forgetInstanceForTest();

  // A store of its own on an open device and library handle, which it then
  // owns; `profileFile` is where save type 2 writes the profiles.
  CQrelTarnProtoBuf(int device, FWLibHandle_t lib, std::string profileFile = kTarnProfileFile);
  ~CQrelTarnProtoBuf() override;
  CQrelTarnProtoBuf(const CQrelTarnProtoBuf&) = delete;
  CQrelTarnProtoBuf& operator=(const CQrelTarnProtoBuf&) = delete;

  // Fixed for the store's life.
  int device() const { return mDevice; }
  FWLibHandle_t libHandle() const { return mLib; }

  // The operations below are the store's entry points: each holds mPortLock
  // from start to end, so a host may call them from several threads.  None of
  // them calls another; the printers' function and apply's filter callback
  // must not call back into the store (the lock is not recursive).
  TarnStatus loadFile(int type, const char* path);
  TarnStatus save(int type, const char* path);
  TarnStatus printInstances(fw_pretty_printing_t fn, void* ctx) const;
  TarnStatus printProfileSets(fw_pretty_printing_t fn, void* ctx) const;
  TarnStatus handleFilterEvent(const uint8_t* record, int n);
  TarnStatus loadData(int type, const char* data, uint32_t len);
  TarnStatus importConfig(int type);
  TarnStatus apply(int type, const TarnFilterCfgParams_t* params);

  // The lookups and steps below run inside those operations, with mPortLock
  // held: the store's own records call them back, and `serialize` is save's
  // callback.  Elsewhere they are for a store that one thread uses.
  // An instance that an instance set left out is held until an apply of
  // type 1 took it off the kernel; its profiles then claim no slot (0).
  int getInstanceSlot(const std::string& instanceId) const;
  CQrelTarnSpPB* getProfile(const std::string& profileId) const;
  QrelFirewall::UtilStatus_t serialize(std::fstream* output) const override;
  QrelFirewall::UtilStatus_t serialize(std::string* output) const override;
  void bindProfileSet(const tarn::ServiceProfileSetNormalized& set);
  void getProfilesWithSet(const std::string& setId, std::list<std::string>* out) const;
  void getVnicsUsingSet(const std::string& setId, std::list<std::string>* out) const;
  TarnStatus getStaleProfiles(const tarn::ServiceProfileSet* set,
                              std::list<std::string>* out) const;
  TarnStatus getStaleVnics(const tarn::ServiceProfileSet* set, std::list<std::string>* out) const;

  // Read-only views for tests, with no operation running.
  const std::map<std::string, std::unique_ptr<CQrelTarnSiPB>>& instances() const {
    return mInstances;
  }
  const std::map<std::string, std::unique_ptr<CQrelTarnSpSetPB>>& profileSets() const {
    return mProfileSets;
  }
  const std::map<std::string, std::unique_ptr<CQrelTarnSpPB>>& profiles() const {
    return mProfiles;
  }
  const std::map<std::string, std::unique_ptr<CQrelTarnVnicPB>>& ports() const { return mPorts; }
  const std::map<std::string, std::unique_ptr<CQrelTarnVnicPB>>& pendingPorts() const {
    return mPendingPorts;
  }
  bool holdsInstanceSet() const { return mInstanceSet != nullptr; }

  // Guards every table, both held messages, the changed container names and
  // the save in progress.  Taken before CQrelTarnSpPB::mRuleSetLock, and
  // before the container service's locks, whenever both are held.
  static Locks::Mutex mPortLock;

 private:
  // Every vNIC's slots, the pending ones' too, looked up again.
  void refreshAllSlots();
  TarnStatus loadInstanceSetData(const std::string& bytes);
  TarnStatus loadProfileSetData(const std::string& bytes);
  void loadInstanceSetFile(const std::string& data);
  // Record by record; a stored record that can no longer be made is logged
  // and left out, its id in `leftOut`.
  void loadFramedFile(int type, const std::string& data, std::set<std::string>& leftOut);
  void addFramedRecord(int type, google::protobuf::io::CodedInputStream* input,
                       std::set<std::string>& leftOut);
  int serializeInstanceSet(std::fstream* output) const;
  int serializeFramed(std::fstream* output, bool sets) const;
  void importInstanceSet();
  // The rulesets of each profile of the message, converted; throws
  // CInvalidInputDataException for a profile that is refused or listed twice.
  typedef std::map<std::string, CQrelTarnSpPB::ConvertedRuleSets> PreparedProfiles;
  PreparedProfiles prepareProfiles(const tarn::ServiceProfileSet& message);
  void importProfileSet(PreparedProfiles prepared);
  // Takes the new changed names, with those held that no apply took to
  // every vNIC yet; null hands the held ones back.
  void holdChangedContainers(std::set<std::string>* names);
  // Reconciles a vNIC's filters; one that fails is kept in mRetryVnics.
  TarnStatus reconcileVnic(const std::string& vnicId, CQrelTarnVnicPB& vnic,
                           const TarnFilterCfgParams_t* params);

  using VnicTable = std::map<std::string, std::unique_ptr<CQrelTarnVnicPB>>;

  std::map<std::string, std::unique_ptr<CQrelTarnSiPB>> mInstances;
  std::map<std::string, std::unique_ptr<CQrelTarnSpSetPB>> mProfileSets;
  std::map<std::string, std::unique_ptr<CQrelTarnSpPB>> mProfiles;
  VnicTable mPorts;
  VnicTable mPendingPorts;
  int mDevice;
  FWLibHandle_t mLib;
  std::string mProfileFile;
  enum class Saving { Nothing, InstanceSet, ProfileSets, Profiles };
  Saving mSaving = Saving::Nothing;
  std::unique_ptr<tarn::ServiceInstanceSet> mInstanceSet;
  std::unique_ptr<tarn::ServiceProfileSet> mProfileSet;
  // The container service's changed names of the last container set loaded,
  // until it is applied to the ports.
  struct FreeNameSet {
    void operator()(std::set<std::string>* names) const;
  };
  std::unique_ptr<std::set<std::string>, FreeNameSet> mChangedContainers;
  // The containers that profile-set messages changed since the last apply of
  // type 2, which takes them to every port's filters.
  std::set<std::string> mProfileSetContainers;
  // By vNIC, those names some port of it did not take yet.
  std::map<std::string, std::set<std::string>> mContainersBehind;
  // The vNICs whose filters an apply could not bring up to date: the next
  // apply of type 1 or 2 reconciles them again.
  std::set<std::string> mRetryVnics;
  // The profiles of the profile file that could not be made: the sets of a
  // profile-set file that name them load without them.
  std::set<std::string> mUnloadedProfiles;

  static CQrelTarnProtoBuf* mpInstance;
  // Guards mpInstance; held only inside getInstance, never with mPortLock.
  static Locks::Mutex mInstanceLock;
};

}  // namespace QrelTarn
