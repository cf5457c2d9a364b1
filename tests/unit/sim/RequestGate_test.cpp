// The host's gate, judged by its own layouts: the header's command and
// length words, the block's size and each buffer against the address and
// length the block gives.
#include "model/RequestGate.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "byteorder/ByteOrder.h"

namespace {

using Platform::DeviceCall;
using Platform::DeviceKind;

// A well-formed request as the seam sends it; `buffer` bytes at a non-zero
// address when the layout has a buffer.
DeviceCall wellFormed(const Sim::RequestLayout& row, uint32_t buffer = 8) {
  // The call is assembled straight from the layout, so a layout whose offsets are wrong yields a
  // call that is wrong in the same place. Tests start from this call and spoil one thing.
  DeviceCall call;
  call.request = row.request;
  // A layout without a command word leaves the header empty. Otherwise the length word comes from
  // headerLength and not from blockSize, because the two may differ.
  if (row.command != Sim::CommandWord::None) {
    call.header.assign(Sim::kHeaderSize, 0);
    ByteOrder::LE::put32(call.header.data(), Sim::kHeaderCommand, row.request);
    ByteOrder::LE::put32(call.header.data(), Sim::kHeaderLength, row.headerLength);
  }
  call.hasBlock = true;
  call.block.assign(row.blockSize, 0);
  // The block's length word and the vector must state the same size: with the default, the word
  // says 8 and the vector holds 8 bytes.
  if (row.bufferCount == 1) {
    ByteOrder::LE::put64(call.block.data(), row.buffer.pointerOffset, 0x1000);
    ByteOrder::LE::put32(call.block.data(), row.buffer.lengthOffset, buffer);
    call.buffers.emplace_back(buffer, 0);
  }
  return call;
}

// The lookup's pointer is dereferenced unchecked, so ask only for a device and request that have a
// layout.
const Sim::RequestLayout& row(DeviceKind device, uint32_t request) {
  return *Sim::findRequestLayout(device, request);
}

// Needs a call with a header, since put32 writes into the header's bytes.
void setCommand(DeviceCall& call, uint32_t command) {
  ByteOrder::LE::put32(call.header.data(), Sim::kHeaderCommand, command);
}

TEST(RequestGate, TakesEveryWellFormedRequest) {
  for (const Sim::RequestLayout& layout : Sim::requestLayouts()) {
    EXPECT_EQ(Sim::checkRequest(&layout, wellFormed(layout)), 0) << layout.what;
  }
}

TEST(RequestGate, RefusesWhatTheLayoutsDoNotAllow) {
  const auto& agent = row(DeviceKind::Qrel, 23);
  const auto& count = row(DeviceKind::Qrel, 4);
  const auto& list = row(DeviceKind::Qrel, 21);
  const auto& table = row(DeviceKind::Portsift, 4);
  const auto& version = row(DeviceKind::Qrel, 19);

  DeviceCall otherCommand = wellFormed(agent);
  setCommand(otherCommand, 24);
  DeviceCall zeroCommand = wellFormed(agent);
  setCommand(zeroCommand, 0);
  DeviceCall queryOtherCommand = wellFormed(count);
  setCommand(queryOtherCommand, 5);
  DeviceCall longerBuffer = wellFormed(list);
  // The vector now holds 9 bytes while the block still says 8.
  longerBuffer.buffers[0].push_back(0);
  DeviceCall bufferWithoutAddress = wellFormed(list);
  // Clears the eight address bytes at 108 but keeps the length word and the 8 bytes, so the
  // address alone is at fault.
  ByteOrder::LE::put64(bufferWithoutAddress.block.data(), 108, 0);
  DeviceCall tableShortBuffer = wellFormed(table);
  tableShortBuffer.buffers[0].pop_back();
  DeviceCall headerLength = wellFormed(version);
  // The header length is checked against the layout's own figure, so even the whole block's size
  // is refused here.
  ByteOrder::LE::put32(headerLength.header.data(), Sim::kHeaderLength, 112);

  struct Case {
    const char* what;
    const Sim::RequestLayout* layout;
    DeviceCall call;
    int err;
  };
  // Header faults are expected as EINVAL, buffers that contradict the block as EFAULT, and a null
  // layout as ENOTTY although the call itself is well formed.
  const Case cases[] = {
      {"another request's command word", &agent, otherCommand, EINVAL},
      {"command word 0 where the number is fixed", &agent, zeroCommand, EINVAL},
      {"a query naming another request", &count, queryOtherCommand, EINVAL},
      {"the export version's header says the whole block", &version, headerLength, EINVAL},
      {"a buffer longer than the block says", &list, longerBuffer, EFAULT},
      {"a buffer without an address", &list, bufferWithoutAddress, EFAULT},
      {"a table buffer shorter than the block says", &table, tableShortBuffer, EFAULT},
      {"no layout", nullptr, wellFormed(agent), ENOTTY},
  };
  for (const Case& c : cases) EXPECT_EQ(Sim::checkRequest(c.layout, c.call), c.err) << c.what;
}

TEST(RequestGate, ServiceQueriesTakeCommandWordZeroOrTheirNumber) {
  for (uint32_t request : {4u, 5u, 11u, 12u}) {
    const auto& query = row(DeviceKind::Qrel, request);
    DeviceCall call = wellFormed(query);
    // Zero passes for these queries, while the same word is refused with EINVAL for request 23,
    // whose number is fixed.
    setCommand(call, 0);
    EXPECT_EQ(Sim::checkRequest(&query, call), 0) << request;
    setCommand(call, request);
    EXPECT_EQ(Sim::checkRequest(&query, call), 0) << request;
  }
  const auto& count = row(DeviceKind::Qrel, 4);
  DeviceCall noBuffer = wellFormed(count, 0);
  // With length 0 and an empty buffer a zero address is accepted; with 8 bytes it would be EFAULT,
  // as in the test above.
  ByteOrder::LE::put64(noBuffer.block.data(), 40, 0);
  EXPECT_EQ(Sim::checkRequest(&count, noBuffer), 0) << "a count sends no buffer";
}

}  // namespace
