#include "model/QrelFWProtocol.h"

#include <netdb.h>

#include <cstdio>

#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWProtocol::CQrelFWProtocol(bool defined, uint16_t number, bool layer3, bool negate)
    : m_number(number),
      m_layer3(layer3 ? 1 : 0),
      m_negate(negate ? 1 : 0),
      m_defined(defined ? 1 : 0) {
  if (negate && !defined) {
    throw CUnsupportedException("protocol is not defined but not protocol flag is set");
  }
}

uint32_t CQrelFWProtocol::getType() const {
  return FW_OBJ_PROTOCOL;
}

std::string CQrelFWProtocol::toString() const {
  std::string text = m_negate ? "not " : "";
  text += m_layer3 ? "protocol" : "ethertype";
  if (!m_defined) return text + " any";
  char number[16];
  if (!m_layer3) {
    std::snprintf(number, sizeof number, " 0x%04x", m_number);
    return text + number;
  }
  protoent entry, *found = nullptr;
  char scratch[1024];
  if (getprotobynumber_r(m_number, &entry, scratch, sizeof scratch, &found) == 0 && found) {
    return text + " " + found->p_name;
  }
  std::snprintf(number, sizeof number, " %d", m_number);
  return text + number;
}

bool CQrelFWProtocol::toMessage(void*, uint32_t, uint32_t* written) const {
  if (written) *written = 0;
  return true;
}

}  // namespace QrelFirewall
