/*
 * Runs one control command against the simulated host and leaves its text in `out`. runControl
 * answers the simple commands directly; "fault" and "received" share the parsing of options and
 * request number, then go on to addFault or showReceived. The return value is the exit status: 0
 * for success, 1 when a load fails or nothing was received, 2 for wrong usage. State and journal
 * are turned into text inside host.locked, so the text is finished before the lock is released.
 */
#include "ControlTool.h"

#include <cstdio>
#include <sstream>

#include "FaultApplication.h"
#include "FlowRecordControl.h"
#include "HexDump.h"
#include "SimHost.h"
#include "TracePeer.h"

namespace Sim {

namespace {

using Platform::DeviceKind;

int refuse(std::string& out, const std::string& what) {
  out = "qrelsim: " + what + "\n";
  return 2;
}

// Base 0 also takes hexadecimal and octal, so "0x10" is 16 and "010" is 8. Trailing characters
// fail the length test, while empty or oversized text makes stoll throw and ends as false.
bool parseNumber(const std::string& text, int64_t& value) {
  try {
    size_t used = 0;
    value = std::stoll(text, &used, 0);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// Names given by the client may hold any bytes; JSON text must be UTF-8.
std::string showState(const HostState& state) {
  return dumpHostState(state).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string listFaults(const FaultList& faults) {
  std::ostringstream text;
  for (const Fault& f : faults.list()) {
    text << deviceName(f.device) << " " << f.request << " ";
    // Opcode and skip appear only when set, so a plain fault prints as device, request, kind,
    // value and times.
    if (f.opcode) text << "opcode " << *f.opcode << " ";
    if (f.skip) text << "skip " << f.skip << " ";
    text << faultKindName(f.kind) << " " << f.value << " x" << f.times << "\n";
  }
  return text.str();
}

const char* argKindName(uint8_t kind) {
  switch (kind) {
    case Platform::HvArg::In:
      return "in";
    case Platform::HvArg::Out:
      return "out";
    case Platform::HvArg::InOut:
      return "inout";
    default:
      return "value";
  }
}

std::string dumpRequest(const Platform::DeviceCall& call) {
  std::ostringstream text;
  if (!call.header.empty()) hexDump(text, "header", call.header);
  hexDump(text, "block", call.block);
  for (size_t i = 0; i < call.buffers.size(); ++i)
    hexDump(text, "buffer" + std::to_string(i), call.buffers[i]);
  return text.str();
}

std::string dumpCall(const Platform::HvCall& call) {
  std::ostringstream text;
  for (size_t i = 0; i < call.args.size(); ++i) {
    const Platform::HvWireArg& arg = call.args[i];
    const std::string label = "arg" + std::to_string(i);
    // A plain value has no bytes to dump, so it is printed as a number; the other kinds are shown
    // as hex with their direction.
    if (arg.kind == Platform::HvArg::Value)
      text << label << " value " << arg.value << "\n";
    else
      hexDump(text, label + " " + argKindName(arg.kind), arg.data);
  }
  return text.str();
}

// `at` is the index of the fault kind in args; a value and the number of times may follow it.
int addFault(SimHost& host, DeviceKind device, std::optional<uint32_t> opcode, uint32_t skip,
             uint32_t request, const std::vector<std::string>& args, size_t at, std::string& out) {
  Fault f;
  f.device = device;
  f.request = request;
  f.opcode = opcode;
  f.skip = skip;
  if (opcode && (device != DeviceKind::Qrel || (request != 15 && request != kIpDiscoveryQuery)))
    return refuse(out,
                  "an opcode names a library message or an operation: request 15 or 30 on qrel");
  if (args.size() <= at || !parseFaultKind(args[at], f.kind))
    return refuse(out, "fault kind must be errno, status, count, nonul, badstate or cmdstatus");
  size_t next = at + 1;
  // The kinds not listed here take no value, so the next argument is already the times: "errno 5
  // 3" means value 5, three times, and "nonul 3" means three times.
  const bool needsValue = f.kind == FaultKind::Errno || f.kind == FaultKind::Status ||
                          f.kind == FaultKind::Count || f.kind == FaultKind::CommandStatus;
  if (needsValue) {
    if (args.size() <= next || !parseNumber(args[next], f.value))
      return refuse(out, "fault needs a value");
    ++next;
  }
  if (args.size() > next) {
    int64_t times = 0;
    // The upper bound keeps the cast below from cutting the number short. Without this argument
    // the default of Fault stands.
    if (!parseNumber(args[next], times) || times < 1 || times > UINT32_MAX)
      return refuse(out, "times must be 1 or more");
    f.times = static_cast<uint32_t>(times);
  }
  host.faults().add(f);
  return 0;
}

int showReceived(SimHost& host, DeviceKind device, uint32_t number, std::string& out) {
  // The journal hands out pointers to its own entries, so the lookup and the dump have to happen
  // under the same lock.
  return host.locked([&] {
    // The Unknown device selects the recorded calls instead of device requests; the number is then
    // a call number, shown in hexadecimal when none is found.
    if (device == DeviceKind::Unknown) {
      if (const Platform::HvCall* call = host.journal().lastCall(number)) {
        out = dumpCall(*call);
        return 0;
      }
      char name[16];
      std::snprintf(name, sizeof name, "%#x", number);
      out = std::string("qrelsim: no call ") + name + " received\n";
      return 1;
    }
    if (const Platform::DeviceCall* call = host.journal().lastRequest(device, number)) {
      out = dumpRequest(*call);
      return 0;
    }
    out = "qrelsim: no request " + std::to_string(number) + " received\n";
    return 1;
  });
}

}  // namespace

int runControl(SimHost& host, const std::vector<std::string>& args, std::string& out) {
  if (args.empty()) return refuse(out, "no command");
  const std::string& cmd = args[0];

  if (cmd == "load") {
    if (args.size() != 2) return refuse(out, "load takes the host description text");
    // Both a JSON syntax error and a description that the host refuses arrive here as exceptions
    // and are reported as text with status 1.
    try {
      host.load(nlohmann::json::parse(args[1]));
    } catch (const std::exception& e) {
      out = std::string("qrelsim: cannot load host description: ") + e.what() + "\n";
      return 1;
    }
    return 0;
  }
  if (cmd == "show") {
    out = host.locked([&] { return showState(host.state()); });
    return 0;
  }
  if (cmd == "journal") {
    out = host.locked([&] { return host.journal().text(); });
    return 0;
  }
  if (cmd == "port-journal") {
    const std::string port = args.size() > 1 ? args[1] : "";
    out = host.locked([&] { return host.journal().portText(port); });
    return 0;
  }
  if (cmd == "stop") {
    host.requestStop();
    return 0;
  }
  if (cmd == "clear-faults") {
    host.faults().clear();
    return 0;
  }
  if (cmd == "flows") return replaceFilterFlows(host, args, out);
  if (cmd == "faults") {
    out = listFaults(host.faults());
    return 0;
  }
  if (cmd == "trace") return runTraceControl(args, out);
  if (cmd != "fault" && cmd != "received") return refuse(out, "unknown command");

  // Both take an optional --device NAME first (a fault also --opcode O),
  // then the request number.
  size_t at = 1;
  DeviceKind device = DeviceKind::Qrel;
  std::optional<uint32_t> opcode;
  // The test for at + 1 makes sure the option has a value. An option without one is left in place
  // and then fails as the request number.
  if (args.size() > at + 1 && args[at] == "--device") {
    if (!parseDeviceName(args[at + 1], device)) return refuse(out, "unknown device");
    at += 2;
  }
  // The options are accepted only in the order --device, --opcode, --nth, each moving `at` on by
  // 2. For "fault --opcode 12 --nth 3 15 errno 5", `at` goes 1, 3, 5, the request is 15 and the
  // kind is args[6].
  if (cmd == "fault" && args.size() > at + 1 && args[at] == "--opcode") {
    int64_t value = 0;
    if (!parseNumber(args[at + 1], value) || value < 0 || value > 0xFFFF)
      return refuse(out, "opcode must be 0 to 65535");
    opcode = static_cast<uint32_t>(value);
    at += 2;
  }
  // The K-th matching request (from 1) is the first to get the fault.
  uint32_t skip = 0;
  if (cmd == "fault" && args.size() > at + 1 && args[at] == "--nth") {
    int64_t value = 0;
    if (!parseNumber(args[at + 1], value) || value < 1 || value > UINT32_MAX)
      return refuse(out, "--nth must be 1 or more");
    // --nth counts from 1 and skip from 0: "--nth 3" lets two matching requests pass first.
    skip = static_cast<uint32_t>(value - 1);
    at += 2;
  }
  int64_t request = 0;
  if (args.size() <= at || !parseNumber(args[at], request) || request < 0 || request > UINT32_MAX)
    return refuse(out, "missing request number");
  const auto number = static_cast<uint32_t>(request);
  if (cmd == "fault") return addFault(host, device, opcode, skip, number, args, at + 1, out);
  return showReceived(host, device, number, out);
}

}  // namespace Sim
