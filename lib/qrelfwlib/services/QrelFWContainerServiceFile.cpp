// The container service's file and screen forms: saving the IP and MAC
// containers as one container set, printing every table, logging a file.
#include <cassert>
#include <cstring>
#include <fstream>

#include "config/PBLog.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "locks/ScopedLock.h"
#include "model/QrelFWRecordRender.h"
#include "services/QrelFWContainerService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWSafeSave.h"
#include "support/QrelFWUtilUuid.h"

using namespace QrelFirewall;

namespace {

// Moves container sets between the service's tables, a file and a print callback. save passes the
// service to SaveProtoBufObject as its serializer; serialize copies the tables into a message
// under containerLock and writes the message after releasing it. A caller of save must therefore
// not hold containerLock. print keeps the lock for its whole run, while dumpContainerSetFile works
// on the file alone and touches no table.
constexpr size_t kMaxContainerName = 35;
constexpr size_t kTextSize = 128;
// Replaces the name of the set last applied: after a saved file is loaded, name() answers this id.
constexpr const char* kSavedSetId = "tarn_container_set";

}  // namespace

FWStatus_t CQrelFWContainerService::save(const char* path) {
  return SaveProtoBufObject(path, this);
}

FWStatus_t CQrelFWContainerService::readContainerSetFile(const char* path,
                                                         tarn::ContainerSet& set) {
  std::string bytes;
  if (ReadConfigFileBytes(path, bytes) != FileReadResult::Ok) {
    Log(LOG_WARNING, "[WARN] failed to open container set file: %s\n", path);
    return FW_STATUS_CANNOT_LOAD_FILE;
  }
  if (!set.ParseFromString(bytes)) {
    Log(LOG_WARNING, "[WARN] failed to parse container set file: %s\n", path);
    return FW_STATUS_PARSING_ERROR;
  }
  return FW_STATUS_OK;
}

// Answers 1 for written and 0 for failed, the reverse of FWStatus_t, whose OK is zero.
UtilStatus_t CQrelFWContainerService::serialize(std::fstream* output) const {
  assert(output && "output");
  tarn::ContainerSet set;
  FWStatus_t status;
  {
    Locks::ScopedLock lock(containerLock);
    status = dumpContainerSet(set);
  }
  if (status != FW_STATUS_OK) {
    Log(LOG_WARNING, "[WARN] failed to dump containerset object\n");
    return 0;
  }
  return set.SerializeToOstream(output) && output->good() ? 1 : 0;
}

// The string form is not offered.
UtilStatus_t CQrelFWContainerService::serialize(std::string*) const {
  return 0;
}

// The caller holds containerLock. Tags are left out, so loading the file brings none back.
FWStatus_t CQrelFWContainerService::dumpContainerSet(tarn::ContainerSet& set) const {
  try {
    for (bool mac : {false, true}) {
      const char* kind = mac ? "mac" : "ip";
      for (const auto& [name, addrs] : mac ? m_mac_containers : m_ip_containers) {
        // The entry is appended before it is filled, so a failure leaves a partial one in the
        // message. serialize then writes nothing of that message.
        if (!dumpContainer(name, *addrs, mac, *set.add_container())) {
          Log(LOG_WARNING, "[WARN] cannot dump %s container %s\n", kind, name.c_str());
          return FW_STATUS_PARSING_ERROR;
        }
        PB_DEBUG(0, "dumped %s container %s\n", kind, name.c_str());
      }
    }
    // prepareContainerSet takes only sets marked REPLACE or UPDATE and stores only containers
    // marked REPLACE, so the file needs both marks to load again.
    set.set_action(tarn::REPLACE);
    set.set_id(kSavedSetId);
  } catch (const CQrelFWException& e) {
    // Runs under the safe writer's callback, whose contract is a status.
    Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return e.getCode();
  }
  return FW_STATUS_OK;
}

