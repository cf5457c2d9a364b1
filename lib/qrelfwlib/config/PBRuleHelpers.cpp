// Rule parts that ruleset messages give as text: gateway names and ports.
#include <cstring>
#include <memory>

#include "byteorder/ByteOrder.h"
#include "config/QrelFWProtoBuf.h"
#include "model/QrelFWObjectType.h"
#include "model/QrelFWProtocolSpec.h"
#include "model/QrelFWProtocolSpecL4Port.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

uint32_t CQrelFWProtoBuf::ALGName2Type(const char* name) {
  static constexpr struct {
    const char* name;
    uint32_t code;
  } kGateways[] = {{"FTP", 1},        {"ORACLE_TNS", 2},  {"MS_RPC_TCP", 4},
                   {"MS_RPC_UDP", 4}, {"SUN_RPC_TCP", 3}, {"SUN_RPC_UDP", 3}};
  if (name == nullptr) return 0;
  for (const auto& gateway : kGateways)
    if (std::strcmp(name, gateway.name) == 0) return gateway.code;
  return 0;
}

namespace {

// Port and range texts of the header's kind, written into a port slot.
void writePortSlot(const CQrelFWProtocolSpec& spec, uint16_t kind, uint8_t direction, bool negate,
                   uint8_t* slot) {
  // Bits 11-15 of the header belong to the caller.
  uint16_t header = ByteOrder::LE::get16(slot, 0) & 0xF800;
  header |= (direction & 0x3) | (negate ? 0x4 : 0) | (kind << 3);
  ByteOrder::LE::put16(slot, 0, header);
  uint32_t written = 0;
  spec.toMessage(slot + CQrelFWProtocolSpec::kHeaderSize,
                 CQrelFWProtoBuf::kPortSlotSize - CQrelFWProtocolSpec::kHeaderSize, &written);
}

// A port of 0 to 65535 in plain decimals without a leading zero, as nearly
// every port of a large ruleset is: it takes no parse of its form.
bool plainPort(const char* text, uint16_t* port) {
  uint32_t value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9' && p - text < 5; ++p)
    value = value * 10 + static_cast<uint32_t>(*p - '0');
  if (*p != '\0' || p == text || (text[0] == '0' && p - text > 1) || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

bool CQrelFWProtoBuf::PortString2Spec(uint8_t direction, const char* text, uint8_t* slot,
                                      bool negate) {
  if (text == nullptr || *text == '\0' || slot == nullptr) return false;
  uint16_t port = 0;
  if (plainPort(text, &port)) {
    writePortSlot(CQrelFWProtocolSpecL4Port(direction, port, false), CQrelFWProtocolSpec::kPort,
                  direction, negate, slot);
    return true;
  }
  try {
    std::unique_ptr<CQrelFWProtocolSpec> spec(
        CQrelFWProtocolSpec::newL4PortSpecFromString(direction, text));
    uint16_t kind;
    switch (spec->getType()) {
      case FW_OBJ_PROTOSPEC_L4PORT:
        kind = CQrelFWProtocolSpec::kPort;
        break;
      case FW_OBJ_PROTOSPEC_L4PORT_RANGE:
        kind = CQrelFWProtocolSpec::kPortRange;
        break;
      default:
        throw CUnsupportedException(FW_STATUS_INVALID_L4_PORT, "unknown TCP/UDP port spec");
    }
    writePortSlot(*spec, kind, direction, negate, slot);
    return true;
  } catch (const CQrelFWException& e) {
    // The caller's contract is a yes/no answer; the port text's failure is logged here.
    Log(LOG_WARNING, "[WARN] string2port error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    return false;
  }
}

}  // namespace QrelFirewall
