// gre: add a GRE tunnel entry to the module (request 16).
#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "DeviceAccess.h"
#include "Options.h"
#include "Requests.h"
#include "WholeField.h"
#include "ZeroedBuffer.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFlowExclusionText.h"

namespace Qrelioctl {

namespace {

namespace GreRecord {
constexpr size_t kTunnelAddress = 0, kKey = 4, kFlags = 8, kEncapProtocol = 12, kMac = 20,
                 kGuestAddress = 26;
}  // namespace GreRecord

// With this encapsulation the entry carries neither key nor flags.
constexpr int kKeylessEncapsulation = 0x883e;
constexpr int kMaxEncapsulation = 0xffff;

const char kUsage[] =
    "Add a GRE entry.\n\n"
    "Usage: %s %s <options>\n"
    "    -a <string> : ip address, e.g., 192.168.1.1\n"
    "    -k <hex>    : key, e.g., 0x8\n"
    "    -f <hex>    : flag, e.g., 0x2000,0\n"
    "    -e <hex>    : encapslated ethertypes, e.g., 0x0800, 0x6558, 0x883e\n"
    "    -m <string> : mac address, e.g., 00:0c:29:38:c8:67\n"
    "    -g <string> : guest ip address, e.g., 172.16.1.1\n\n"
    "    -h          : this help message\n";

// inet_aton stops at a blank and ignores the rest: only blanks may follow.
bool ReadAddress(const char* text, const char* invalid, in_addr* address) {
  if (inet_aton(text, address) != 0 && OneWord(text)) return true;
  std::fprintf(stderr, invalid, text);
  return false;
}

bool ReadHex(const char* text, const char* invalid, int* value) {
  if (QrelFirewall::string2int(text, 16, value)) return true;
  std::fprintf(stderr, invalid, text);
  return false;
}

// The library's whole reader: six groups, each hex digits only, then only
// blanks; a seventh group, text after the sixth, a sign or a "0x" is
// refused rather than dropped or read as a byte.
bool ReadMac(const char* text, uint8_t mac[6]) {
  if (QrelFirewall::string2macwhole(text, mac)) return true;
  std::fprintf(stderr, "ERROR: invalid MAC address %s\n", text);
  return false;
}

int AddGreEntry(const Command& row, int argc, char** argv) {
  using namespace GreRecord;
  in_addr tunnel{}, guest{};
  int key = 0, flags = 0, encapsulation = 0;
  uint8_t mac[6] = {};
  unsigned given = 0;
  OptionLoop options(row, argc, argv);
  const auto status = options.run([&](int option, const char* value) {
    bool ok = true;
    switch (option) {
      case 'a':
        ok = ReadAddress(value, "ERROR: invalid ip address %s\n", &tunnel);
        break;
      case 'g':
        ok = ReadAddress(value, "ERROR: invalid guest ip address %s\n", &guest);
        break;
      case 'k':
        ok = ReadHex(value, "ERROR: invalid key: %s\n", &key);
        break;
      case 'f':
        ok = ReadHex(value, "ERROR: invalid flag: %s\n", &flags);
        break;
      case 'e':
        ok = ReadHex(value, "ERROR: invalid encapslated protocol: %s\n", &encapsulation);
        if (ok && (encapsulation < 0 || encapsulation > kMaxEncapsulation)) {
          std::fprintf(stderr, "ERROR: invalid encapslated protocol: %s\n", value);
          ok = false;
        }
        break;
      case 'm':
        ok = ReadMac(value, mac);
        break;
    }
    given |= 1u << (option - 'a');
    return ok ? OptionVerdict::Taken : OptionVerdict::Failed;
  });
  if (status) return *status;
  for (char required : {'k', 'a', 'm', 'f', 'g'}) {
    if ((given & (1u << (required - 'a'))) == 0) {
      std::fprintf(stderr, "ERROR: missing argument(s).\n");
      return options.refuse();
    }
  }
  if (encapsulation == kKeylessEncapsulation) key = flags = 0;

  // One byte more than the entry, as the module has always been sent it.
  ZeroedBuffer entry = AllocateZeroed(kGreEntrySize + 1);
  if (!entry) {
    std::fprintf(stderr, "ERROR: no memory for gre buffer\n");
    return 1;
  }
  ByteOrder::BE::put32(entry.get(), kTunnelAddress, ntohl(tunnel.s_addr));
  ByteOrder::LE::put32(entry.get(), kKey, static_cast<uint32_t>(key));
  ByteOrder::LE::put32(entry.get(), kFlags, static_cast<uint32_t>(flags));
  ByteOrder::LE::put32(entry.get(), kEncapProtocol, static_cast<uint32_t>(encapsulation));
  std::memcpy(entry.get() + kMac, mac, sizeof mac);
  ByteOrder::BE::put32(entry.get(), kGuestAddress, ntohl(guest.s_addr));
  SendOnlyRequest(kReqAddGreEntry, entry.get(), kGreEntrySize);
  return 0;
}

}  // namespace

constinit const Command kGreRow = {
    .name = "gre",
    .help = "add a GRE tunnel config",
    .usage = kUsage,
    .optstring = "ha:f:k:e:m:g:",
    .kind = AddGreEntry,
};

}  // namespace Qrelioctl
