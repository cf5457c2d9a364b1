// Framed requests as a misbehaving client might send them to the simulated
// host: the frame reader and the model refuse, never crash or grow a buffer.
#include <cstdint>
#include <vector>

#include "model/SimHost.h"
#include "platform/Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sim::SimHost* host = [] {
    auto* h = new Sim::SimHost();
    h->load(nlohmann::json::parse(
        R"({"vms": [{"worldId": 1, "uuid": "00112233445566778899aabbccddeeff",
            "vnics": [{"filters": [{}]}]}]})"));
    return h;
  }();
  std::vector<uint8_t> frame(data, data + size);
  try {
    Platform::Wire::Reader r(frame);
    Platform::DeviceCall call = Platform::Wire::getDeviceCall(r);
    std::vector<size_t> sizes;
    for (const auto& b : call.buffers) sizes.push_back(b.size());
    const size_t blockSize = call.block.size();
    host->deviceRequest(data[0] & 1 ? "/dev/qrel" : "/dev/portsifttbl", call);
    if (call.block.size() != blockSize) __builtin_trap();
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (call.buffers[i].size() != sizes[i]) __builtin_trap();
    }
  } catch (const Platform::Wire::WireError&) {
  }
  return 0;
}
