/*
 * Collects attributes already encoded as wire bytes, so toMessage only adds headers and copies,
 * while toString decodes. The typed adders encode one value each and hand it with its full size to
 * the private add, the one place that changes the list and the byte total. getMsgSize returns that
 * total, so the size given to add must equal what toMessage writes for the attribute.
 */
#include "model/QrelFWAttribute.h"

#include <cstdio>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

// The op takes bytes 0 to 3 and the value bytes 4 to 11, both little-endian; numberText reads from
// the same offsets.
std::vector<uint8_t> numberValue(uint32_t op, uint64_t value) {
  std::vector<uint8_t> bytes(CQrelFWAttribute::kNumberSize);
  ByteOrder::LE::put32(bytes.data(), 0, op);
  ByteOrder::LE::put64(bytes.data(), 4, value);
  return bytes;
}

// An unsigned 0x100000005 prints as 5. A signed -1 prints as -1, because its low half passes
// through int32_t before it is widened.
std::string numberText(uint32_t type, const std::vector<uint8_t>& value) {
  // The text keeps the low 32 bits of the value.
  const uint32_t low = ByteOrder::LE::get32(value.data(), 4);
  char text[64];
  if (type == CQrelFWAttribute::kUnsigned)
    std::snprintf(text, sizeof text, " OP:%d Val:%lu",
                  static_cast<int>(ByteOrder::LE::get32(value.data(), 0)),
                  static_cast<unsigned long>(low));
  else
    std::snprintf(text, sizeof text, " OP:%d Val:%ld",
                  static_cast<int>(ByteOrder::LE::get32(value.data(), 0)),
                  static_cast<long>(static_cast<int32_t>(low)));
  return text;
}

}  // namespace

uint32_t CQrelFWAttribute::getType() const {
  return FW_OBJ_ATTRIBUTE;
}

// Both limits are tested before anything changes, so a refused add leaves the set as it was. A
// number attribute costs 22 bytes, so the byte limit is met before the count limit: 2978 of them
// take 65,516 bytes and the next one throws.
void CQrelFWAttribute::add(Attribute attribute, uint32_t bytes) {
  if (m_attributes.size() + 1 > kMaxWire)
    throw CIntegerOverflowException("number of attributes",
                                    static_cast<int>(m_attributes.size() + 1));
  if (m_bytes + bytes > kMaxWire)
    throw CIntegerOverflowException("attribute bytes", static_cast<int>(m_bytes + bytes));
  m_attributes.insert(m_attributes.begin(), std::move(attribute));
  m_bytes += bytes;
}

void CQrelFWAttribute::addUINT64(uint32_t id, uint32_t op, uint64_t value) {
  add({id, kUnsigned, {numberValue(op, value)}}, kHeaderSize + kNumberSize);
}

void CQrelFWAttribute::addINT64(uint32_t id, uint32_t op, int64_t value) {
  // The cast keeps the two's complement bits, so one encoder serves both signs and only the stored
  // type tells them apart.
  add({id, kSigned, {numberValue(op, static_cast<uint64_t>(value))}}, kHeaderSize + kNumberSize);
}

void CQrelFWAttribute::addSTR(uint32_t id, const char* text, uint16_t length) {
  if (text == nullptr || length > kMaxTextLength)
    throw CUnsupportedException("invalid attribute value and or type");
  // The zero fill supplies the two leading bytes and the padding. At most 128 text bytes go in
  // from offset 2, so byte 130 stays zero and the text ends in a NUL.
  std::vector<uint8_t> bytes(kTextSize, 0);
  // The caller's text is `length` bytes: nothing past them is read.
  std::memcpy(bytes.data() + kTextOffset, text, strnlen(text, length));
  add({id, kText, {std::move(bytes)}}, kHeaderSize + kTextSize);
}

std::string CQrelFWAttribute::toString() const {
  std::string text = "{";
  for (size_t a = 0; a < m_attributes.size(); ++a) {
    const Attribute& attribute = m_attributes[a];
    if (a > 0) text += ",";
    text += " ID:" + std::to_string(static_cast<int>(attribute.id)) +
            " Num:" + std::to_string(static_cast<int>(attribute.values.size())) + " ";
    for (const auto& value : attribute.values) {
      if (attribute.type == kText)
        text += ByteOrder::LE::getText(value.data(), kTextOffset, kTextSize - kTextOffset) + " ";
      else if (attribute.type == kSigned || attribute.type == kUnsigned)
        text += numberText(attribute.type, value);
      else
        text += " unknown";
    }
  }
  return text + "}";
}

bool CQrelFWAttribute::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (getMsgSize() > size) return false;
  if (written) *written = 0;
  uint8_t* at = static_cast<uint8_t*>(buf);
  for (const Attribute& attribute : m_attributes) {
    // *written is still 0 at this point, so a throw reports no bytes even if earlier attributes
    // are already in the buffer.
    if (attribute.type > kText) throw CUnsupportedException("unknown attribute value type");
    ByteOrder::LE::put32(at, 0, attribute.id);
    ByteOrder::LE::put32(at, 4, attribute.type);
    ByteOrder::LE::put16(at, 8, static_cast<uint16_t>(attribute.values.size()));
    at += kHeaderSize;
    for (const auto& value : attribute.values) {
      std::memcpy(at, value.data(), value.size());
      at += value.size();
    }
  }
  if (written) *written = static_cast<uint32_t>(at - static_cast<uint8_t*>(buf));
  return true;
}

bool CQrelFWAttribute::compare(const IQrelFWObject* a, const IQrelFWObject* b) {
  if (a->getType() == b->getType()) throw CUnsupportedException("compare two attribute");
  return a->getType() < b->getType();
}

}  // namespace QrelFirewall
