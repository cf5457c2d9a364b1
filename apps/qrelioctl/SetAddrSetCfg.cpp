// setaddrsetcfg: address-set statistics switches, valid flags of single
// addresses, and a set's valid flags.
#include <arpa/inet.h>
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "AddrSetNameOption.h"
#include "Commands.h"
#include "EntryBuffer.h"
#include "LibraryCommand.h"
#include "RecordText.h"
#include "qrelfw/FWAddrSets.h"
#include "qrelfw/FWKernelRecords.h"
#include "qrelfw/FWSettings.h"

namespace Qrelioctl {

namespace {

const char kSetAddrSetCfgUsage[] =
    "Enable/disable addreset stats collection for a filter.\n\n"
    "Usage: %s %s <options> <cmd>\n"
    "    -f <string>     : filter name, e.g., nic-1002672-eth0-ostrel-sfw.2\n"
    "    -v<number>      : enable verbose log\n"
    "    -m <string>     : verbose log component name or id\n"
    "    -a <string>     : addrset to configure\n"
    "    -i <ipaddr>     : ipaddr (for setvalid or clearvalid cmd)\n"
    "    -h              : this help message\n"
    "  Cmds:\n"
    "     enablestats    : enable addrset stat collection\n"
    "     disablestats   : disable addrset stat collection\n"
    "     display        : show stat collection status\n"
    "     setvalid       : set valid flag bit for <ipaddr> within <addrset>\n"
    "     clearvalid     : clear valid flag bit for <ipaddr> within <addrset>\n"
    "     getvalid       : get valid flags for entries within <addrset>\n";

// A first limit on length only; whether the text is an address is decided by inet_pton after
// parsing.
constexpr size_t kMaxAddressText = 46;
// Equals the place of "getvalid" in kSubCommands, counted from 1. This operation is handled by
// printValid and is never put into the configuration record.
constexpr uint32_t kGetValid = 7;

// Matched by their beginning, first match in this order.
const char* const kSubCommands[] = {"enablestats", "disablestats", "unsetstats", "display",
                                    "setvalid",    "clearvalid",   "getvalid"};

// Returns the place in the table counted from 1, or 0 for no match: "setvalid" gives 5. These
// numbers are used directly as operation codes, so the table must not be reordered. The comparison
// covers the length of the table's word, so "setvalidx" matches while "setval" does not.
uint32_t subCommand(const char* word) {
  for (uint32_t i = 0; i < std::size(kSubCommands); ++i)
    if (std::strncmp(word, kSubCommands[i], std::strlen(kSubCommands[i])) == 0) return i + 1;
  return 0;
}

// Three states, unlike the filter-wide switch: 0 means the set has no setting of its own, 1 is
// enabled, and other values read as disabled.
const char* setState(uint32_t state) {
  if (state == 0) return "unset";
  return state == 1 ? "enabled" : "disabled";
}

// Sends the configuration and reports from the same record: first() and second() are read after
// the call, and what they mean depends on the operation.
int configure(LibraryCommand& command, FWAddrSetCfg_t* cfg, bool hasName) {
  if (FW_SetAddrSetCfg(command.lib(), command.port(), nullptr, cfg) != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: Failed to set addrset config for filter %s.\n",
                 command.filterName());
    return 1;
  }
  // The enable, disable and unset operations have no case here and succeed silently.
  switch (cfg->op()) {
    case FW_ADDRSET_CFG_SET_VALID:
    case FW_ADDRSET_CFG_CLEAR_VALID:
      std::printf("kentry valid field changed from 0x%x to 0x%x\n", cfg->first(), cfg->second());
      break;
    case FW_ADDRSET_CFG_DISPLAY: {
      const char* kif = cfg->first() != 0 ? "enabled" : "disabled";
      // The second value belongs to the named set, so it is shown only when a set was named.
      if (hasName)
        std::printf("kif stats = %s, addrset %s stats = %s\n", kif, cfg->name(),
                    setState(cfg->second()));
      else
        std::printf("kif stats = %s\n", kif);
      break;
    }
  }
  return 0;
}

// The set's members with their valid flags: only the entries the kernel
// returned, each rendered whole however long its text.
int printValid(LibraryCommand& command, const FWAddrSetID_t& name) {
  // The size is asked first because the buffer must be allocated before the entries are fetched.
  // The set may change between the two calls, so the returned count is handled separately from the
  // size.
  uint32_t size = 0;
  FWStatus_t status = FW_GetAddrSetSize(command.lib(), command.port(), nullptr, name, &size);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get size of addrset %s: %s\n", name.id,
                 FW_GetErrorString(status));
    return 1;
  }
  // An empty set is a success with an empty block, and no buffer is needed.
  if (size == 0) {
    std::printf("addrset %s {\n}\n", name.id);
    return 0;
  }
  ZeroedBuffer buffer = AllocateEntries(size, FWAddrValid_t::kSize);
  if (buffer == nullptr) {
    std::fprintf(stderr, "ERROR: no memory for addrset %s\n", name.id);
    return 1;
  }
  // A view into the buffer, which keeps ownership; the entries are gone once this function
  // returns.
  auto* entries = reinterpret_cast<FWAddrValid_t*>(buffer.get());
  uint32_t got = 0;
  status = FW_GetAddrValidOfAddrSet(command.lib(), command.port(), nullptr, name, size, 0, entries,
                                    &got);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get addrv of addrset %s: %s\n", name.id,
                 FW_GetErrorString(status));
    return 1;
  }
  if (got == 0) {
    std::printf("there is no address in addrset %s.\n", name.id);
  } else {
    std::printf("addrset %s {\n", name.id);
    // Keeps the loop inside the buffer, which has room for size entries, should the reported count
    // be larger.
    if (got > size) got = size;
    for (uint32_t i = 0; i < got; ++i) {
      FWAddress_t address;
      // An entry begins with the address, and the byte right after it, at FWAddress_t::kSize,
      // holds the valid flags printed below.
      std::memcpy(address.raw, entries[i].raw, FWAddress_t::kSize);
      std::string text;
      // An address that cannot be rendered is skipped and the remaining ones are still listed.
      if (AddressText(address, &text) != FW_STATUS_OK) continue;
      std::printf("%s   dlb_valid_cnt = 0x%02x,\n", text.c_str(),
                  entries[i].raw[FWAddress_t::kSize]);
    }
  }
  std::printf("}\n");
  return 0;
}

