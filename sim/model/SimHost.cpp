#include "SimHost.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "Handlers.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

using Platform::DeviceKind;

uint32_t SimRequest::headerLength() const {
  if (call_.header.size() != Platform::kIoctlHeaderSize) return 0;
  return ByteOrder::LE::get32(call_.header.data(), Platform::kHeaderLengthOffset);
}

void SimRequest::setStatus(int32_t status) {
  if (call_.header.size() != Platform::kIoctlHeaderSize) return;
  ByteOrder::LE::put32(call_.header.data(), Platform::kHeaderStatusOffset,
                       static_cast<uint32_t>(status));
}

void SimRequest::fail(int err) {
  call_.result = -1;
  call_.error = err;
}

bool parseDeviceName(const std::string& word, DeviceKind& kind) {
  if (word == "qrel")
    kind = DeviceKind::Qrel;
  else if (word == "portsift")
    kind = DeviceKind::Portsift;
  else if (word == "vsock")
    kind = DeviceKind::Vsock;
  else if (word == "hv")
    kind = DeviceKind::Unknown;  // the hypervisor calls
  else
    return false;
  return true;
}

namespace {

const char* deviceName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Qrel:
      return "qrel";
    case DeviceKind::Portsift:
      return "portsift";
    case DeviceKind::Vsock:
      return "vsock";
    case DeviceKind::Unknown:
      return "hv";
    default:
      return "unknown";
  }
}

void hexDump(std::ostringstream& out, const char* label, const std::vector<uint8_t>& bytes) {
  out << label << " (" << bytes.size() << " bytes)\n";
  char line[32];
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::snprintf(line, sizeof line, "%04zx:", i);
    out << line;
    for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
      std::snprintf(line, sizeof line, " %02x", bytes[j]);
      out << line;
    }
    out << "\n";
  }
}

