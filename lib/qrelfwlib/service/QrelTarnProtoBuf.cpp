#include "service/QrelTarnProtoBuf.h"

#include <fcntl.h>

#include <cerrno>

#include "kernel/QrelFWLibOpen.h"
#include "locks/ScopedLock.h"
#include "platform/Platform.h"
#include "service/TarnException.h"
#include "services/QrelFWContainerServiceCalls.h"

namespace QrelTarn {

CQrelTarnProtoBuf* CQrelTarnProtoBuf::mpInstance = nullptr;
Locks::Mutex CQrelTarnProtoBuf::mInstanceLock;
Locks::Mutex CQrelTarnProtoBuf::mPortLock;

namespace {

constexpr const char* kDevice = "/dev/qrel";

}  // namespace

CQrelTarnProtoBuf* CQrelTarnProtoBuf::getInstance() {
  // Threads whose first calls meet wait for one make, so that no load lands
  // in a store that is then lost.  A make that fails leaves no store, and
  // the next call tries again.
  Locks::ScopedLock lock(mInstanceLock);
  if (mpInstance != nullptr) return mpInstance;
  const int fd = Platform::deviceOpen(kDevice, O_RDWR);
  if (fd < 0) throw CCannotOpenDevException(kDevice, errno);
  const char* options[] = {"FWIODeviceName", kDevice};
  static const int kToken = 0;
  FWLibHandle_t lib = nullptr;
  if (QrelFirewall::OpenLibrary(&kToken, FW_IO_DEVICE, 2, options, &lib) != 0) {
    Platform::deviceClose(fd);
    throw CCannotInitLibException("Error initializing FW Lib");
  }
  try {
    mpInstance = new CQrelTarnProtoBuf(fd, lib);
  } catch (...) {
    Platform::deviceClose(fd);
    QrelFirewall::CloseLibrary(lib);
    throw;
  }
  return mpInstance;
}

void CQrelTarnProtoBuf::forgetInstanceForTest() {
  Locks::ScopedLock lock(mInstanceLock);
  delete mpInstance;
  mpInstance = nullptr;
}

CQrelTarnProtoBuf::CQrelTarnProtoBuf(int device, FWLibHandle_t lib, std::string profileFile)
    : mDevice(device), mLib(lib), mProfileFile(std::move(profileFile)) {}

void CQrelTarnProtoBuf::FreeNameSet::operator()(std::set<std::string>* names) const {
  QrelFirewall::FreeContainerNameSet(names);
}

void CQrelTarnProtoBuf::holdChangedContainers(std::set<std::string>* names) {
  if (names != nullptr && mChangedContainers)
    names->insert(mChangedContainers->begin(), mChangedContainers->end());
  mChangedContainers.reset(names);
}

CQrelTarnProtoBuf::~CQrelTarnProtoBuf() {
  // The records refer back to the store: they go first.
  mPendingPorts.clear();
  mPorts.clear();
  mProfiles.clear();
  mProfileSets.clear();
  mInstances.clear();
  if (mDevice >= 0) Platform::deviceClose(mDevice);
  if (mLib != nullptr) QrelFirewall::CloseLibrary(mLib);
}

int CQrelTarnProtoBuf::getInstanceSlot(const std::string& instanceId) const {
  auto it = mInstances.find(instanceId);
  return it == mInstances.end() ? 0 : it->second->slotNum();
}

void CQrelTarnProtoBuf::refreshAllSlots() {
  for (auto& [id, vnic] : mPorts) vnic->refreshSlots();
  // The next profile-set import merges them into the ports again.
  for (auto& [id, vnic] : mPendingPorts) vnic->refreshSlots();
}

CQrelTarnSpPB* CQrelTarnProtoBuf::getProfile(const std::string& profileId) const {
  auto it = mProfiles.find(profileId);
  return it == mProfiles.end() ? nullptr : it->second.get();
}

}  // namespace QrelTarn
