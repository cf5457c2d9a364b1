// Commands whose whole request is one ruleset or address-set name at the
// start of the body: the body size, the opcode and the text's verb are all
// that tell them apart.
#pragma once

#include <cstring>
#include <string>

#include "kernel/QrelFWCmd.h"
#include "kernel/QrelFWCmdBody.h"

namespace QrelFirewall {

template <typename Name>
class CQrelFWCmdNamed : public CQrelFWCmd {
 public:
  CQrelFWCmdNamed(const pyx_port_t* port, const Name& name, const char* verb)
      : CQrelFWCmd(port), m_name(name), m_verb(verb) {}

  std::string toString() const override {
    return std::string(m_verb) + " " + CmdBody::name(m_name.id, 0, Name::kSize) +
           portToString("of");
  }

  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const override {
    if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
    std::memcpy(buf, m_name.id, Name::kSize);
    return true;
  }

 private:
  Name m_name;
  const char* m_verb;
};

}  // namespace QrelFirewall
