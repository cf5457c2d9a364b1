// tarnhost: drives the service-insertion store the way the daemon that hosts
// the library does, one step per argument, in order:
//
//   si=FILE      load a serialized ServiceInstanceSet (QrelTarn_LoadConfigData 1)
//   sp=FILE      load a serialized ServiceProfileSet (2)
//   apply-si     apply the instances (QrelTarn_ApplyConfig 1)
//   apply-sp     apply the profile sets (2)
//   cs=FILE      load a serialized ContainerSet (3)
//   apply-cs     apply the changed containers to every port (3)
//   cs-path=FILE where the container service saves its containers
//   save-si      save the instance-set file (QrelTarn_SaveConfig 1)
//   save-sp      save the profile-set and profile files (2)
//   event=NAME   a filter event for the kernel's filter of that name
//   print        print the profile sets (QrelTarn_PrintConfig 2)
//
// Applies hand the store every filter the kernel lists and the agent
// "ostrel-sfw" as its own; the filter callback prints what it is asked.
// Each step prints "STEP: N" with its status; the exit status is 1 when a
// step failed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DeviceAccess.h"
#include "FirewallLib.h"
#include "Requests.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFilterRecord.h"
#include "qrelfw/FWServiceInsertion.h"

namespace {

using namespace Qrelioctl;
namespace FR = QrelFirewall::FilterRecord;
namespace FB = QrelFirewall::FilterListBlock;

int PrintFilterRequest(const char* vnic, int slot, const void* params, int add) {
  const uint32_t count = ByteOrder::LE::get32(params, 40);
  std::printf("callback: %s filter on %s slot %d (%u parameters)\n", add ? "add" : "remove", vnic,
              slot, count);
  return 0;
}

// Every filter record the kernel lists.
std::string KernelFilters() {
  const int fd = OpenDevice(kFirewallDevice);
  uint8_t block[FB::kSize] = {};
  SendRequest(fd, kReqFilterCount, block, FB::kSize);
  const uint32_t count = ByteOrder::LE::get32(block, FB::kCount);
  std::string records(static_cast<size_t>(count) * FR::kSize, '\0');
  ByteOrder::LE::put32(block, FB::kBufferSize, static_cast<uint32_t>(records.size()));
  ByteOrder::LE::putPtr(block, FB::kBuffer, records.data());
  SendRequest(fd, kReqFilterList, block, FB::kSize);
  const uint32_t answered = ByteOrder::LE::get32(block, FB::kCount);
  records.resize(static_cast<size_t>(answered < count ? answered : count) * FR::kSize);
  CloseDevice(fd);
  return records;
}

uint32_t Apply(int type) {
  const std::string records = KernelFilters();
  TarnFilterCfgParams_t params{};
  params.records = records.data();
  params.length = static_cast<uint32_t>(records.size());
  params.callback = PrintFilterRequest;
  std::snprintf(params.ownAgent, sizeof params.ownAgent, "%s", "ostrel-sfw");
  return QrelTarn_ApplyConfig(type, &params);
}

uint32_t Event(const std::string& name) {
  const std::string records = KernelFilters();
  for (size_t at = 0; at + FR::kSize <= records.size(); at += FR::kSize) {
    if (ByteOrder::LE::getText(records.data() + at, FR::kName, FR::kNameWidth) == name)
      return QrelTarn_HandleFilterEvent(records.data() + at, 0);
  }
  return QrelTarn_HandleFilterEvent(nullptr, 0);
}

uint32_t LoadData(int type, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data(std::istreambuf_iterator<char>(in), {});
  return QrelTarn_LoadConfigData(type, data.data(), static_cast<uint32_t>(data.size()));
}

}  // namespace

int main(int argc, char** argv) {
  int exitStatus = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const size_t eq = step.find('=');
    const std::string verb = step.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : step.substr(eq + 1);
    uint32_t status = 0;
    if (verb == "si") {
      status = LoadData(TARN_CFG_SERVICE_INSTANCE_SET, value);
    } else if (verb == "sp") {
      status = LoadData(TARN_CFG_SERVICE_PROFILE_SET, value);
    } else if (verb == "apply-si") {
      status = Apply(TARN_CFG_SERVICE_INSTANCE_SET);
    } else if (verb == "apply-sp") {
      status = Apply(TARN_CFG_SERVICE_PROFILE_SET);
    } else if (verb == "cs") {
      status = LoadData(TARN_CFG_CONTAINER_SET, value);
    } else if (verb == "apply-cs") {
      status = Apply(TARN_CFG_CONTAINER_SET);
    } else if (verb == "cs-path") {
      status = QrelTarn_SetConfigPath(TARN_CFG_CONTAINER_SET, value.c_str());
    } else if (verb == "save-si") {
      status = QrelTarn_SaveConfig(TARN_CFG_SERVICE_INSTANCE_SET);
    } else if (verb == "save-sp") {
      status = QrelTarn_SaveConfig(TARN_CFG_SERVICE_PROFILE_SET);
    } else if (verb == "event") {
      status = Event(value);
    } else if (verb == "print") {
      status = QrelTarn_PrintConfig(TARN_CFG_SERVICE_PROFILE_SET, pretty_printing, stdout);
    } else {
      std::fprintf(stderr, "tarnhost: unknown step %s\n", argv[i]);
      return 2;
    }
    std::printf("%s: %u\n", verb.c_str(), status);
    std::fflush(stdout);
    if (status != 0) exitStatus = 1;
  }
  return exitStatus;
}
