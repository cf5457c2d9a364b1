/*
 * Translates address texts into 40-byte records and back. addressFromText strips an optional "not
 * ", then hands the rest to the IP or MAC reader, or stores a set's id itself; the type it writes
 * decides how the payload is laid out. addressToText switches on that type and reads the same
 * offsets, so a change of layout has to be made on both sides. Unreadable text ends in an
 * exception, never in a half-filled record.
 */
#include "AddressText.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "FirewallRecords.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

using namespace FirewallRecord;

namespace {

// Callers pass the whole original text, so the message quotes what the user wrote, including "not
// " and the keyword.
[[noreturn]] void refuse(const std::string& where, const std::string& text) {
  throw std::runtime_error(where + ": cannot read the address '" + text + "'");
}

bool startsWith(const std::string& s, const char* prefix) {
  // Searching backwards from position 0 can only match at the start, so the rest of the string is
  // not scanned.
  return s.rfind(prefix, 0) == 0;
}

void setType(AddressRecord& r, uint16_t type) {
  ByteOrder::LE::put16(r.data(), kAddressType, type);
}

void putIp(AddressRecord& r, size_t off, const uint8_t (&ip)[16], int family) {
  std::memcpy(r.data() + off, ip, family == 1 ? 4 : 16);
}

void readIp(const std::string& body, const std::string& where, const std::string& whole,
            AddressRecord& r) {
  uint8_t first[16], last[16];
  const size_t slash = body.find('/');
  const size_t dash = body.find('-');
  if (slash != std::string::npos) {
    const int family = ipFromText(body.substr(0, slash), first);
    const std::string prefixText = body.substr(slash + 1);
    const unsigned width = family == 1 ? 32 : 128;
    char* end = nullptr;
    const unsigned long prefix = std::strtoul(prefixText.c_str(), &end, 10);
    if (family == 0 || prefixText.empty() || *end != '\0' || prefix > width) refuse(where, whole);
    // The module keeps the network address.
    for (unsigned bit = static_cast<unsigned>(prefix); bit < width; ++bit)
      first[bit / 8] = static_cast<uint8_t>(first[bit / 8] & ~(0x80u >> (bit % 8)));
    setType(r, family == 1 ? kIPv4Cidr : kIPv6Cidr);
    putIp(r, kAddressPayload, first, family);
    r[family == 1 ? 8 : 20] = static_cast<uint8_t>(prefix);
  } else if (dash != std::string::npos) {
    const int family = ipFromText(body.substr(0, dash), first);
    // The first family is not 0 here, so this one comparison refuses both an unreadable end and an
    // end of the other family.
    if (family == 0 || ipFromText(body.substr(dash + 1), last) != family) refuse(where, whole);
    setType(r, family == 1 ? kIPv4Range : kIPv6Range);
    putIp(r, kAddressPayload, first, family);
    putIp(r, family == 1 ? 8 : 20, last, family);
  } else {
    const int family = ipFromText(body, first);
    if (family == 0) refuse(where, whole);
    setType(r, family == 1 ? kIPv4 : kIPv6);
    putIp(r, kAddressPayload, first, family);
  }
}

void readMac(const std::string& body, const std::string& where, const std::string& whole,
             AddressRecord& r) {
  uint8_t* payload = r.data() + kAddressPayload;
  const size_t slash = body.find('/');
  const size_t dash = body.find('-');
  // Mask and range share one layout, two MACs of 6 bytes in a row, so only the type tells them
  // apart.
  const size_t cut = slash != std::string::npos ? slash : dash;
  if (cut == std::string::npos) {
    if (!macFromText(body, payload)) refuse(where, whole);
    return setType(r, kEther);
  }
  if (!macFromText(body.substr(0, cut), payload) || !macFromText(body.substr(cut + 1), payload + 6))
    refuse(where, whole);
  setType(r, slash != std::string::npos ? kEtherMask : kEtherRange);
}

std::string ipText(const AddressRecord& r, size_t off, int family) {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(family == 1 ? AF_INET : AF_INET6, r.data() + off, buf, sizeof buf);
  return buf;
}

std::string macText(const AddressRecord& r, size_t off) {
  return macToText(r.data() + off);
}

}  // namespace

