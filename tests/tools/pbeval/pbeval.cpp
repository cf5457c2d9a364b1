// pbeval: loads a configuration file (plain or compressed) as a
// configuration object and drives it the way the daemon does: evaluates it
// for one filter's vNIC, prints the vNIC's addresses it holds, prints or
// dumps it, saves it.
//
//   pbeval -t TYPE -c FILE [-f FILTER] [-e] [-a] [-p | -d] [-o FILE]
//          [-M MAC]... [-I IP]... [-H HOSTID]
//
// TYPE is spoofguard, containerset, ruleset or a number.  -e evaluates for
// FILTER with the context's MACs, IPs and host id; -a prints the vNIC's
// addresses; -o saves the object to a file.  Each step prints one line with
// its status; the exit status is 1 when a step failed.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FirewallLib.h"
#include "LibraryCommand.h"
#include "model/QrelFWAddressRecordText.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "qrelfw/FWRender.h"

namespace {

using namespace Qrelioctl;

bool parseType(const char* text, FWCfgType_t* type) {
  const std::pair<const char*, FWCfgType_t> names[] = {{"spoofguard", QREL_CFG_SPOOFGUARD},
                                                       {"containerset", QREL_CFG_ADDRSET},
                                                       {"ruleset", QREL_CFG_RULESET}};
  for (const auto& [name, value] : names) {
    if (std::strcmp(text, name) == 0) {
      *type = value;
      return true;
    }
  }
  char* end = nullptr;
  const unsigned long number = std::strtoul(text, &end, 10);
  if (*text == '\0' || *end != '\0' || number > UINT32_MAX) return false;
  *type = static_cast<FWCfgType_t>(number);
  return true;
}

// The address records of an option's texts, through the library's parser.
bool addRecord(std::vector<FWAddress_t>& records, const char* text, bool mac) {
  FWAddress_t record{};
  const bool parsed =
      mac ? QrelFirewall::string2mac(text, &record) : QrelFirewall::string2ip(text, &record);
  if (!parsed) {
    std::fprintf(stderr, "pbeval: bad %s address %s\n", mac ? "MAC" : "IP", text);
    return false;
  }
  records.push_back(record);
  return true;
}

std::string addressText(const FWAddress_t* records, uint32_t count) {
  std::string joined;
  for (uint32_t i = 0; i < count; ++i) {
    char text[128] = {};
    if (FW_GetAddressString(&records[i], 1, text, sizeof text) != 0) return "?";
    joined += (i == 0 ? "" : ", ") + std::string(text);
  }
  return joined;
}

int report(const char* step, FWStatus_t status) {
  std::printf("%s: %u %s\n", step, status, FW_GetErrorString(status));
  return status == FW_STATUS_OK ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: pbeval -t TYPE -c FILE [-f FILTER] [-e] [-a] [-p | -d] [-o FILE]\n"
               "              [-M MAC]... [-I IP]... [-H HOSTID]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  FWCfgType_t type = QREL_CFG_UNKNOWN;
  const char* file = nullptr;
  const char* saveTo = nullptr;
  const char* hostId = "";
  bool evaluate = false, addresses = false, print = false, dump = false;
  std::vector<FWAddress_t> macs, ips;
  LibraryCommand command;
  int option;
  while ((option = getopt(argc, argv, "t:c:f:eapdo:M:I:H:")) != -1) {
    switch (option) {
      case 't':
        if (!parseType(optarg, &type)) return usage();
        break;
      case 'c':
        file = optarg;
        break;
      case 'f':
        if (command.take('f', optarg) != OptionVerdict::Taken) return 1;
        break;
      case 'e':
        evaluate = true;
        break;
      case 'a':
        addresses = true;
        break;
      case 'p':
        print = true;
        break;
      case 'd':
        dump = true;
        break;
      case 'o':
        saveTo = optarg;
        break;
      case 'M':
      case 'I':
        if (!addRecord(option == 'M' ? macs : ips, optarg, option == 'M')) return 2;
        break;
      case 'H':
        hostId = optarg;
        break;
      default:
        return usage();
    }
  }
  if (file == nullptr || ((evaluate || addresses) && !command.hasFilter())) return usage();

  FWPBHandle_t config = nullptr;
  int failed = report("load", FW_LoadPBConfigFile(file, type, &config));
  if (config == nullptr) return 1;
  if (print) FW_PrintPBConfig(config, pretty_printing, stdout);
  if (dump) FW_DumpPBConfig(config, pretty_printing, stdout);
  if (evaluate) {
    if (!command.openLibrary()) return 1;
    PBEvalContext_t ctx{};
    ctx.version = PBEvalContext_t::kVersion;
    ctx.port = *command.port();
    std::snprintf(ctx.hostId, sizeof ctx.hostId, "%s", hostId);
    ctx.macCount = static_cast<uint32_t>(macs.size());
    ctx.macs = macs.empty() ? nullptr : macs.data();
    ctx.ipCount = static_cast<uint32_t>(ips.size());
    ctx.ips = ips.empty() ? nullptr : ips.data();
    failed |= report("eval", FW_EvaluatePBConfig(command.lib(), config, &ctx));
  }
  if (addresses) {
    FWAddress_t* macList = nullptr;
    FWAddress_t* ipList = nullptr;
    uint32_t macCount = 0, ipCount = 0;
    failed |= report("addresses", FW_GetPBVnicAddress(config, command.port(), &macList, &macCount,
                                                      &ipList, &ipCount));
    std::printf("mac: %s\n", addressText(macList, macCount).c_str());
    std::printf("ip: %s\n", addressText(ipList, ipCount).c_str());
    std::free(macList);
    std::free(ipList);
  }
  if (saveTo != nullptr) failed |= report("save", FW_SavePBConfig(config, saveTo));
  FW_FreePBConfig(config);
  return failed;
}
