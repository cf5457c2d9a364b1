// The filter framework's table device: per agent, the exclude table (size 3,
// get 4, delete 2) and the include table (size 8, get 9, delete 7).  The
// argument is the block itself.
//
// An agent the framework holds no tables for fails with ENOENT.  A get copies
// whole entries that fit and lowers the block's length to the bytes it
// filled.  A delete takes entries as a get handed them out: every one must be
// well formed and held by the table, else nothing is deleted (EINVAL).
#include <algorithm>
#include <cerrno>

#include "Handlers.h"
#include "SimBytes.h"
#include "SimHost.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

constexpr size_t kAgent = 0, kAgentWidth = 40;
constexpr size_t kSize = 40;    // size block
constexpr size_t kLength = 48;  // data block

enum class Table { Include, Exclude };

using Entries = std::vector<std::vector<uint8_t>>;

Entries* tableOf(SimHost& host, SimRequest& req, Table which) {
  auto& tables = host.state().filterTables;
  auto it = tables.find(Bytes::text(req.block(), kAgent, kAgentWidth));
  if (it == tables.end()) return nullptr;
  return which == Table::Include ? &it->second.include : &it->second.exclude;
}

void tableSize(SimHost& host, SimRequest& req, Table which) {
  Entries* entries = tableOf(host, req, which);
  if (entries == nullptr) return req.fail(ENOENT);
  uint32_t size = 0;
  for (const auto& e : *entries) size += static_cast<uint32_t>(e.size());
  if (req.countOverride) size = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kSize, size);
}

void tableGet(SimHost& host, SimRequest& req, Table which) {
  Entries* entries = tableOf(host, req, which);
  if (entries == nullptr) return req.fail(ENOENT);
  std::vector<uint8_t>& buffer = req.buffer(0);
  uint32_t claimed = Bytes::get32(req.block(), kLength);
  size_t capacity = buffer.size() < claimed ? buffer.size() : claimed;
  size_t filled = 0;
  for (const auto& e : *entries) {
    if (filled + e.size() > capacity) break;
    std::memcpy(buffer.data() + filled, e.data(), e.size());
    filled += e.size();
  }
  uint32_t length = static_cast<uint32_t>(filled);
  if (req.countOverride) length = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kLength, length);
}

void tableDelete(SimHost& host, SimRequest& req, Table which) {
  Entries* entries = tableOf(host, req, which);
  if (entries == nullptr) return req.fail(ENOENT);
  const std::vector<uint8_t>& buffer = req.buffer(0);
  uint32_t claimed = Bytes::get32(req.block(), kLength);
  size_t length = buffer.size() < claimed ? buffer.size() : claimed;
  Entries remaining = *entries;
  size_t at = 0;
  while (at < length) {
    if (length - at < 3) return req.fail(EINVAL);
    size_t size = 3 + ByteOrder::LE::get16(buffer.data(), at + 1);
    if (size > length - at) return req.fail(EINVAL);
    std::vector<uint8_t> entry(buffer.begin() + at, buffer.begin() + at + size);
    auto it = std::find(remaining.begin(), remaining.end(), entry);
    if (it == remaining.end()) return req.fail(EINVAL);
    remaining.erase(it);
    at += size;
  }
  *entries = std::move(remaining);
}

template <Table which>
void size(SimHost& host, SimRequest& req) {
  tableSize(host, req, which);
}
template <Table which>
void get(SimHost& host, SimRequest& req) {
  tableGet(host, req, which);
}
template <Table which>
void remove(SimHost& host, SimRequest& req) {
  tableDelete(host, req, which);
}

}  // namespace

void registerFilterTableHandlers(SimHost& host) {
  using Platform::DeviceKind;
  host.registerDevice(DeviceKind::Portsift, 2, remove<Table::Exclude>);
  host.registerDevice(DeviceKind::Portsift, 3, size<Table::Exclude>);
  host.registerDevice(DeviceKind::Portsift, 4, get<Table::Exclude>);
  host.registerDevice(DeviceKind::Portsift, 7, remove<Table::Include>);
  host.registerDevice(DeviceKind::Portsift, 8, size<Table::Include>);
  host.registerDevice(DeviceKind::Portsift, 9, get<Table::Include>);
}

}  // namespace Sim
