// IQrelFWObject: every piece of firewall configuration that has a binary
// record (addresses, protocol specs, actions, rules, lists, kernel commands).
//
// An object knows the size of its record, its fixed object type id, its text
// in the rule command language and how to write its record.  `toMessage`
// returns false and writes nothing when the record does not fit the capacity;
// on success it stores the record size into `written` when that is given.
#pragma once

#include <cstdint>
#include <string>

namespace QrelFirewall {

class IQrelFWObject {
 public:
  virtual uint32_t getMsgSize() const = 0;
  virtual uint32_t getType() const = 0;
  virtual std::string toString() const = 0;
  virtual bool toMessage(void* buf, uint32_t size, uint32_t* written) const = 0;
  virtual ~IQrelFWObject() = default;
};

}  // namespace QrelFirewall
