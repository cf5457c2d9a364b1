/*
 * Turns one exclusion text into a binary flow exclusion record. The text is first cut into ten
 * fields; then one parser per field kind writes its values straight into the record and sets the
 * field's present and negate bits. The first failure prints an error and ends the chain, leaving
 * the record partly filled. The order of the parsers matters: the ports check the protocols
 * already stored, and the second IP address must match the family of the first.
 */
#include "FlowExclusionSpec.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "WholeField.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFlowExclusionText.h"

namespace Qrelioctl {

namespace {

using F = FWFlowExclusion_t;

// The order is that of the fields in the text. The values index both the names used in errors and
// the parsed fields, so the three must change together.
enum FieldIndex {
  kSrcMac,
  kDstMac,
  kEthertype,
  kSrcIp,
  kDstIp,
  kProtocol,
  kSrcPort,
  kDstPort,
  kSrcVnic,
  kDstVnic,
  kFieldCount
};

const char* const kFieldNames[kFieldCount] = {
    "source mac", "dest mac",    "ethertype", "source ip",      "dest ip",
    "protocol",   "source port", "dest port", "source vnic/vm", "dest vnic/vm"};

constexpr int kTcp = 6, kUdp = 17;

// An IP field is split where the address parsers split it (the first '-' of
// a range, else the first '/'); each side must be one word, so that text
// after an address is refused rather than dropped.
bool OneWordEachSide(const std::string& text) {
  size_t separator = text.find('-');
  if (separator == std::string::npos) separator = text.find('/');
  if (separator == std::string::npos) return OneWord(text);
  return OneWord(text.substr(0, separator)) && OneWord(text.substr(separator + 1));
}

// The value is kept without its leading '!'. A lone "!" does not count as empty, so it goes to the
// field's parser instead of passing as an absent field.
struct Field {
  std::string value;
  bool negated = false;
  bool empty() const { return value.empty() && !negated; }
};

// Good for one parse: the present and negate words and the IP family build up from field to field
// and are never reset. It writes into the caller's record and does not own it.
class SpecParser {
 public:
  explicit SpecParser(FWFlowExclusion_t* record) : r_(record->raw) {}

  bool parse(const char* text) {
    if (!split(text)) return false;
    // The && chain stops at the first field that fails, so one error is printed. The protocols
    // must stay ahead of the ports, and the check for an empty definition must stay last.
    return mac(kSrcMac, F::kSrcMac, F::kSrcMacOffset, F::kSrcMacMaskOffset) &&
           mac(kDstMac, F::kDstMac, F::kDstMacOffset, F::kDstMacMaskOffset) && ethertypes() &&
           ip(kSrcIp, F::kSrcIp, F::kSrcIpRange, F::kSrcIpOffset, F::kSrcIPv4MaskOffset,
              F::kSrcIPv6MaskOffset) &&
           ip(kDstIp, F::kDstIp, F::kDstIpRange, F::kDstIpOffset, F::kDstIPv4MaskOffset,
              F::kDstIPv6MaskOffset) &&
           protocols() &&
           port(kSrcPort, F::kSrcPort, F::kSrcPortLowOffset, F::kSrcPortHighOffset) &&
           port(kDstPort, F::kDstPort, F::kDstPortLowOffset, F::kDstPortHighOffset) &&
           vnic(kSrcVnic, F::kSrcVnic, F::kSrcVm, F::kSrcUuidOffset, F::kSrcIndexOffset) &&
           vnic(kDstVnic, F::kDstVnic, F::kDstVm, F::kDstUuidOffset, F::kDstIndexOffset) &&
           notEmpty();
  }

 private:
  bool split(const char* text) {
    const std::string spec(text);
    size_t start = 0;
    for (int i = 0; i < kFieldCount; ++i) {
      size_t end = spec.size();
      // Each field but the last must end in '|', so nine separators are needed even when fields
      // are empty. "a|b" fails with "cannot find dest mac", because no separator follows b. A
      // tenth separator would stay in the last field's value.
      if (i < kFieldCount - 1) {
        end = spec.find('|', start);
        if (end == std::string::npos) {
          std::fprintf(stderr, "ERROR: cannot find %s\n", kFieldNames[i]);
          return false;
        }
      }
      std::string value = spec.substr(start, end - start);
      // Only one '!' is taken off: "!x" becomes a negated "x", while "!!x" keeps one in its value.
      fields_[i].negated = !value.empty() && value[0] == '!';
      fields_[i].value = fields_[i].negated ? value.substr(1) : value;
      start = end + 1;
    }
    return true;
  }