bool CQrelFWContainerService::dumpContainer(const std::string& name, const AddrSet& addrs, bool mac,
                                            tarn::Container& out) const {
  // Caught in dumpContainerSet, so a single name over the limit fails the whole save. Names that
  // came through prepareContainerSet were already shortened to fit.
  if (name.size() > kMaxContainerName) throw CIDTooLongException(name.c_str());
  out.set_type(mac ? tarn::MACSET : tarn::IPSET);
  out.set_action(tarn::REPLACE);
  out.set_id(name);
  out.set_generationnumber(static_cast<int64_t>(m_generation));
  int number = 0;
  for (const FWAddress_t& record : addrs) {
    char text[kTextSize] = {};
    if (RenderAddresses(&record, 1, text, sizeof text) != FW_STATUS_OK) {
      Log(LOG_WARNING, "[WARN] failed to dump %d address of %s container %s\n", number,
          mac ? "mac" : "ip", name.c_str());
      return false;
    }
    // The text names its kind first ("ip 10.0.0.1"); the file holds the address.
    const char* blank = std::strchr(text, ' ');
    const char* address = blank ? blank + 1 : text;
    out.add_address(address);
    PB_DEBUG(0, "    dumped address: %s\n", address);
    ++number;
  }
  return true;
}

// The callback runs with containerLock held and must not call back into anything that takes it;
// lockHeldByCurrentThread lets other code detect this case.
FWStatus_t CQrelFWContainerService::print(fw_pretty_printing_t fn, void* ctx) {
  // Copied once, so the opening and closing lines agree even if another thread records a new set
  // id during the print, which takes only mSettingsLock.
  const std::string setName = name();
  // Every line under the lock, so that the function is called back from
  // the same state however far the print has come.
  Locks::ScopedLock lock(containerLock);
  fn(ctx, "ContainerSet %s {\n", setName.c_str());
  for (bool mac : {false, true}) {
    for (const auto& [container, addrs] : mac ? m_mac_containers : m_ip_containers) {
      fn(ctx, mac ? "  MAC Container %s {\n" : "  IP Container %s {\n", container.c_str());
      for (const FWAddress_t& record : *addrs) {
        char text[kTextSize] = {};
        // Unlike in dumpContainer, a record that does not render does not stop the output. The
        // buffer starts zeroed, so a render that writes nothing gives an empty line.
        RenderAddresses(&record, 1, text, sizeof text);
        fn(ctx, "    %s\n", text);
      }
      fn(ctx, "  } // Container %s\n", container.c_str());
    }
  }
  for (const auto& [tag, vnics] : m_tags) {
    fn(ctx, "  VNIC Container %s {\n", tag.c_str());
    for (const FWVnicId_t& vnic : *vnics) {
      char text[kTextSize] = {};
      vnicid2string(vnic.uuid, vnic.index, text, sizeof text);
      fn(ctx, "    %s\n", text);
    }
    fn(ctx, "  } // Container %s\n", tag.c_str());
  }
  fn(ctx, "} // ContainerSet %s\n", setName.c_str());
  return FW_STATUS_OK;
}

// Shows the file as stored, without the checks or name shortening of a load, and writes to the
// debug log only.
FWStatus_t CQrelFWContainerService::dumpContainerSetFile(const char* path) {
  tarn::ContainerSet set;
  if (FWStatus_t status = readContainerSetFile(path, set)) return status;
  PB_DEBUG(0, "ContainerSet %s {\n\n", set.id().c_str());
  for (const tarn::Container& c : set.container()) {
    const char* opener;
    switch (c.type()) {
      case tarn::MACSET:
        opener = "MAC";
        break;
      case tarn::VNICSET:
        opener = "VNIC";
        break;
      case tarn::IPSET:
        opener = "IP";
        break;
      default:
        Log(LOG_WARNING, "[WARN]   Container %s has unsupported type %d\n", c.id().c_str(),
            static_cast<int>(c.type()));
        // Ends the dump at this container; those before it are already in the log.
        return FW_STATUS_PARSING_ERROR;
    }
    PB_DEBUG(0, "  %s Container %s {\n\n", opener, c.id().c_str());
    PB_DEBUG(0, "    // generation %lld\n\n", static_cast<long long>(c.generationnumber()));
    for (const std::string& address : c.address()) PB_DEBUG(0, "    %s\n\n", address.c_str());
    PB_DEBUG(0, "  } // Container %s\n\n", c.id().c_str());
  }
  PB_DEBUG(0, "} // ContainerSet %s\n\n", set.id().c_str());
  return FW_STATUS_OK;
}
