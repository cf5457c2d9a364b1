// pbeval: loads a configuration file (plain or compressed) as a
// configuration object and drives it the way the daemon does: evaluates it
// for one filter's vNIC or host-wide, applies updates, prints the vNIC's
// addresses it holds, prints or dumps it, saves it.
//
//   pbeval -t TYPE -c FILE [-f FILTER] [-p | -d] [STEP]... [-o FILE]
//          [-M MAC]... [-I IP]... [-H HOSTID]
//
// TYPE is spoofguard, containerset, ruleset or a number.  The steps run in
// the order given, after printing:
//   -e                evaluate for FILTER with the context's MACs, IPs, host id
//   -a                print the vNIC's addresses
//   --host-wide       evaluate without a vNIC
//   --post            the host-wide evaluation after all vNICs
//   --modify M:V      switch the options of mask M to the bits of V
//   --update FILE     begin an update from an address-set file
//   --end-update      end the update
//   --save            save the object back to FILE
// -o saves the object to another file last.  Each step prints one line with
// its status; the exit status is 1 when a step failed.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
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
               "usage: pbeval -t TYPE -c FILE [-f FILTER] [-p | -d] [STEP]... [-o FILE]\n"
               "              [-M MAC]... [-I IP]... [-H HOSTID]\n"
               "steps: -e -a --host-wide --post --modify MASK:VALUES --update FILE\n"
               "       --end-update --save\n");
  return 2;
}

enum Step {
  kEval = 'e',
  kAddresses = 'a',
  kHostWide = 256,
  kPost,
  kModify,
  kUpdate,
  kEndUpdate,
  kSave
};

bool parseModify(const char* text, PBUpdate_t* update) {
  unsigned mask = 0, values = 0;
  int used = 0;
  if (std::sscanf(text, "%i:%i%n", &mask, &values, &used) != 2 || text[used] != '\0') return false;
  *update = PBUpdate_t{};
  std::memcpy(update->magic, "PBU", sizeof update->magic);
  update->mask = mask;
  update->values = values;
  return true;
}

int printAddresses(FWPBHandle_t config, pyx_port_t* port) {
  FWAddress_t* macList = nullptr;
  FWAddress_t* ipList = nullptr;
  uint32_t macCount = 0, ipCount = 0;
  const int failed = report(
      "addresses", FW_GetPBVnicAddress(config, port, &macList, &macCount, &ipList, &ipCount));
  std::printf("mac: %s\n", addressText(macList, macCount).c_str());
  std::printf("ip: %s\n", addressText(ipList, ipCount).c_str());
  std::free(macList);
  std::free(ipList);
  return failed;
}

int beginUpdate(FWPBHandle_t config, const char* file) {
  FWPBHandle_t update = nullptr;
  const FWStatus_t loaded = FW_LoadPBConfigFile(file, QREL_CFG_ADDRSET, &update);
  if (loaded != FW_STATUS_OK) return report("update", loaded);
  const int failed = report("update", FW_BeginUpdatePBConfig(config, update));
  FW_FreePBConfig(update);
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  FWCfgType_t type = QREL_CFG_UNKNOWN;
  const char* file = nullptr;
  const char* saveTo = nullptr;
  const char* hostId = "";
  bool print = false, dump = false, needsFilter = false, needsLibrary = false;
  std::vector<std::pair<int, const char*>> steps;
  std::vector<FWAddress_t> macs, ips;
  LibraryCommand command;
  const option longOptions[] = {{"host-wide", no_argument, nullptr, kHostWide},
                                {"post", no_argument, nullptr, kPost},
                                {"modify", required_argument, nullptr, kModify},
                                {"update", required_argument, nullptr, kUpdate},
                                {"end-update", no_argument, nullptr, kEndUpdate},
                                {"save", no_argument, nullptr, kSave},
                                {nullptr, 0, nullptr, 0}};
  int option;
  while ((option = getopt_long(argc, argv, "t:c:f:eapdo:M:I:H:", longOptions, nullptr)) != -1) {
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
      case kEval:
      case kAddresses:
        needsFilter = true;
        needsLibrary |= option == kEval;
        steps.emplace_back(option, nullptr);
        break;
      case kHostWide:
      case kPost:
        needsLibrary = true;
        steps.emplace_back(option, nullptr);
        break;
      case kModify: {
        PBUpdate_t update;
        if (!parseModify(optarg, &update)) return usage();
        steps.emplace_back(option, optarg);
        break;
      }
      case kUpdate:
      case kEndUpdate:
      case kSave:
        steps.emplace_back(option, optarg);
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
  if (file == nullptr || (needsFilter && !command.hasFilter())) return usage();

  FWPBHandle_t config = nullptr;
  int failed = report("load", FW_LoadPBConfigFile(file, type, &config));
  if (config == nullptr) return 1;
  if (print) FW_PrintPBConfig(config, pretty_printing, stdout);
  if (dump) FW_DumpPBConfig(config, pretty_printing, stdout);
  if (needsLibrary && !command.openLibrary()) return 1;
  for (const auto& [step, argument] : steps) {
    switch (step) {
      case kEval: {
        PBEvalContext_t ctx{};
        ctx.version = PBEvalContext_t::kVersion;
        ctx.port = *command.port();
        std::snprintf(ctx.hostId, sizeof ctx.hostId, "%s", hostId);
        ctx.macCount = static_cast<uint32_t>(macs.size());
        ctx.macs = macs.empty() ? nullptr : macs.data();
        ctx.ipCount = static_cast<uint32_t>(ips.size());
        ctx.ips = ips.empty() ? nullptr : ips.data();
        failed |= report("eval", FW_EvaluatePBConfig(command.lib(), config, &ctx));
        break;
      }
      case kAddresses:
        failed |= printAddresses(config, command.port());
        break;
      case kHostWide:
        failed |= report("eval host-wide", FW_EvaluatePBConfig(command.lib(), config, nullptr));
        break;
      case kPost:
        failed |= report("posteval", FW_PostEvaluatePBConfig(command.lib(), config, nullptr));
        break;
      case kModify: {
        PBUpdate_t update;
        parseModify(argument, &update);
        failed |= report("modify", FW_ModifyPBConfig(config, &update));
        break;
      }
      case kUpdate:
        failed |= beginUpdate(config, argument);
        break;
      case kEndUpdate:
        failed |= report("end-update", FW_EndUpdatePBConfig(config));
        break;
      case kSave:
        failed |= report("save", FW_SavePBConfig(config, file));
        break;
    }
  }
  if (saveTo != nullptr) failed |= report("save", FW_SavePBConfig(config, saveTo));
  FW_FreePBConfig(config);
  return failed;
}