  bool invalid(int i) const {
    std::fprintf(stderr, "ERROR: invalid %s: %s\n", kFieldNames[i], fields_[i].value.c_str());
    return false;
  }

  // Both words are written out whole each time, so bits that a caller has put into present_
  // beforehand, such as the IPv6 and range bits, reach the record here.
  void mark(int i, uint32_t bit) {
    present_ |= bit;
    if (fields_[i].negated) negate_ |= bit;
    ByteOrder::LE::put32(r_, F::kPresentOffset, present_);
    ByteOrder::LE::put32(r_, F::kNegateOffset, negate_);
  }

  bool mac(int i, uint32_t bit, size_t addressAt, size_t maskAt) {
    if (fields_[i].empty()) return true;
    // Address and mask are parsed directly into the record, and the present bit is set only on
    // success.
    if (!QrelFirewall::string2macmaskwhole(fields_[i].value.c_str(), r_ + addressAt, r_ + maskAt))
      return invalid(i);
    mark(i, bit);
    return true;
  }

  // A list longer than the record holds is refused, not cut short: the
  // parsers stop at their maximum, so they are given room for one more.
  bool tooMany(int i, int count, int max, const char* items) const {
    if (count <= max) return false;
    std::fprintf(stderr, "ERROR: more than %d %s: %s\n", max, items, fields_[i].value.c_str());
    return true;
  }

  bool ethertypes() {
    if (fields_[kEthertype].empty()) return true;
    uint16_t types[F::kMaxEthertypes + 1] = {};
    int count = 0;
    if (!QrelFirewall::string2ethertypes(fields_[kEthertype].value.c_str(), types,
                                         F::kMaxEthertypes + 1, &count))
      return invalid(kEthertype);
    if (tooMany(kEthertype, count, F::kMaxEthertypes, "ethertypes")) return false;
    // The parser delivers network order. ntohs gives the host value and the big-endian store puts
    // it back in wire order on a host of either endianness, so 0x0800 lies in the record as 08 00.
    for (int k = 0; k < count; ++k)
      ByteOrder::BE::put16(r_, F::kEthertypesOffset + 2 * k, ntohs(types[k]));
    r_[F::kEthertypeCountOffset] = static_cast<uint8_t>(count);
    mark(kEthertype, F::kEthertypes);
    return true;
  }

  bool ip(int i, uint32_t bit, uint32_t rangeBit, size_t addressAt, size_t v4SecondAt,
          size_t v6SecondAt) {
    if (fields_[i].empty()) return true;
    const char* text = fields_[i].value.c_str();
    // The address parsers read one word and ignore what follows it.
    if (!OneWordEachSide(fields_[i].value)) return invalid(i);
    // A colon anywhere marks the text as IPv6, as dotted IPv4 text has none.
    const bool v6 = std::strchr(text, ':') != nullptr;
    // One family bit serves both addresses: a mixed pair cannot be told.
    if (ipFamilySet_ && v6 != ipv6_) return invalid(i);
    // Says what the second address is. It goes to the same mask slot in either case, and only the
    // range bit tells a reader of the record that it ends a range.
    int isRange = 0;
    bool ok;
    if (v6) {
      in6_addr address{}, second{};
      ok = QrelFirewall::string2ipv6net(text, &address, &second, &isRange);
      std::memcpy(r_ + addressAt, &address, sizeof address);
      std::memcpy(r_ + v6SecondAt, &second, sizeof second);
    } else {
      in_addr address{}, second{};
      ok = QrelFirewall::string2ipv4net(text, &address, &second, &isRange);
      std::memcpy(r_ + addressAt, &address, sizeof address);
      std::memcpy(r_ + v4SecondAt, &second, sizeof second);
    }
    // Checked after the copies, so a refused text may already have changed the record's address
    // bytes; the parse fails as a whole.
    if (!ok) return invalid(i);
    // Remembered only after success. An empty source field therefore leaves the destination free
    // to choose either family.
    ipFamilySet_ = true;
    ipv6_ = v6;
    // These two bits must be set before mark, which is what writes present_ to the record.
    if (v6) present_ |= F::kIPv6;
    if (isRange) present_ |= rangeBit;
    mark(i, bit);
    return true;
  }

