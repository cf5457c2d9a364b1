// Commands whose whole request is one ruleset or address-set name at the
// start of the body: the operation and the text's verb are all that tell
// them apart.
#pragma once

#include <cstring>
#include <string>

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdOf.h"

namespace QrelFirewall {

template <typename Op, typename Name>
class CQrelFWCmdNamed : public CQrelFWCmdOf<Op> {
  using Of = CQrelFWCmdOf<Op>;

 public:
  CQrelFWCmdNamed(const pyx_port_t* port, const Name& name, const char* verb)
      : Of(port), m_name(name), m_verb(verb) {}

  uint32_t getMsgSize() const override { return Of::kBodySize; }
  std::string toString() const override {
    return std::string(m_verb) + " " + CmdBody::name(m_name.id, 0, Name::kSize) +
           this->portToString("of");
  }

  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const override {
    if (!CmdBody::begin(buf, size, Of::kBodySize, Of::kBodySize, written)) return false;
    std::memcpy(static_cast<uint8_t*>(buf) + Op::kName, m_name.id, Name::kSize);
    return true;
  }

 private:
  Name m_name;
  const char* m_verb;
};

}  // namespace QrelFirewall
