// The front end's commands against a kernel whose answers are the fuzz input:
// whatever counts, sizes, records, table entries and system-information
// replies come back, a command prints or refuses them, never reads outside
// what it was given, and never ends the process (its device calls all
// succeed here).  The library's commands get their request-15 replies from
// the input too: rulesets, rules, address sets, spoofguard, connections,
// timeouts, kernel-interface counters and valid bytes.  The first byte picks
// the command line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "FuzzQuiet.h"
#include "ScriptedKernel.h"
#include "zuksysinfo/Kiq.h"

namespace {

const char kShared[] = "shared-addrset-filter-ostrel-sfw";

const std::vector<std::vector<std::string>> kCommandLines = {
    {"getfilters"},
    {"getfilters", "-s"},
    {"getfwfilters", "-a", "ostrel-sfw", "-s"},
    {"getfiltertables"},
    {"getfiltertables", "-a", "ostrel-sfw"},
    {"clrpsftable", "-a", "ostrel-sfw"},
    {"clrpsftable", "-a", "ostrel-sfw", "-e"},
    {"getinstances"},
    {"getinstances", "-i", "si-1"},
    {"getprofiles"},
    {"getprofiles", "-f", "nic-1002672-eth0-ostrel-sfw.2"},
    {"getexportversion", "-f", "nic-1002672-eth0-ostrel-sfw.2"},
    {"addfilter", "-w", "1002672", "-v", "0", "-f", "2", "-a", "ostrel-sfw", "-0", "x"},
    {"deletefilter", "-w", "1002672", "-v", "0", "-f", "2", "-a", "ostrel-sfw"},
    // The library's commands (request 15).  The shared address-set pseudo
    // filter needs no filter lookup, so every reply goes to the command.
    {"getrules", "-f", kShared},
    {"getrules", "-f", kShared, "-s"},
    {"getrules", "-f", kShared, "-d"},
    {"getrulesets", "-f", kShared, "-r", "web-in"},
    {"getaddrsets", "-f", kShared},
    {"getaddrsets", "-f", kShared, "-s", "entry"},
    {"getaddrsets", "-f", kShared, "-s", "table"},
    {"getaddrsets", "-f", kShared, "-a", "web-servers", "-s", "all"},
    {"getspoofguard", "-f", kShared},
    {"getspoofguard", "-f", kShared, "-s"},
    {"getfilterstat", "-f", kShared},
    {"getkifflags", "-f", kShared},
    {"gettimeout", "-f", kShared},
    {"gettcpstrict", "-f", kShared},
    {"getsharedaddrset", "-f", kShared},
    {"qrelfwcli", "-f", kShared, "-c", "describe list of ruleset;", "-c",
     "describe list of addrset;"},
    {"qrelfwcli", "-f", kShared, "-c", "describe rule of ruleset 'web-in';", "-c",
     "describe stat of ruleset 'web-in';"},
    {"qrelfwcli", "-f", kShared, "-c", "describe address of addrset 'web';", "-c",
     "describe stat of addrset;"},
    {"qrelfwcli", "-f", kShared, "-c", "describe connection count;", "-c", "describe timeout;"},
    {"qrelfwcli", "-f", kShared, "-c", "describe spoofguard;", "-c", "describe stat of kif;"},
    {"getrules", "-f", "nic-1002672-eth0-ostrel-sfw.2"},
    {"setaddrsetcfg", "-f", kShared, "-a", "web", "getvalid"},
};

int run(const std::vector<std::string>& line) {
  std::vector<std::string> words = {"qrelioctl"};
  words.insert(words.end(), line.begin(), line.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const Qrelioctl::Command* command = Qrelioctl::findCommand(words[1].c_str());
  if (command == nullptr) __builtin_trap();
  return command->run(static_cast<int>(words.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  if (size < 1 || size > 65536) return 0;
  FuzzedDataProvider input(data + 1, size - 1);
  Fuzz::ScriptedKernel kernel(input);
  Kiq_ResetProcessState();
  const int status = run(kCommandLines[data[0] % kCommandLines.size()]);
  if (status != 0 && status != 1) __builtin_trap();
  return 0;
}
