/*
 * Builds one IPFIX message in a fixed buffer: a header, then sets appended at mCursor.
 * writeTemplates describes both record layouts, and tryAddRecord appends data records, opening a
 * new set when the family changes. Both check the room before writing and bring the lengths up to
 * date afterwards, so the packet can be sent after any successful call. Header fields are held
 * little-endian in the buffer, while the sets are written big-endian. After reset the same object
 * can be filled again.
 */
#include "flow/QrelIpfixPacket.h"

#include <cstring>
#include <iterator>

#include "byteorder/ByteOrder.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;

namespace {

// Marks an element as enterprise-specific; its specifier then has four more bytes for the
// enterprise number.
constexpr uint16_t kEnterpriseBit = 0x8000;

// The two templates differ only in their addresses and ICMP elements.
struct FieldSpecifier {
  // The order of the table is the order on the wire: the record writers must put the same fields,
  // in the same order and widths. The lengths add up to 80 bytes for an IPv4 record and 104 for an
  // IPv6 one.
  uint16_t v4Element, v4Length;
  uint16_t v6Element, v6Length;
};

// clang-format off
constexpr FieldSpecifier kFields[] = {
    {56, 6, 56, 6},      // sourceMacAddress
    {80, 6, 80, 6},      // destinationMacAddress
    {8, 4, 27, 16},      // sourceIPv4Address, sourceIPv6Address
    {12, 4, 28, 16},     // destinationIPv4Address, destinationIPv6Address
    {7, 2, 7, 2},        // sourceTransportPort
    {11, 2, 11, 2},      // destinationTransportPort
    {4, 1, 4, 1},        // protocolIdentifier
    {176, 1, 178, 1},    // icmpTypeIPv4, icmpTypeIPv6
    {177, 1, 179, 1},    // icmpCodeIPv4, icmpCodeIPv6
    {256, 2, 256, 2},    // ethernetType
    {150, 4, 150, 4},    // flowStartSeconds
    {151, 4, 151, 4},    // flowEndSeconds
    {1, 8, 1, 8},        // octetDeltaCount
    {2, 8, 2, 8},        // packetDeltaCount
    {233, 1, 233, 1},    // firewallEvent
    {61, 1, 61, 1},      // flowDirection
    {kEnterpriseBit | 950, 4, kEnterpriseBit | 950, 4},    // rule id
    {kEnterpriseBit | 951, 16, kEnterpriseBit | 951, 16},  // vNIC uuid
    {kEnterpriseBit | 952, 4, kEnterpriseBit | 952, 4},    // the kernel's value at 72
    {210, 1, 210, 1},    // paddingOctets
};
// clang-format on
static_assert(std::size(kFields) == CQrelIpfixPacket::kFieldCount);

// Two bytes of set id and two of length; the length counts these four bytes too.
constexpr size_t kSetHeaderSize = 4;

}  // namespace

// Indexed by template type minus 1, so IPv4 must stay first.
const CQrelIpfixPacket::TemplateEntry CQrelIpfixPacket::kTemplates[2] = {
    {&CQrelIpfixPacket::V4TemplateWrite, kIPv4TemplateId, kFieldCount, kTemplateLength,
     &CQrelIpfixPacket::V4RecordWrite, kIPv4RecordLength},
    {&CQrelIpfixPacket::V6TemplateWrite, kIPv6TemplateId, kFieldCount, kTemplateLength,
     &CQrelIpfixPacket::V6RecordWrite, kIPv6RecordLength},
};

CQrelIpfixPacket::CQrelIpfixPacket() {
  reset();
}

void CQrelIpfixPacket::reset() {
  // Clears the header only, which also sets the record count to 0. Older bytes behind it do not
  // matter, as the length no longer covers them.
  std::memset(mBuffer.data(), 0, IpfixHeader::kSize);
  LE::put16(mBuffer.data(), IpfixHeader::kVersion, kVersion);
  LE::put16(mBuffer.data(), IpfixHeader::kLength, IpfixHeader::kSize);
  mCursor = IpfixHeader::kSize;
  // 0 is neither template type, so the next record opens a set of its own.
  mOpenSetType = 0;
}

uint16_t CQrelIpfixPacket::length() const {
  return LE::get16(mBuffer.data(), IpfixHeader::kLength);
}

uint32_t CQrelIpfixPacket::recordCount() const {
  // The sequence field serves as the count of data records while the packet is being built.
  return LE::get32(mBuffer.data(), IpfixHeader::kSequence);
}

void CQrelIpfixPacket::finishHeader(uint32_t observationDomainId) {
  LE::put16(mBuffer.data(), IpfixHeader::kLength, static_cast<uint16_t>(used()));
  LE::put32(mBuffer.data(), IpfixHeader::kDomain, observationDomainId);
}

void CQrelIpfixPacket::writeTemplates(uint32_t observationDomainId) {
  size_t needed = kSetHeaderSize;
  // The specifiers of one template take 20 × 4 bytes plus 3 × 4 for the enterprise numbers, 92 in
  // all. With id and field count for each template and the set header, 4 + 2 × 96 = 196 bytes are
  // written.
  for (const TemplateEntry& entry : kTemplates) needed += entry.templateLength + 4;
  if (room() < needed) {
    finishHeader(observationDomainId);
    throw CIpfixPacketFullException();
  }
  size_t setStart = mCursor;
  put16(kTemplateSetId);
  // Holds the place of the set length, which is filled in below once the end is known.
  put16(0);
  for (const TemplateEntry& entry : kTemplates) {
    put16(entry.templateId);
    put16(static_cast<uint16_t>(entry.fieldCount));
    (this->*entry.templateWriter)();
  }
  BE::put16(mBuffer.data(), setStart + 2, static_cast<uint16_t>(mCursor - setStart));
  // Closes any data set that was open. Otherwise a following record of that family would be added
  // behind the templates and the old set's length stretched across them.
  mOpenSetType = 0;
  finishHeader(observationDomainId);
}

