/*
 * Keeps connection records as raw byte arrays in a std::set, which both drops duplicates and fixes
 * the output order. toString and toMessage walk the set in that same order, the first decoding
 * addresses and ports at fixed offsets, the second copying the bytes unchanged.
 */
#include "model/QrelFWConnectionList.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "model/AddressText.h"
#include "model/QrelFWIDList.h"
#include "model/QrelFWObjectType.h"
#include "model/StringConcatWarning.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

constexpr uint32_t kSrcOffset = 0;
constexpr uint32_t kDstOffset = 16;
constexpr uint32_t kSrcPortOffset = 32;
constexpr uint32_t kDstPortOffset = 34;

bool beyondIPv4(const uint8_t* address) {
  return std::any_of(address + 4, address + 16, [](uint8_t b) { return b != 0; });
}

std::string endpoint(const uint8_t* address, uint16_t port, bool ipv6) {
  if (ipv6) {
    in6_addr a;
    // Copied into a local because the byte array need not be aligned for in6_addr; the bytes stay
    // in network order.
    std::memcpy(&a, address, 16);
    return "[" + AddressText::ipv6(a) + "]:" + std::to_string(port);
  }
  in_addr a;
  std::memcpy(&a, address, 4);
  return AddressText::ipv4(a) + ":" + std::to_string(port);
}

}  // namespace

CQrelFWConnectionList::~CQrelFWConnectionList() = default;

uint32_t CQrelFWConnectionList::getMsgSize() const {
  uint64_t size = static_cast<uint64_t>(m_records.size()) * FWConnection_t::kSize;
  if (size > UINT32_MAX) {
    throw CIntegerOverflowException("connection count overflows",
                                    static_cast<int>(m_records.size()));
  }
  return static_cast<uint32_t>(size);
}

uint32_t CQrelFWConnectionList::getType() const {
  return FW_OBJ_CONNECTION_LIST;
}

std::string CQrelFWConnectionList::toString() const {
  std::string text = "{";
  bool first = true;
  for (const auto& r : m_records) {
    const uint8_t* src = r.data() + kSrcOffset;
    const uint8_t* dst = r.data() + kDstOffset;
    // Decided for the pair. With source 2001:db8:: and destination 2001:db8::1, only the second
    // has a nonzero byte past its first four, yet both print as IPv6.
    bool ipv6 = beyondIPv4(src) || beyondIPv4(dst);
    if (!first) text += ",";
    text += " from " + endpoint(src, ByteOrder::BE::get16(r.data(), kSrcPortOffset), ipv6);
    text += " to " + endpoint(dst, ByteOrder::BE::get16(r.data(), kDstPortOffset), ipv6);
    first = false;
  }
  return text + "}";
}

bool CQrelFWConnectionList::toMessage(void* buf, uint32_t size, uint32_t* written) const {
  if (getMsgSize() > size) return false;
  uint8_t* at = static_cast<uint8_t*>(buf);
  for (const auto& r : m_records) {
    std::memcpy(at, r.data(), r.size());
    at += r.size();
  }
  if (written) *written = static_cast<uint32_t>(m_records.size() * FWConnection_t::kSize);
  return true;
}

// The record must not be null. Its bytes are copied before the delete, so the set never points
// into the caller's memory, and a duplicate is freed just like a new record.
bool CQrelFWConnectionList::add(FWConnection_t* record) {
  std::array<uint8_t, FWConnection_t::kSize> bytes;
  std::memcpy(bytes.data(), record->raw, bytes.size());
  delete record;
  m_records.insert(bytes);
  return true;
}

bool CQrelFWConnectionList::compare(const IQrelFWObject* other) const {
  return compareSmallLists(this, other);
}

}  // namespace QrelFirewall
