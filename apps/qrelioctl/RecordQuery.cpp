#include "RecordQuery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DeviceAccess.h"
#include "ZeroedBuffer.h"
#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

// Sends the get request over `capacity` records at `records` and prints what
// came back: never more records than the buffer holds, whatever count the
// module answers.
uint32_t fetchAndPrint(const RecordQuery& q, int fd, uint8_t* query, uint8_t* records,
                       uint32_t capacity) {
  ByteOrder::LE::put32(query, q.countOffset, 0);
  ByteOrder::LE::put32(query, q.lengthOffset, static_cast<uint32_t>(capacity * q.recordSize));
  ByteOrder::LE::putPtr(query, q.bufferOffset, records);
  SendRequest(fd, q.getRequest, query, static_cast<uint32_t>(q.querySize));
  uint32_t answered = ByteOrder::LE::get32(query, q.countOffset);
  uint32_t shown = answered < capacity ? answered : capacity;
  for (uint32_t i = 0; i < shown; ++i) q.print(records + static_cast<size_t>(i) * q.recordSize);
  return shown;
}

}  // namespace

int RunRecordQuery(const RecordQuery& q, const char* key) {
  std::vector<uint8_t> query(q.querySize, 0);
  if (key != nullptr) ByteOrder::LE::putText(query.data(), 0, q.keyWidth, key, q.keyWidth - 1);

  int fd = OpenDevice(kFirewallDevice);
  if (key != nullptr) {
    std::vector<uint8_t> one(q.recordSize, 0);
    if (fetchAndPrint(q, fd, query.data(), one.data(), 1) == 0) {
      // Nothing found: a zeroed record is not one to show.
      std::fprintf(stderr, q.notFoundFormat, key);
      CloseDevice(fd);
      return 1;
    }
    CloseDevice(fd);
    return 0;
  }

  SendRequest(fd, q.countRequest, query.data(), static_cast<uint32_t>(q.querySize));
  uint32_t n = ByteOrder::LE::get32(query.data(), q.countOffset);
  std::printf(q.countFormat, n);
  if (n != 0) {
    // The buffer's length travels in a 32-bit field: a count it cannot hold
    // is refused before anything is allocated.
    uint64_t bytes = static_cast<uint64_t>(n) * q.recordSize;
    ZeroedBuffer records;
    int err = 0;
    if (bytes > UINT32_MAX) {
      err = EOVERFLOW;
    } else if ((records = AllocateZeroed(static_cast<size_t>(bytes))) == nullptr) {
      err = ENOMEM;
    }
    if (err != 0) {
      std::fflush(stdout);
      std::fprintf(stderr, q.noMemoryFormat, n, std::strerror(err));
      CloseDevice(fd);
      return 1;
    }
    fetchAndPrint(q, fd, query.data(), records.get(), n);
  }
  CloseDevice(fd);
  return 0;
}

}  // namespace Qrelioctl
