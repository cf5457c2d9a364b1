// Hypervisor calls as a misbehaving client might send them to the simulated
// host (system-information and filter calls): refused or answered, never a
// crash, and no argument buffer changes its size.
#include <cstdint>
#include <vector>

#include "model/SimHost.h"
#include "platform/Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sim::SimHost* host = [] {
    auto* h = new Sim::SimHost();
    h->load(nlohmann::json::parse(
        R"({"vms": [{"worldId": 1, "vmId": 11, "uuid": "00112233445566778899aabbccddeeff",
            "vcpus": 2, "vnics": [{"filters": [{}]}]}]})"));
    return h;
  }();
  std::vector<uint8_t> frame(data, data + size);
  try {
    Platform::Wire::Reader r(frame);
    Platform::HvCall call = Platform::Wire::getHvCall(r);
    std::vector<size_t> sizes;
    for (const auto& a : call.args) sizes.push_back(a.data.size());
    host->hypervisorCall(call);
    if (call.args.size() != sizes.size()) __builtin_trap();
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (call.args[i].data.size() != sizes[i]) __builtin_trap();
    }
  } catch (const Platform::Wire::WireError&) {
  }
  return 0;
}
