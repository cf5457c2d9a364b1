/*
 * Derives an agent from a filter name and finds filters in the kernel. GetFilters asks for the
 * count, allocates room for that many records and asks for the list; it then prints the matching
 * records or fills a port from the first match. A lookup of a name with the shared address-set
 * prefix is answered without opening the device. Names and agents are compared without regard to
 * case. The static_asserts tie the block sizes and request numbers used here to the library's,
 * whose field offsets are used to read the records.
 */
#include "FilterLookup.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "DeviceAccess.h"
#include "Printers.h"
#include "Requests.h"
#include "ZeroedBuffer.h"
#include "byteorder/ByteOrder.h"
#include "qrelfw/FWFilterRecord.h"

using namespace QrelFirewall;

namespace Qrelioctl {

namespace {

// Longest name or agent handled here, so that with its NUL it fits a 100-byte buffer.
constexpr size_t kMaxName = 99;

// The library's filter record and list block are the ones these requests carry.
static_assert(kFilterListBlockSize == FilterListBlock::kSize);
static_assert(kFilterRecordSize == FilterRecord::kSize);
static_assert(kReqFilterCount == QrelFirewall::kReqFilterCount);
static_assert(kReqFilterList == QrelFirewall::kReqFilterList);

bool hasSharedPrefix(const char* name) {
  return strncasecmp(name, kSharedAddrSetPrefix, std::strlen(kSharedAddrSetPrefix)) == 0;
}

// Cuts the text to 99 bytes and terminates it; the target needs room for 100.
void copyAgent(char* agent, const std::string& text) {
  size_t n = text.size() < kMaxName ? text.size() : kMaxName;
  std::memcpy(agent, text.data(), n);
  agent[n] = '\0';
}

}  // namespace

// Takes the text after the third dash, up to the next dot. In nic-1234-eth0-ostrel-sfw.2 the
// dashes are at 3, 8 and 13, so the agent runs from 14 to the dot at 24, and its own dash stays
// in: ostrel-sfw. After the shared prefix the whole rest is the agent, dots included. On failure
// the agent buffer is not touched, so a caller's default survives.
int GetAgentFromFilter(const char* filterName, size_t nameLength, char* agent) {
  if (filterName == nullptr || agent == nullptr) return 1;
  const size_t prefixLen = std::strlen(kSharedAddrSetPrefix);
  const size_t fullLen = strnlen(filterName, nameLength);
  // The length is tested first, so the prefix comparison cannot read past nameLength when the
  // field has no NUL.
  if (fullLen >= prefixLen && hasSharedPrefix(filterName)) {
    // The agent is the rest of the whole name, cut at 99 characters.
    if (fullLen == prefixLen) return 1;
    copyAgent(agent, std::string(filterName + prefixLen, fullLen - prefixLen));
    return 0;
  }

  std::string name(filterName, fullLen < kMaxName ? fullLen : kMaxName);

  size_t dash = std::string::npos;
  size_t from = 0;
  // Each round searches on from just after the previous dash; a name with fewer than three dashes
  // has no agent.
  for (int i = 0; i < 3; ++i) {
    dash = name.find('-', from);
    if (dash == std::string::npos) return 1;
    from = dash + 1;
  }
  // Leading dots are skipped so that the agent cannot come out empty: a-b-c-..abc.1 gives abc,
  // while a name with only dots after the third dash fails.
  size_t start = from;
  while (start < name.size() && name[start] == '.') ++start;
  if (start >= name.size()) return 1;
  size_t end = name.find('.', start + 1);
  copyAgent(agent, name.substr(start, end == std::string::npos ? std::string::npos : end - start));
  return 0;
}

void UseSharedAddrSetPort(pyx_port_t* port) {
  port->setId("ff ff ff ff ff ff ff ff-ff ff ff ff ff ff ff ff", 63);
  port->setIndex(0xFFFFFF);
  port->setType(pyx_port_t::kVnic);
}

// In lookup mode port is filled only on success. A null agent leaves the agent field of the block
// unset and switches off the comparison of agents below. Each error path after the open closes the
// device before returning.
int GetFilters(int mode, const char* agent, const char* filterName, pyx_port_t* port,
               bool withStats) {
  const bool lookup = mode == kLookupFilter;
  if (lookup && filterName == nullptr) {
    std::fprintf(stderr, "ERROR: filter is missing.\n");
    return 1;
  }
  if (lookup && hasSharedPrefix(filterName)) {
    // The shared address-set pseudo filter is not in the kernel's list.
    UseSharedAddrSetPort(port);
    port->setAgent(agent ? agent : "", 31);
    return 0;
  }

  int fd = OpenDevice(kFirewallDevice);
  uint8_t block[kFilterListBlockSize] = {};
  if (agent != nullptr) {
    ByteOrder::LE::putText(block, FilterListBlock::kAgent, FilterListBlock::kAgentWidth, agent,
                           FilterListBlock::kAgentWidth);
  }
  int32_t answer = SendRequest(fd, kReqFilterCount, block, kFilterListBlockSize);
  if (answer != 0) {
    std::fprintf(stderr, "ERROR: ioctl failed to get filter count: %d\n", answer);
    CloseDevice(fd);
    return 1;
  }
  uint32_t count = ByteOrder::LE::get32(block, FilterListBlock::kCount);
  if (count == 0) {
    std::fprintf(stderr, "ERROR: there is no filter for agent %s\n", agent ? agent : "");
    CloseDevice(fd);
    return 1;
  }
  // The block's size field has 32 bits. Multiplying in 64 bits and checking first keeps a huge
  // count from wrapping into a buffer that is too small.
  uint64_t size64 = static_cast<uint64_t>(count) * kFilterRecordSize;
  if (size64 > UINT32_MAX) {
    std::fprintf(stderr, "ERROR: invalid filter count: %d\n", static_cast<int>(count));
    CloseDevice(fd);
    return 1;
  }
  const uint32_t size = static_cast<uint32_t>(size64);
  ZeroedBuffer records = AllocateZeroed(size);
  if (records == nullptr) {
    std::fprintf(stderr, "ERROR: no memory for getting filters: %d\n", static_cast<int>(size));
    CloseDevice(fd);
    return 1;
  }

  // The block of the count request is used again: the agent is still in it, and only the buffer's
  // size and address are added.
  ByteOrder::LE::put32(block, FilterListBlock::kBufferSize, size);
  ByteOrder::LE::putPtr(block, FilterListBlock::kBuffer, records.get());
  answer = SendRequest(fd, kReqFilterList, block, kFilterListBlockSize);
  if (answer != 0) {
    std::fprintf(stderr, "ERROR: ioctl failed to get filters: %d\n", answer);
    CloseDevice(fd);
    return 1;
  }

  // Never walk more records than the buffer holds, whatever the answer says.
  uint32_t answered = ByteOrder::LE::get32(block, FilterListBlock::kCount);
  // The number of filters can change between the two requests. With 5 counted and 3 answered, 3
  // are walked; with 5 counted and 8 answered, 5 are, because the buffer was sized for 5.
  uint32_t walk = answered < count ? answered : count;
  bool found = false;
  for (uint32_t i = 0; i < walk; ++i) {
    const uint8_t* rec = records.get() + static_cast<size_t>(i) * kFilterRecordSize;
    if (agent != nullptr) {
      std::string recAgent = ByteOrder::LE::getText(rec, FilterRecord::kAgent, kMaxName);
      // Compared here as well, so the result does not depend on the kernel having selected by
      // agent.
      if (strncasecmp(recAgent.c_str(), agent, kMaxName) != 0) continue;
    }
    if (lookup) {
      std::string recName = ByteOrder::LE::getText(rec, FilterRecord::kName, kMaxName);
      if (strncasecmp(recName.c_str(), filterName, kMaxName) != 0) continue;
      port->setId(ByteOrder::LE::getText(rec, FilterRecord::kVmUuid, FilterRecord::kVmUuidWidth),
                  63);
      // Only the low 24 bits go into the port: 0x01000005 becomes 5.
      port->setIndex(ByteOrder::LE::get32(rec, FilterRecord::kVnicIndex) & 0xFFFFFF);
      port->setType(pyx_port_t::kVnic);
      port->setAgent(agent ? agent : "", 31);
      found = true;
      break;
    }
    PrintFilter(rec, withStats);
  }

  CloseDevice(fd);
  // Only a lookup has to find something; a listing in which no record matched the agent still
  // returns 0.
  if (lookup && !found) {
    std::fprintf(stderr, "ERROR: failed to find filter in kernel: %s\n", filterName);
    return 1;
  }
  return 0;
}

}  // namespace Qrelioctl