// Parses and checks the whole command line before opening the library, then sends getvalid to
// printValid and the other operations to configure.
int SetAddrSetCfg(const Command& row, int argc, char** argv) {
  LibraryCommand command;
  FWAddrSetCfg_t cfg{};
  FWAddrSetID_t name{};
  bool hasName = false;
  std::string address;
  bool hasAddress = false;
  OptionLoop options(row, argc, argv);
  const auto early = options.run([&](int option, const char* value) {
    // The two options special to this command are taken here; others go to the shared
    // LibraryCommand, and what that does not know is refused.
    switch (option) {
      case 'a':
        return TakeAddrSetName(value, &name, &hasName);
      case 'i':
        if (!AcceptText(value, kMaxAddressText, "ERROR: invalid ipaddr %s\n"))
          return OptionVerdict::Failed;
        // Copied as text because the family is not yet known and the sub-command, which decides
        // whether an address is needed, is read after the options.
        address = value;
        hasAddress = true;
        return OptionVerdict::Taken;
    }
    return command.take(option, value).value_or(OptionVerdict::Refused);
  });
  if (early) return *early;
  // getopt has moved the options ahead of the command word and the
  // sub-command, which is the last word.
  if (argc - optind < 2) {
    std::fprintf(stderr, "ERROR: command is missing.\n");
    return options.refuse();
  }
  const uint32_t op = subCommand(argv[argc - 1]);
  // 0 means that the last word matched no sub-command, so the usage error comes before the filter
  // is even checked.
  if (op == 0) return options.refuse();
  if (auto missing = command.requireFilter(options, kFilterMissing)) return *missing;

  if (op == FW_ADDRSET_CFG_SET_VALID || op == FW_ADDRSET_CFG_CLEAR_VALID) {
    // Both are needed because a valid flag belongs to one address within one set.
    if (!hasName || !hasAddress) {
      std::fprintf(stderr,
                   "ERROR: must specify an addrset and ipaddress when setting or clearing valid "
                   "flag\n");
      return 1;
    }
    const bool v6 = address.find(':') != std::string::npos;
    // Writes the binary address, in network byte order, straight into the configuration. inet_pton
    // answers 1 only for a valid address of the given family.
    if (inet_pton(v6 ? AF_INET6 : AF_INET, address.c_str(), cfg.address()) != 1) {
      std::fprintf(stderr, "ERROR: invalid ip address.\n");
      return 1;
    }
    // The record's own family codes, 1 for IPv4 and 2 for IPv6, not the AF_ constants.
    cfg.setFamily(v6 ? 2 : 1);
  } else if (op == kGetValid && !hasName) {
    std::fprintf(stderr, "ERROR: must specify an addrset to read valid flags\n");
    return 1;
  }
  // Copies the full fixed-size name, not just its text. Without a name the field stays zero from
  // the initialization of cfg.
  if (hasName) std::memcpy(cfg.name(), name.id, FWAddrSetID_t::kSize);

  // Comes after the checks above, so a faulty command line is reported without opening anything.
  if (!command.open()) return 1;
  if (op == kGetValid) return printValid(command, name);
  cfg.setOp(op);
  return configure(command, &cfg, hasName);
}

}  // namespace

constinit const Command kSetAddrSetCfgRow = {
    .name = "setaddrsetcfg",
    .help = "configure addrset settings",
    .usage = kSetAddrSetCfgUsage,
    .optstring = "hv:f:a:i:m:",
    .kind = SetAddrSetCfg,
};

}  // namespace Qrelioctl
