// Kernel flow records, malformed in any way, through the IPFIX exporter:
// every 246-byte record builds a data record that goes into messages whose
// header, sets and lengths stay consistent and never pass 1452 bytes; the
// export module takes the same batch and sends nowhere.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzQuiet.h"
#include "byteorder/ByteOrder.h"
#include "flow/QrelIpfixModule.h"
#include "flow/QrelIpfixPacket.h"
#include "flow/QrelIpfixRecord.h"
#include "qrelfw/FWFlowRecord.h"
#include "support/QrelFWException.h"

using namespace QrelFirewall;
namespace F = FlowRecord;

namespace {

// Traps instead of using assert, so the check also holds in builds with NDEBUG, and the fuzzer
// keeps the input that broke it.
void require(bool condition) {
  if (!condition) __builtin_trap();
}

// The sets tile the message exactly and the header counts what was added.
void checkMessage(const CQrelIpfixPacket& packet, uint32_t added) {
  const uint8_t* p = packet.data();
  size_t length = packet.length();
  require(length >= IpfixHeader::kSize && length <= CQrelIpfixPacket::kCapacity);
  require(packet.recordCount() == added);
  size_t at = IpfixHeader::kSize;
  uint32_t records = 0;
  // Each set begins with a two-byte id and a two-byte length that counts this four-byte header.
  // Two records under id 256 give a length of 164, and (164 - 4) / 80 = 2. Any other id fails the
  // check below, and a length above 4 makes every pass move forward.
  while (at < length) {
    uint16_t id = ByteOrder::BE::get16(p, at), setLength = ByteOrder::BE::get16(p, at + 2);
    size_t recordLength = id == 256 ? 80 : id == 257 ? 104 : 0;
    require(recordLength != 0 && setLength > 4 && (setLength - 4) % recordLength == 0);
    records += static_cast<uint32_t>((setLength - 4) / recordLength);
    at += setLength;
  }
  // A last set that claims more than the message holds leaves `at` past `length` and fails here.
  require(at == length && records == added);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = FuzzQuiet::silence();
  (void)quiet;
  // Rounds up, so a partial last record is kept and padded with zeros: 247 bytes make two records.
  // Empty input gives 0 and ends the run.
  size_t count = (size + FWFlowRecord_t::kSize - 1) / FWFlowRecord_t::kSize;
  if (count == 0) return 0;
  std::vector<uint8_t> flows(count * FWFlowRecord_t::kSize, 0);
  std::memcpy(flows.data(), data, size);

  uint8_t uuid[16];
  CQrelIpfixRecord::parseVnicUuid("00112233-4455-6677-8899-aabbccddeeff", uuid);
  CQrelIpfixPacket packet;
  uint32_t added = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = flows.data() + i * FWFlowRecord_t::kSize;
    for (bool update : {false, true}) {
      CQrelIpfixRecord record(r, uuid, ByteOrder::LE::get64(r, F::kPacketsIn), 1, update);
      uint8_t event = record.fields().firewallEvent;
      require(record.isActive() == (event == 1 || event == 5));
      // The family byte modulo 4 gives 0 to 3, so types the packet refuses come up beside the two
      // templates.
      for (int type : {int{kIpfixTemplateIPv4}, int{kIpfixTemplateIPv6}, r[F::kFamily] % 4}) {
        try {
          packet.addRecord(type, record, 7);
          ++added;
        } catch (const CIpfixPacketFullException&) {
          checkMessage(packet, added);
          packet.reset();
          packet.addRecord(type, record, 7);
          added = 1;
        } catch (const CQrelFWException& e) {
          // A refusal leaves `added` as it was, so the check below also shows that the refused
          // record left nothing in the packet.
          require(e.getCode() == FW_STATUS_NOT_SUPPORTED && type != 1 && type != 2);
        }
        checkMessage(packet, added);
      }
    }
  }

  CQrelIpfixModule module(nullptr);
  const auto* records = reinterpret_cast<const FWFlowRecord_t*>(flows.data());
  module.addRecords(records, static_cast<uint32_t>(count), "00112233-4455-6677-8899-aabbccddeeff",
                    60);
  module.addRecords(records, static_cast<uint32_t>(count), "00112233-4455-6677-8899-aabbccddeeff",
                    0);
  // Six sends must be enough to drain what both batches queued, pending records and due updates
  // alike.
  for (int call = 0; call < 6; ++call) module.send(7);
  require(module.pending().empty() && module.dueUpdates().empty());
  return 0;
}
