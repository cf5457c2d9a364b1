/*
 * Parses a transport specification into the transport part of an instance record. The text is
 * split into tokens, the first is read as the protocol number, and that number picks the parser
 * for the rest. Each parser checks its token count and numbers before it writes its own fields, so
 * a refused specification leaves none of them half filled. Errors go to standard error and come
 * back as 1.
 */
#include "TransportSpec.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "NumberOption.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWServiceRecords.h"

using namespace QrelFirewall::ServiceRequest;

namespace Qrelioctl {

namespace {

constexpr size_t kMaxAddress = 127, kMaxMac = 31;
constexpr size_t kGreTokens = 7, kMacredTokens = 4;

// Since empty tokens vanish, a field cannot be left blank: "3==a=b=0" yields 3, a, b, 0, and a
// value missing in the middle moves the later ones forward, to be caught by the token count.
std::vector<std::string> splitTokens(const char* spec) {
  std::vector<std::string> tokens;
  std::string current;
  for (const char* p = spec; *p != '\0'; ++p) {
    if (*p == '=') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current.push_back(*p);
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

// A 32-bit word given in decimal; negative values keep their bits.
bool parseWord(const std::string& text, int base, uint32_t* out) {
  long long v = 0;
  // The range spans signed and unsigned 32-bit values, so -1 is stored as 0xFFFFFFFF, the same as
  // 4294967295.
  if (!ParseInteger(text.c_str(), base, INT32_MIN, UINT32_MAX, &v)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Accepts any value from 0 to 255, not just 0 and 1.
bool parseFlip(const std::string& text, uint8_t* out) {
  long long v = 0;
  if (!ParseInteger(text.c_str(), 10, 0, UINT8_MAX, &v)) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

int parseGre(const std::vector<std::string>& t, uint8_t* rec) {
  using namespace InstanceRecord;
  const char* badSpec =
      "ERROR: bad spec, expected proto=prec=addrstr=key=flags=encapProto=gtmac=flipdir\n";
  uint32_t key = 0, flags = 0, encap = 0;
  uint8_t flip = 0;
  // Tokens are taken in order: a bad encapsulation protocol is reported as
  // such even when later tokens are missing too.
  if (t.size() < 5 || !parseWord(t[2], 10, &key) || !parseWord(t[3], 10, &flags)) {
    std::fprintf(stderr, "%s", badSpec);
    return 1;
  }
  // The size test above guarantees five tokens, so t[4] exists here.
  if (!parseWord(t[4], 0, &encap)) {
    std::fprintf(stderr, "ERROR: bad encap protocol %s\n", t[4].c_str());
    return 1;
  }
  // The count is tested first because t[6] exists only with all seven tokens; it also refuses
  // extra ones.
  if (t.size() != kGreTokens || !parseFlip(t[6], &flip)) {
    std::fprintf(stderr, "%s", badSpec);
    return 1;
  }
  ByteOrder::LE::putText(rec, kAddress, kAddressWidth, t[1], kMaxAddress);
  ByteOrder::LE::put32(rec, kGreKey, key);
  ByteOrder::LE::put32(rec, kGreFlags, flags);
  ByteOrder::LE::put32(rec, kGreEncap, encap);
  ByteOrder::LE::putText(rec, kGreMac, kMacWidth, t[5], kMaxMac);
  ByteOrder::LE::put8(rec, kGreFlip, flip);
  return 0;
}

int parseMacred(const std::vector<std::string>& t, uint8_t* rec) {
  using namespace InstanceRecord;
  uint8_t flip = 0;
  // The count test must come first: it guards the read of t[3].
  if (t.size() != kMacredTokens || !parseFlip(t[3], &flip)) {
    std::fprintf(stderr, "ERROR: bad spec, expected proto=prec=addrstr=dgtmac=flipdir\n");
    return 1;
  }
  ByteOrder::LE::putText(rec, kAddress, kAddressWidth, t[1], kMaxAddress);
  ByteOrder::LE::putText(rec, kMacredMac, kMacWidth, t[2], kMaxMac);
  ByteOrder::LE::put8(rec, kMacredFlip, flip);
  return 0;
}

// A transport without options takes the protocol token alone.
int takeNoOption(const std::vector<std::string>& t, const char* note) {
  if (t.size() != 1) {
    std::fprintf(stderr, "ERROR: invalid transport specification\n");
    return 1;
  }
  std::printf("%s", note);
  return 0;
}

}  // namespace

int ParseTransportSpec(const char* spec, uint8_t* rec) {
  using namespace InstanceRecord;
  // Clearing comes before any check, so a refused specification also wipes the transport the
  // record held.
  std::memset(rec + kTransportBegin, 0, kTransportEnd - kTransportBegin);
  std::vector<std::string> tokens = splitTokens(spec);
  long long protocol = 0;
  if (tokens.empty() || !ParseInteger(tokens[0].c_str(), 10, INT_MIN, INT_MAX, &protocol)) {
    std::fprintf(stderr, "ERROR: invalid transport specification\n");
    return 1;
  }
  // Stored before the number is known to be supported; after a failure the record can hold the
  // refused protocol with its other transport fields zero.
  ByteOrder::LE::put32(rec, kProtocol, static_cast<uint32_t>(protocol));
  switch (protocol) {
    case kGre:
      return parseGre(tokens, rec);
    case kMacred:
      return parseMacred(tokens, rec);
    case kHoke:
      return takeNoOption(tokens, "No options for HOKE.\n");
    case kGuxnet3:
      return takeNoOption(tokens, "No options for GUXNET3.\n");
    case kNone:
      return takeNoOption(tokens, "No protocol.\n");
    default:
      std::fprintf(stderr, "ERROR: invalid protocol: %d\n", static_cast<int>(protocol));
      return 1;
  }
}

}  // namespace Qrelioctl