void CQrelIpfixPacket::addRecord(int templateType, const CQrelIpfixRecord& record,
                                 uint32_t observationDomainId) {
  if (!tryAddRecord(templateType, record, observationDomainId)) throw CIpfixPacketFullException();
}

// An unknown type throws, before it can index the table; a lack of room only returns false, with
// nothing written, so that the caller can send the packet and try again.
bool CQrelIpfixPacket::tryAddRecord(int templateType, const CQrelIpfixRecord& record,
                                    uint32_t observationDomainId) {
  if (templateType != kIpfixTemplateIPv4 && templateType != kIpfixTemplateIPv6)
    throw CUnknownIpfixTemplateTypeException(templateType);
  const TemplateEntry& entry = kTemplates[templateType - 1];
  bool openSet = mOpenSetType != templateType;
  // The first IPv4 record of a set needs 84 bytes, the next one 80.
  size_t needed = entry.recordLength + (openSet ? kSetHeaderSize : 0);
  if (needed > room()) return false;
  if (openSet) {
    mOpenSetType = templateType;
    mOpenSetStart = mCursor;
    put16(entry.templateId);
    put16(0);
  }
  (this->*entry.recordWriter)(record);
  LE::put32(mBuffer.data(), IpfixHeader::kSequence, recordCount() + 1);
  finishHeader(observationDomainId);
  // Rewritten after each record: an IPv4 set is 84 bytes long with one record and 164 with two.
  BE::put16(mBuffer.data(), mOpenSetStart + 2, static_cast<uint16_t>(mCursor - mOpenSetStart));
  return true;
}

void CQrelIpfixPacket::writeFieldSpecifiers(bool v6) {
  for (const FieldSpecifier& field : kFields) {
    uint16_t element = v6 ? field.v6Element : field.v4Element;
    put16(element);
    put16(v6 ? field.v6Length : field.v4Length);
    // Rule id 950 goes out as 0x83B6, then its length 4, then the enterprise number: 8 bytes where
    // a standard element takes 4.
    if (element & kEnterpriseBit) put32(kIpfixEnterpriseNumber);
  }
}

void CQrelIpfixPacket::V4TemplateWrite() {
  writeFieldSpecifiers(false);
}

void CQrelIpfixPacket::V6TemplateWrite() {
  writeFieldSpecifiers(true);
}

void CQrelIpfixPacket::writeRecordStart(const IpfixRecordFields& f) {
  putBytes(f.sourceMac, sizeof f.sourceMac);
  putBytes(f.destMac, sizeof f.destMac);
}

// Follows the field table from sourceTransportPort to its end, 60 bytes in both families. A change
// of order or width here has to be made in the table too, or collectors misread the records
// without any error on this side.
void CQrelIpfixPacket::writeRecordEnd(const IpfixRecordFields& f) {
  put16(f.sourcePort);
  put16(f.destPort);
  put8(f.protocol);
  put8(f.icmpType);
  put8(f.icmpCode);
  put16(f.etherType);
  put32(f.startTime);
  put32(f.endTime);
  put64(static_cast<uint32_t>(f.octetDelta >> 32), static_cast<uint32_t>(f.octetDelta));
  put64(static_cast<uint32_t>(f.packetDelta >> 32), static_cast<uint32_t>(f.packetDelta));
  put8(f.firewallEvent);
  put8(f.flowDirection);
  put32(f.ruleId);
  putBytes(f.vnicUuid, sizeof f.vnicUuid);
  put32(f.exportedValue);
  // The paddingOctets byte that ends the record.
  put8(0);
}

void CQrelIpfixPacket::V4RecordWrite(const CQrelIpfixRecord& record) {
  const IpfixRecordFields& f = record.fields();
  writeRecordStart(f);
  putBytes(f.sourceIPv4, sizeof f.sourceIPv4);
  putBytes(f.destIPv4, sizeof f.destIPv4);
  writeRecordEnd(f);
}

void CQrelIpfixPacket::V6RecordWrite(const CQrelIpfixRecord& record) {
  const IpfixRecordFields& f = record.fields();
  writeRecordStart(f);
  putBytes(f.sourceIPv6, sizeof f.sourceIPv6);
  putBytes(f.destIPv6, sizeof f.destIPv6);
  writeRecordEnd(f);
}

// None of the put functions checks the room; writeTemplates and tryAddRecord have done so for the
// whole write beforehand.
void CQrelIpfixPacket::put8(uint8_t value) {
  mBuffer[mCursor++] = value;
}

void CQrelIpfixPacket::put16(uint16_t value) {
  BE::put16(mBuffer.data(), mCursor, value);
  mCursor += 2;
}

void CQrelIpfixPacket::put32(uint32_t value) {
  BE::put32(mBuffer.data(), mCursor, value);
  mCursor += 4;
}

// High half first gives a big-endian 64-bit value: 0x100000002 arrives as 1 and 2 and is written
// 00 00 00 01 00 00 00 02.
void CQrelIpfixPacket::put64(uint32_t high, uint32_t low) {
  put32(high);
  put32(low);
}

// Copies without changing the byte order, so addresses and the uuid must already be in the order
// they have on the wire.
void CQrelIpfixPacket::putBytes(const void* bytes, size_t count) {
  std::memcpy(mBuffer.data() + mCursor, bytes, count);
  mCursor += count;
}

}  // namespace QrelFirewall