bool parseNumber(const std::string& text, int64_t& value) {
  try {
    size_t used = 0;
    value = std::stoll(text, &used, 0);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

SimHost::SimHost() {
  registerAllHandlers(*this);
}

void SimHost::load(const nlohmann::json& description) {
  HostState next = loadHostDescription(description);
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = std::move(next);
  received_.clear();
  faults_.clear();
}

int SimHost::openDevice(const std::string& path, int /*flags*/) {
  return Platform::deviceKindOf(path) == DeviceKind::Unknown ? ENOENT : 0;
}

void SimHost::registerDevice(DeviceKind device, uint32_t request, uint32_t headerLength,
                             DeviceHandler handler) {
  devices_[{device, request}] = DeviceEntry{headerLength, std::move(handler)};
}

void SimHost::registerHypervisor(uint32_t call, HypervisorHandler handler) {
  hypervisor_[call] = std::move(handler);
}

void SimHost::deviceRequest(const std::string& path, Platform::DeviceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  const DeviceKind kind = Platform::deviceKindOf(path);
  SimRequest req(kind, call);
  call.result = 0;
  call.error = 0;

  auto it = devices_.find({kind, call.request});
  const Platform::RequestLayout* layout = Platform::findLayout(kind, call.request);
  if (it == devices_.end() || layout == nullptr) {
    req.fail(ENOTTY);
    return;
  }
  received_[{kind, call.request}] = Received{call.header, call.block, call.buffers};

  // What every request must satisfy before the module looks at it.
  if (layout->viaHeader && call.header.size() != Platform::kIoctlHeaderSize)
    return req.fail(EINVAL);
  if (!call.hasBlock || call.block.size() != layout->blockSize) return req.fail(EFAULT);
  if (call.buffers.size() != layout->bufferCount) return req.fail(EINVAL);
  if (it->second.headerLength != 0 && req.headerLength() != it->second.headerLength) {
    return req.fail(EINVAL);
  }

  if (auto f = faults_.take(kind, call.request, FaultKind::Errno)) {
    return req.fail(static_cast<int>(f->value));
  }
  if (auto f = faults_.take(kind, call.request, FaultKind::Status)) {
    return req.setStatus(static_cast<int32_t>(f->value));
  }
  if (auto f = faults_.take(kind, call.request, FaultKind::Count)) req.countOverride = f->value;
  if (faults_.take(kind, call.request, FaultKind::NoNul)) req.namesWithoutNul = true;
  if (faults_.take(kind, call.request, FaultKind::BadState)) req.badState = true;

  req.setStatus(0);
  it->second.handler(*this, req);
}

void SimHost::hypervisorCall(Platform::HvCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = hypervisor_.find(call.call);
  if (it == hypervisor_.end()) {
    call.status = 0xFFFFFFFFu;
    call.error = ENOSYS;
    return;
  }
  call.status = 0;
  call.error = 0;
  // Faults on device "hv": errno E fails the call as a failed system call
  // does (status -1, error E); status S answers S.
  if (auto f = faults_.take(DeviceKind::Unknown, call.call, FaultKind::Errno)) {
    call.status = 0xFFFFFFFFu;
    call.error = static_cast<int32_t>(f->value);
    return;
  }
  if (auto f = faults_.take(DeviceKind::Unknown, call.call, FaultKind::Status)) {
    call.status = static_cast<uint32_t>(f->value);
    return;
  }
  it->second(*this, call);
}

int SimHost::control(const std::vector<std::string>& args, std::string& out) {
  std::ostringstream text;
  auto usage = [&](const char* what) {
    out = std::string("qrelsim: ") + what + "\n";
    return 2;
  };
  if (args.empty()) return usage("no command");
  const std::string& cmd = args[0];

  if (cmd == "load") {
    if (args.size() != 2) return usage("load takes the host description text");
    try {
      load(nlohmann::json::parse(args[1]));
    } catch (const std::exception& e) {
      out = std::string("qrelsim: cannot load host description: ") + e.what() + "\n";
      return 1;
    }
    return 0;
  }

  std::lock_guard<std::mutex> lock(mutex_);
  if (cmd == "show") {
    out = dumpHostState(state_).dump(2) + "\n";
    return 0;
  }
  if (cmd == "stop") {
    stop_ = true;
    return 0;
  }
  if (cmd == "clear-faults") {
    faults_.clear();
    return 0;
  }
  if (cmd == "faults") {
    for (const Fault& f : faults_.list()) {
      text << deviceName(f.device) << " " << f.request << " " << faultKindName(f.kind) << " "
           << f.value << " x" << f.times << "\n";
    }
    out = text.str();
    return 0;
  }

  // Both "fault" and "received" take an optional --device NAME first.
  size_t at = 1;
  DeviceKind device = DeviceKind::Qrel;
  if (args.size() > at + 1 && args[at] == "--device") {
    if (!parseDeviceName(args[at + 1], device)) return usage("unknown device");
    at += 2;
  }
  int64_t request = 0;
  if (args.size() <= at || !parseNumber(args[at], request) || request < 0) {
    if (cmd == "fault" || cmd == "received") return usage("missing request number");
    return usage("unknown command");
  }

  if (cmd == "fault") {
    Fault f;
    f.device = device;
    f.request = static_cast<uint32_t>(request);
    if (args.size() <= at + 1 || !parseFaultKind(args[at + 1], f.kind)) {
      return usage("fault kind must be errno, status, count, nonul or badstate");
    }
    size_t next = at + 2;
    const bool needsValue =
        f.kind == FaultKind::Errno || f.kind == FaultKind::Status || f.kind == FaultKind::Count;
    if (needsValue) {
      if (args.size() <= next || !parseNumber(args[next], f.value))
        return usage("fault needs a value");
      ++next;
    }
    if (args.size() > next) {
      int64_t times = 0;
      if (!parseNumber(args[next], times) || times < 1) return usage("times must be 1 or more");
      f.times = static_cast<uint32_t>(times);
    }
    faults_.add(f);
    return 0;
  }
  if (cmd == "received") {
    auto it = received_.find({device, static_cast<uint32_t>(request)});
    if (it == received_.end()) {
      out = "qrelsim: no request " + std::to_string(request) + " received\n";
      return 1;
    }
    if (!it->second.header.empty()) hexDump(text, "header", it->second.header);
    hexDump(text, "block", it->second.block);
    for (size_t i = 0; i < it->second.buffers.size(); ++i) {
      hexDump(text, ("buffer" + std::to_string(i)).c_str(), it->second.buffers[i]);
    }
    out = text.str();
    return 0;
  }
  return usage("unknown command");
}

}  // namespace Sim
