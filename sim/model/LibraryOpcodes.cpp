/*
 * Gives opcode handlers a view of one command inside a framed message, and keeps the table that
 * maps opcodes to handlers. The view copies nothing: status and body are written straight into the
 * caller's vector, which becomes the answer. The message and the port bytes must therefore outlive
 * the view.
 */
#include "LibraryOpcodes.h"

#include "SimBytes.h"

namespace Sim {

namespace {
constexpr size_t kPortSize = 100, kPortIndexType = 96;
}

uint32_t LibraryCommand::opcode() const {
  // Only the low 16 bits count: a word of 0x0001000C is opcode 12.
  return Bytes::get32(message_, Msg::kCmdOpcode) & 0xFFFFu;
}

uint8_t* LibraryCommand::body() {
  return message_.data() + Msg::kHeaders;
}

uint32_t LibraryCommand::bodySize() const {
  // Needs a message of at least 32 bytes, or the subtraction wraps; framingOk() ensures this for
  // request 15. A 40-byte message has a body of 8.
  return static_cast<uint32_t>(message_.size() - Msg::kHeaders);
}

void LibraryCommand::setStatus(uint32_t status) {
  Bytes::put32(message_, Msg::kCmdStatus, status);
}

uint32_t LibraryCommand::status() const {
  return Bytes::get32(message_, Msg::kCmdStatus);
}

uint32_t LibraryCommand::portType() const {
  if (!port_) return 0;
  // The last four port bytes hold type and index together: 0x01000002 is type 1, index 2. The top
  // four bits are ignored.
  std::vector<uint8_t> word(port_ + kPortIndexType, port_ + kPortSize);
  return (Bytes::get32(word, 0) >> 24) & 0xFu;
}

uint32_t LibraryCommand::portIndex() const {
  if (!port_) return 0;
  std::vector<uint8_t> word(port_ + kPortIndexType, port_ + kPortSize);
  return Bytes::get32(word, 0) & 0xFFFFFFu;
}

std::string LibraryCommand::portId() const {
  if (!port_) return {};
  return Bytes::text(std::vector<uint8_t>(port_, port_ + kPortSize), 0, 64);
}

std::string LibraryCommand::portAgent() const {
  if (!port_) return {};
  return Bytes::text(std::vector<uint8_t>(port_, port_ + kPortSize), 64, 32);
}

void OpcodeTable::add(uint32_t opcode, uint32_t minBody, OpcodeHandler handler,
                      BodySizeOf bodySize) {
  // Registering an opcode again replaces its earlier entry.
  entries_[opcode] = OpcodeEntry{minBody, std::move(handler), std::move(bodySize)};
}

const OpcodeEntry* OpcodeTable::find(uint32_t opcode) const {
  auto it = entries_.find(opcode);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<uint32_t> OpcodeTable::opcodes() const {
  std::vector<uint32_t> out;
  for (const auto& entry : entries_) out.push_back(entry.first);
  return out;
}

}  // namespace Sim
