/*
 * Turns service-insertion messages and fields into the zero-filled, little-endian byte blocks that
 * the firewall device takes. The builders only fill buffers owned by the caller; sending them is a
 * separate step. Each block is sized and zeroed before a field is written, so whatever a builder
 * skips stays zero. Some oversized input is refused with a status, while other text is written
 * with a maximum length, so a caller has to look at the status before it uses the buffer.
 */
#include "service/TarnKernelRecords.h"

#include <cstdlib>
#include <limits>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFilterRecord.h"
#include "service/TarnLog.h"

namespace QrelTarn {

namespace {

// Reads leading decimal digits and ignores what follows: "12ab" gives 12, and text without a
// leading number gives 0. A negative number wraps, so "-1" becomes 4294967295.
uint32_t Decimal(const std::string& text) {
  return static_cast<uint32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

// The transport matters only for the two host-based vNIC types: with HOKE they give 1, with
// GUXNET3 2, with another transport 0. Types not listed also give 0.
uint32_t DeploymentType(int implementationType, int transportType) {
  switch (implementationType) {
    case tarn::HOST_BASED_VNIC:
    case tarn::HOST_BASED_VNIC_ENDPOINT:
      if (transportType == tarn::HOKE) return 1;
      if (transportType == tarn::GUXNET3) return 2;
      return 0;
    case tarn::L2_BOUNDARY:
      return 3;
    case tarn::L3_BOUNDARY:
    case tarn::LOGICAL_TO_PHYSICAL_BOUNDARY:
    case tarn::SAAS_CLOUD:
      return 4;
  }
  return 0;
}

// The transport's number is the index into the table, so the order of entries must follow the
// enumeration: 0 gives 2 and 5 gives 8. Numbers outside 0 to 10 give 0.
uint32_t TransportCode(int transportType) {
  static const uint32_t kCodes[] = {2, 1, 3, 4, 5, 8, 9, 6, 7, 2, 11};
  if (transportType < 0 || transportType >= static_cast<int>(std::size(kCodes))) return 0;
  return kCodes[transportType];
}

TarnStatus BuildInstanceRecord(const tarn::ServiceInstance& instance,
                               std::vector<uint8_t>& record) {
  using namespace StoreInstanceRecord;
  using ByteOrder::LE::put32;
  using ByteOrder::LE::putText;
  // The id is refused rather than cut, and before the record is touched, so the caller's buffer
  // keeps its old content on this failure.
  if (instance.id().size() > kMaxId) {
    Log(LOG_ERR, "[ERROR] Instance ID %s too large\n", instance.id().c_str());
    return TarnStatus::InvalidInput;
  }
  record.assign(kSize, 0);
  uint8_t* rec = record.data();
  putText(rec, kId, kIdWidth, instance.id());
  putText(rec, kName, kNameWidth, instance.name(), kMaxName);
  put32(rec, kDeployType, DeploymentType(instance.implementationtype(), instance.transporttype()));
  put32(rec, kTransport, TransportCode(instance.transporttype()));

  const int transport = instance.transporttype();
  const bool macRedirect = transport == tarn::MAC_REDIRECT;
  const bool gre = transport == tarn::GRE_V4 || transport == tarn::GRE_V6;
  // Keys are matched together with the transport, since GATEWAY-MAC and FLIP-DIR go to different
  // fields for MAC redirect and for GRE. A key that does not suit the transport is ignored.
  for (const auto& attr : instance.transportattributes().attributes()) {
    const std::string& key = attr.key();
    const std::string& value = attr.value();
    if (key == "IPADDRESS" || key == "MACADDRESS") {
      if (value.size() > kMaxAddress) {
        Log(LOG_ERR, "[ERROR] Address value %s too large\n", value.c_str());
        // By now the record already holds the id, name and codes, so a filled buffer is no sign of
        // success.
        return TarnStatus::InvalidInput;
      }
      putText(rec, kAddress, kAddressWidth, value);
    } else if (macRedirect && key == "FLIP-DIR") {
      // The number is narrowed to one byte, so 256 would be stored as 0.
      ByteOrder::LE::put8(rec, kMacredFlip, static_cast<uint8_t>(Decimal(value)));
    } else if (macRedirect && key == "GATEWAY-MAC") {
      putText(rec, kMacredMac, kMacWidth, value, kMaxMac);
    } else if (gre && key == "GRE-KEY") {
      put32(rec, kGreKey, Decimal(value));
    } else if (gre && key == "GRE-FLAGS") {
      put32(rec, kGreFlags, Decimal(value));
    } else if (gre && key == "GRE-ENCAP-PROTOCOL") {
      put32(rec, kGreEncap, Decimal(value));
    } else if (gre && key == "GATEWAY-MAC") {
      putText(rec, kGreMac, kMacWidth, value, kMaxMac);
    } else if (gre && key == "FLIP-DIR") {
      ByteOrder::LE::put8(rec, kGreFlip, static_cast<uint8_t>(Decimal(value)));
    }
  }
  return TarnStatus::Ok;
}

std::vector<uint8_t> BuildProfileRecord(const ProfileRecordFields& fields) {
  using namespace StoreProfileRecord;
  using ByteOrder::LE::putText;
  std::vector<uint8_t> record(kSize, 0);
  uint8_t* rec = record.data();
  putText(rec, kId, kIdWidth, fields.id, kMaxId);
  putText(rec, kInstance, kInstanceWidth, fields.instanceId, kMaxInstance);
  putText(rec, kFilter, kFilterWidth, fields.filter, kMaxFilter);
  if (!fields.vendorTemplateId.empty())
    putText(rec, kVendorTemplate, kTemplateWidth, fields.vendorTemplateId, kMaxTemplate);
  if (!fields.vendorProvidedTemplateId.empty())
    putText(rec, kVendorProvided, kTemplateWidth, fields.vendorProvidedTemplateId, kMaxTemplate);
  return record;
}

void BuildFilterFlags(const std::string& instanceId, const std::string& filter,
                      std::vector<uint8_t>& block, std::vector<uint8_t>& filterRecord) {
  using namespace QrelFirewall;
  // Both buffers get their final size before the record's address is taken below; resizing
  // filterRecord afterwards could leave the block with a dangling pointer.
  block.assign(FlagsBlock::kSize, 0);
  filterRecord.assign(FilterRecord::kSize, 0);
  ByteOrder::LE::putText(block.data(), FlagsBlock::kInstance, FlagsBlock::kInstanceWidth,
                         instanceId, FlagsBlock::kMaxInstance);
  ByteOrder::LE::put32(block.data(), FlagsBlock::kFlags, 0);
  ByteOrder::LE::put32(block.data(), FlagsBlock::kLength, FilterRecord::kSize);
  ByteOrder::LE::putPtr(block.data(), FlagsBlock::kRecord, filterRecord.data());
  ByteOrder::LE::putText(filterRecord.data(), FilterRecord::kName, FilterRecord::kNameWidth,
                         filter);
  ByteOrder::LE::put32(filterRecord.data(), FilterRecord::kFlowFlags,
                       FlagsBlock::kServiceFilterFlags);
}

TarnStatus BuildFilterParams(const std::string& instanceId,
                             const std::vector<std::pair<std::string, std::string>>& attributes,
                             std::vector<uint8_t>& block, uint32_t* count, uint32_t* onFail,
                             std::string* texts) {
  using namespace FilterParams;
  const size_t a = attributes.size();
  // Dividing the limit instead of multiplying the count keeps the test itself from overflowing;
  // past it, header plus entries fits in 32 bits.
  if (a > (std::numeric_limits<uint32_t>::max() - kHeader) / kEntry) {
    Log(LOG_ERR, "[ERROR] Integer overflow\n");
    return TarnStatus::Failed;
  }
  if (instanceId.size() > kMaxInstance) {
    Log(LOG_ERR, "[ERROR] Instance Id too large\n");
    return TarnStatus::InvalidInput;
  }
  // Room is made for every attribute, including failOpen, which takes no entry. Three attributes
  // with one failOpen leave n at 2 and the last entry zero.
  block.assign(kHeader + kEntry * a, 0);
  uint8_t* rec = block.data();
  ByteOrder::LE::putText(rec, kInstance, kInstanceWidth, instanceId);
  uint32_t n = 0, fail = 0;
  for (const auto& [key, value] : attributes) {
    if (key == "failOpen") {
      // Only the exact text "true" gives 1. Without the attribute the value stays 0, and if it is
      // repeated the last one counts.
      fail = value == "true" ? 1 : 0;
      continue;
    }
    const std::string text = key + "=" + value;
    const size_t entry = kHeader + kEntry * n;
    ByteOrder::LE::put32(rec, entry + kEntryIndex, n);
    ByteOrder::LE::putText(rec, entry + kEntryText, kEntryTextWidth, text);
    // Appends to what the caller's string already holds, cutting each text to one character less
    // than the entry's width; a null pointer skips this.
    if (texts) *texts += text.substr(0, kEntryTextWidth - 1) + " ";
    ++n;
  }
  ByteOrder::LE::put32(rec, kCount, n);
  ByteOrder::LE::put32(rec, kOnFail, fail);
  *count = n;
  *onFail = fail;
  return TarnStatus::Ok;
}

}  // namespace QrelTarn
