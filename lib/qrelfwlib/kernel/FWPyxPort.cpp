/*
 * Reads and writes a port record's fields in its raw bytes, little-endian whatever the host. The
 * index and the type share one 32-bit word, index in the low 24 bits and type in the next four, so
 * each of their setters reads the word back and replaces its own bits alone.
 */
#include "qrelfw/FWPyxPort.h"

#include <cstring>

#include "byteorder/ByteOrder.h"

void pyx_port_t::clear() {
  std::memset(raw, 0, sizeof raw);
}

std::string pyx_port_t::id() const {
  return ByteOrder::LE::getText(raw, kIdOffset, kIdWidth);
}

void pyx_port_t::setId(std::string_view id, size_t maxChars) {
  ByteOrder::LE::putText(raw, kIdOffset, kIdWidth, id, maxChars);
}

std::string pyx_port_t::agent() const {
  return ByteOrder::LE::getText(raw, kAgentOffset, kAgentWidth);
}

void pyx_port_t::setAgent(std::string_view agent, size_t maxChars) {
  ByteOrder::LE::putText(raw, kAgentOffset, kAgentWidth, agent, maxChars);
}

uint32_t pyx_port_t::indexTypeWord() const {
  return ByteOrder::LE::get32(raw, kIndexTypeOffset);
}

uint32_t pyx_port_t::index() const {
  return indexTypeWord() & 0x00FFFFFFu;
}

void pyx_port_t::setIndex(uint32_t index) {
  ByteOrder::LE::put32(raw, kIndexTypeOffset,
                       (indexTypeWord() & 0xFF000000u) | (index & 0x00FFFFFFu));
}

uint32_t pyx_port_t::type() const {
  return (indexTypeWord() >> 24) & 0xFu;
}

// Setting type 2 over index 5 gives 0x02000005; the top four bits keep their value.
void pyx_port_t::setType(uint32_t type) {
  ByteOrder::LE::put32(raw, kIndexTypeOffset,
                       (indexTypeWord() & 0xF0FFFFFFu) | ((type & 0xFu) << 24));
}
