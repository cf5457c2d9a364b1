/*
 * Fetches one filter table of an agent in two steps, size and then entries, and can send the
 * fetched entries back in a delete request. The order is requestSize, allocate, requestEntries,
 * requestDelete, since each reads what the earlier ones left in the member blocks or the buffer.
 * The descriptor stays the caller's, who also checks the result of each request.
 */
#include "FilterTableFetch.h"

#include "DeviceAccess.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

FilterTableFetch::FilterTableFetch(FilterTable table, const char* agent)
    : requests_(RequestsOf(table)) {
  ByteOrder::LE::putText(sizeBlock_, TableSizeBlock::kAgent, TableSizeBlock::kAgentWidth, agent,
                         TableSizeBlock::kAgentWidth - 1);
  ByteOrder::LE::putText(dataBlock_, TableDataBlock::kAgent, TableDataBlock::kAgentWidth, agent,
                         TableDataBlock::kAgentWidth - 1);
}

int FilterTableFetch::requestSize(int fd) {
  return TryTableRequest(fd, requests_.size, sizeBlock_);
}

uint32_t FilterTableFetch::size() const {
  return ByteOrder::LE::get32(sizeBlock_, TableSizeBlock::kBytes);
}

bool FilterTableFetch::allocate() {
  entries_ = AllocateZeroed(size());
  return entries_ != nullptr;
}

int FilterTableFetch::requestEntries(int fd) {
  ByteOrder::LE::putPtr(dataBlock_, TableDataBlock::kBuffer, entries_.get());
  // This field works both ways: it carries the buffer's size out, and answered() reads the
  // kernel's length from it afterwards.
  ByteOrder::LE::put32(dataBlock_, TableDataBlock::kLength, size());
  return TryTableRequest(fd, requests_.get, dataBlock_);
}

uint32_t FilterTableFetch::answered() const {
  return ByteOrder::LE::get32(dataBlock_, TableDataBlock::kLength);
}

// Keeps the length within the buffer: with 400 bytes allocated and 600 answered, 400 count as
// filled.
uint32_t FilterTableFetch::filled() const {
  return answered() < size() ? answered() : size();
}

int FilterTableFetch::requestDelete(int fd) {
  const uint32_t bytes = filled();
  ByteOrder::LE::put32(dataBlock_, TableDataBlock::kLength, bytes);
  ByteOrder::LE::putPtr(dataBlock_, TableDataBlock::kBuffer, entries_.get());
  return TryTableRequest(fd, requests_.remove, dataBlock_);
}

}  // namespace Qrelioctl