bool macFromText(const std::string& text, uint8_t* out) {
  unsigned b[6];
  // Catches text after the sixth group: sscanf then converts 7 items instead of 6, and the address
  // is refused.
  char tail;
  if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5],
                  &tail) != 6)
    return false;
  for (int i = 0; i < 6; ++i) {
    // "%x" accepts more than two digits, so a group such as "100" (256) has to be refused here.
    // Bytes before it are already in `out`, which is therefore usable only on true.
    if (b[i] > 0xFF) return false;
    out[i] = static_cast<uint8_t>(b[i]);
  }
  return true;
}

std::string macToText(const uint8_t* m) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4],
                m[5]);
  return buf;
}

int ipFromText(const std::string& text, uint8_t (&out)[16]) {
  // An IPv4 result fills only the first 4 bytes; the other 12 stay zero.
  std::memset(out, 0, sizeof out);
  if (inet_pton(AF_INET, text.c_str(), out) == 1) return 1;
  if (inet_pton(AF_INET6, text.c_str(), out) == 1) return 2;
  return 0;
}

AddressRecord addressFromText(const std::string& text, const std::string& where) {
  AddressRecord r{};
  std::string rest = text;
  if (startsWith(rest, "not ")) {
    r[kAddressFlags] = 1;
    rest = rest.substr(4);
  }
  if (rest == "any") {
    // "not any" would match nothing, so it is refused; addressToText likewise prints "any" without
    // looking at the flag.
    if (r[kAddressFlags] != 0) refuse(where, text);
    return r;
  }
  if (startsWith(rest, "ip ")) {
    readIp(rest.substr(3), where, text, r);
  } else if (startsWith(rest, "mac ")) {
    readMac(rest.substr(4), where, text, r);
  } else if (startsWith(rest, "addrset ")) {
    const std::string id = rest.substr(8);
    // The id must be shorter than its field, so that at least one zero byte of the cleared record
    // ends it.
    if (id.empty() || id.size() >= kAddrSetIdWidth) refuse(where, text);
    setType(r, kAddrSet);
    std::memcpy(r.data() + kAddressPayload, id.data(), id.size());
  } else {
    refuse(where, text);
  }
  return r;
}

std::string addressToText(const AddressRecord& r) {
  const std::string negated = (r[kAddressFlags] & 1) ? "not " : "";
  switch (ByteOrder::LE::get16(r.data(), kAddressType)) {
    case kAny:
      return "any";
    case kIPv4:
      return negated + "ip " + ipText(r, 4, 1);
    case kIPv6:
      return negated + "ip " + ipText(r, 4, 2);
    case kIPv4Range:
      return negated + "ip " + ipText(r, 4, 1) + "-" + ipText(r, 8, 1);
    case kIPv6Range:
      return negated + "ip " + ipText(r, 4, 2) + "-" + ipText(r, 20, 2);
    case kIPv4Cidr:
      return negated + "ip " + ipText(r, 4, 1) + "/" + std::to_string(r[8]);
    case kIPv6Cidr:
      return negated + "ip " + ipText(r, 4, 2) + "/" + std::to_string(r[20]);
    case kEther:
      return negated + "mac " + macText(r, 4);
    case kEtherRange:
      return negated + "mac " + macText(r, 4) + "-" + macText(r, 10);
    case kEtherMask:
      return negated + "mac " + macText(r, 4) + "/" + macText(r, 10);
    case kAddrSet:
      return negated + "addrset " + ByteOrder::LE::getText(r.data(), 4, kAddrSetIdWidth);
    default:
      // An unknown type is shown by its number instead of failing, but addressFromText does not
      // read this form back.
      return "type " + std::to_string(ByteOrder::LE::get16(r.data(), kAddressType));
  }
}

}  // namespace Sim