  bool protocols() {
    if (fields_[kProtocol].empty()) return true;
    uint8_t protocols[F::kMaxProtocols + 1] = {};
    int count = 0;
    if (!QrelFirewall::string2protocols(fields_[kProtocol].value.c_str(), protocols,
                                        F::kMaxProtocols + 1, &count))
      return invalid(kProtocol);
    if (tooMany(kProtocol, count, F::kMaxProtocols, "protocols")) return false;
    std::memcpy(r_ + F::kProtocolsOffset, protocols, static_cast<size_t>(count));
    // The count tells a reader how many of the protocol slots are in use; the port check below
    // relies on it too.
    r_[F::kProtocolCountOffset] = static_cast<uint8_t>(count);
    mark(kProtocol, F::kProtocols);
    return true;
  }

  bool port(int i, uint32_t bit, size_t lowAt, size_t highAt) {
    if (fields_[i].empty()) return true;
    const char* which = i == kSrcPort ? "source" : "dest";
    // Ports are accepted only with a protocol list that is present, not negated and made up of TCP
    // and UDP alone. The present and negate words show this only because protocols() has already
    // run.
    if ((present_ & F::kProtocols) == 0) {
      std::fprintf(stderr, "ERROR: %s port is defined but protocol is not defined\n", which);
      return false;
    }
    if ((negate_ & F::kProtocols) != 0) {
      std::fprintf(stderr, "ERROR: %s port is defined for negate protocol\n", which);
      return false;
    }
    // Reads the list back from the record. Protocols 6 and 17 pass together, while 6 and 1 are
    // refused with an error naming protocol 1.
    for (int k = 0; k < r_[F::kProtocolCountOffset]; ++k) {
      const int protocol = r_[F::kProtocolsOffset + k];
      if (protocol != kTcp && protocol != kUdp) {
        std::fprintf(stderr, "ERROR: %s port is defined for protocol %d\n", which, protocol);
        return false;
      }
    }
    uint16_t low = 0, high = 0;
    if (!QrelFirewall::string2netportrange(fields_[i].value.c_str(), &low, &high))
      return invalid(i);
    // Both ends of the range are stored in network byte order, like the ethertypes.
    ByteOrder::BE::put16(r_, lowAt, ntohs(low));
    ByteOrder::BE::put16(r_, highAt, ntohs(high));
    mark(i, bit);
    return true;
  }

  bool vnic(int i, uint32_t vnicBit, uint32_t vmBit, size_t uuidAt, size_t indexAt) {
    if (fields_[i].empty()) return true;
    int index = 0, hasIndex = 0;
    if (!QrelFirewall::string2vnicorvmwhole(fields_[i].value.c_str(), r_ + uuidAt, &index,
                                            &hasIndex))
      return invalid(i);
    ByteOrder::LE::put32(r_, indexAt, static_cast<uint32_t>(index));
    // One field serves two kinds of match: text with an index selects a single vNIC, text without
    // one the whole VM. Just one of the two bits is set.
    mark(i, hasIndex ? vnicBit : vmBit);
    return true;
  }

  bool notEmpty() const {
    // Testing the present word is enough, since mark never sets a negate bit without the matching
    // present bit.
    if (present_ != 0) return true;
    std::fprintf(stderr, "ERROR: empty flow exclusion definition\n");
    return false;
  }

  // The caller must have zeroed this record, because fields absent from the text are not written.
  uint8_t* r_;
  Field fields_[kFieldCount];
  uint32_t present_ = 0, negate_ = 0;
  bool ipFamilySet_ = false, ipv6_ = false;
};

}  // namespace

bool ParseFlowExclusionSpec(const char* text, FWFlowExclusion_t* record) {
  return SpecParser(record).parse(text);
}

}  // namespace Qrelioctl
