// One IPFIX message under construction in a fixed 1452-byte buffer, so that
// no message is larger than one unfragmented UDP datagram.
//
// The 16-byte message header stays in host order while the message grows
// (version, length so far, export time 0, data records so far, domain); the
// sender turns it into wire order.  Everything after it is written in wire
// order as it is built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "flow/QrelIpfixRecord.h"

namespace QrelFirewall {

enum IpfixTemplateType : int {
  kIpfixTemplateIPv4 = 1,
  kIpfixTemplateIPv6 = 2,
  kIpfixTemplateNone = 3,  // a record that is not exported
};

// The private enterprise number of the elements 950 to 952 (IANA's number
// for examples and documentation).
inline constexpr uint32_t kIpfixEnterpriseNumber = 32473;

namespace IpfixHeader {
inline constexpr size_t kVersion = 0;
inline constexpr size_t kLength = 2;
inline constexpr size_t kExportTime = 4;
inline constexpr size_t kSequence = 8;  // the record count until sent
inline constexpr size_t kDomain = 12;
inline constexpr size_t kSize = 16;
}  // namespace IpfixHeader

class CQrelIpfixPacket {
 public:
  static constexpr size_t kCapacity = 1452;
  static constexpr uint16_t kVersion = 10;
  static constexpr uint16_t kTemplateSetId = 2;
  static constexpr uint16_t kIPv4TemplateId = 256;
  static constexpr uint16_t kIPv6TemplateId = 257;
  static constexpr uint32_t kFieldCount = 20;
  static constexpr uint32_t kTemplateLength = 92;
  static constexpr uint32_t kIPv4RecordLength = 80;
  static constexpr uint32_t kIPv6RecordLength = 104;

  CQrelIpfixPacket();
  virtual ~CQrelIpfixPacket() = default;

  void reset();
  // Both templates in one template set; CIpfixPacketFullException when it does not fit.
  void writeTemplates(uint32_t observationDomainId);
  // CUnknownIpfixTemplateTypeException for a type other than 1 and 2;
  // CIpfixPacketFullException, with the packet unchanged, when it does not fit.
  void addRecord(int templateType, const CQrelIpfixRecord& record, uint32_t observationDomainId);
  // The same, answering false for a full packet: the exporter's hot path,
  // where a full packet is routine rather than exceptional.
  bool tryAddRecord(int templateType, const CQrelIpfixRecord& record, uint32_t observationDomainId);

  uint8_t* data() { return mBuffer.data(); }
  const uint8_t* data() const { return mBuffer.data(); }
  // The header's length field: the bytes used so far.
  uint16_t length() const;
  uint32_t recordCount() const;

  void V4TemplateWrite();
  void V6TemplateWrite();
  void V4RecordWrite(const CQrelIpfixRecord& record);
  void V6RecordWrite(const CQrelIpfixRecord& record);

 private:
  struct TemplateEntry {
    void (CQrelIpfixPacket::*templateWriter)();
    uint16_t templateId;
    uint32_t fieldCount;
    uint32_t templateLength;
    void (CQrelIpfixPacket::*recordWriter)(const CQrelIpfixRecord&);
    uint32_t recordLength;
  };
  static const TemplateEntry kTemplates[2];

  size_t used() const { return mCursor; }
  size_t room() const { return kCapacity - mCursor; }
  void finishHeader(uint32_t observationDomainId);
  void writeFieldSpecifiers(bool v6);
  void writeRecordStart(const IpfixRecordFields& f);
  void writeRecordEnd(const IpfixRecordFields& f);

  void put8(uint8_t value);
  void put16(uint16_t value);
  void put32(uint32_t value);
  void put64(uint32_t high, uint32_t low);
  void putBytes(const void* bytes, size_t count);

  std::array<uint8_t, kCapacity> mBuffer;
  size_t mCursor = 0;
  // The data set at the end of the message, which a record of the same
  // template extends; none while the last set is of another kind.
  int mOpenSetType = 0;
  size_t mOpenSetStart = 0;
};

}  // namespace QrelFirewall
