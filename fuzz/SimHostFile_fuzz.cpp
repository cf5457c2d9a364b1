// Host description files as a user might write them, wrong in any way: the
// simulated host loads or refuses each with a message (never dies), shows
// what it loaded, and serves the front end's listing commands over it.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "FuzzQuiet.h"
#include "model/SimHost.h"

namespace {

void run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const Qrelioctl::Command* command = Qrelioctl::findCommand(words[1].c_str());
  if (command == nullptr) __builtin_trap();
  const int status = command->run(static_cast<int>(words.size()), argv.data());
  if (status != 0 && status != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  if (size > 16384) return 0;
  const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  Sim::SimHost host;
  try {
    host.load(doc);
  } catch (const std::exception&) {
    // Refused with a message, as the daemon reports it.
    return 0;
  }
  std::string shown;
  if (host.control({"show"}, shown) != 0) __builtin_trap();
  Platform::installHost(&host);
  run({"qrelioctl", "getfilters", "-s"});
  run({"qrelioctl", "getinstances"});
  run({"qrelioctl", "getprofiles"});
  run({"qrelioctl", "getfiltertables"});
  Platform::installHost(nullptr);
  return 0;
}
