// CQrelFWAttribute: the attributes a connection-attribute request carries,
// newest first; attributes are never merged or replaced.
//
// Record (the attribute area), per attribute: u32 id; u32 value type (0
// signed, 1 unsigned, 2 text); u16 value count; then the values, 12 bytes
// {u32 op; u64 value} each for numbers, 131 bytes each for text (two bytes
// left zero, then the text NUL-padded in 129).  Text:
// "{ ID:4 Num:1  OP:1 Val:5, ID:4 Num:1 abc }".
//
// The request states the number of attributes and the area's size in 16
// bits each, so an add that would take either past 0xFFFF is refused with
// CIntegerOverflowException.
#pragma once

#include <vector>

#include "model/IQrelFWObject.h"

namespace QrelFirewall {

class CQrelFWAttribute : public IQrelFWObject {
 public:
  static constexpr uint32_t kHeaderSize = 10;
  static constexpr uint32_t kNumberSize = 12;
  static constexpr uint32_t kTextSize = 131;
  static constexpr uint32_t kTextOffset = 2;
  static constexpr uint32_t kMaxTextLength = 128;
  static constexpr uint32_t kMaxWire = 0xFFFF;

  enum ValueType : uint32_t { kSigned = 0, kUnsigned = 1, kText = 2 };

  uint32_t getMsgSize() const override { return m_bytes; }
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;

  void addUINT64(uint32_t id, uint32_t op, uint64_t value);
  void addINT64(uint32_t id, uint32_t op, int64_t value);
  // A length of 129 or more throws CUnsupportedException; the text stored is
  // the first `length` bytes, or fewer up to a NUL among them.
  void addSTR(uint32_t id, const char* text, uint16_t length);

  uint32_t getCount() const { return static_cast<uint32_t>(m_attributes.size()); }

  // Orders two objects by object type; two attribute sets throw.
  static bool compare(const IQrelFWObject* a, const IQrelFWObject* b);

 private:
  struct Attribute {
    uint32_t id;
    uint32_t type;
    // Each value as it goes on the wire.
    std::vector<std::vector<uint8_t>> values;
  };

  void add(Attribute attribute, uint32_t bytes);

  // Newest first.
  std::vector<Attribute> m_attributes;
  uint32_t m_bytes = 0;
};

}  // namespace QrelFirewall
