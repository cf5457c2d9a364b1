/*
 * Holds the protocol of a rule and prints it, taking IP protocol names from the system database
 * through a cache shared by the whole process.
 */
#include "model/QrelFWProtocol.h"

#include <netdb.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <optional>

#include "model/QrelFWObjectType.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

// The protocol database is a file read on every lookup; a listing of many
// rules asks for the same few names over and over, so each is read once.
std::optional<std::string> protocolName(uint16_t number) {
  static std::mutex mutex;
  // The outer optional tells whether a number was looked up, the inner one whether it has a name,
  // so a nameless number is not looked up again either.
  static std::array<std::optional<std::optional<std::string>>, 256> cache;
  std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
  if (number < cache.size()) {
    // Held through the lookup and the store below, so threads cannot race on a slot. Numbers from
    // 256 up touch no shared state and go without the lock.
    lock.lock();
    if (cache[number]) return *cache[number];
  }
  std::optional<std::string> name;
  protoent entry, *found = nullptr;
  char scratch[1024];
  if (getprotobynumber_r(number, &entry, scratch, sizeof scratch, &found) == 0 && found) {
    // Copied into a string because p_name points into scratch, which is gone once this call
    // returns.
    name = found->p_name;
  }
  if (number < cache.size()) cache[number] = name;
  return name;
}

}  // namespace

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
  // Ethertype 2048 prints as "ethertype 0x0800"; IP protocol 6 prints as "protocol tcp" where the
  // database names it, else as "protocol 6".
  if (!m_layer3) {
    std::snprintf(number, sizeof number, " 0x%04x", m_number);
    return text + number;
  }
  if (std::optional<std::string> name = protocolName(m_number)) return text + " " + *name;
  std::snprintf(number, sizeof number, " %d", m_number);
  return text + number;
}

bool CQrelFWProtocol::toMessage(void*, uint32_t, uint32_t* written) const {
  if (written) *written = 0;
  return true;
}

}  // namespace QrelFirewall
