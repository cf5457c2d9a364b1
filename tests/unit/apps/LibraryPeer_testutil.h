// An in-process firewall device for the handlers that work through the
// library: each library message (request 15) carries one command, whose
// opcode and body go to `answer`; it rewrites the body as the kernel would
// and returns the kernel's status.  The filter list (requests 0x14, 0x15)
// holds `filters`; other requests fail as unknown.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"

class LibraryPeer : public Platform::Host {
 public:
  using Answer = std::function<uint32_t(uint16_t opcode, uint8_t* body, uint32_t size)>;

  explicit LibraryPeer(Answer answer) : answer_(std::move(answer)) { Platform::installHost(this); }
  ~LibraryPeer() override { Platform::installHost(nullptr); }

  int openDevice(const std::string&, int) override { return deviceMissing ? ENOENT : 0; }

  void deviceRequest(const std::string&, Platform::DeviceCall& call) override {
    constexpr uint32_t kLibraryMessage = 15;
    constexpr size_t kMessageHeader = 20;
    constexpr size_t kCommandHeader = 12;
    if (call.request == 0x14 || call.request == 0x15) {
      listFilters(call);
      return;
    }
    if (call.request != kLibraryMessage || call.buffers.empty()) {
      call.result = -1;
      call.error = ENOTTY;
      return;
    }
    std::vector<uint8_t>& message = call.buffers[0];
    if (message.size() < kMessageHeader + kCommandHeader) {
      call.result = -1;
      call.error = EINVAL;
      return;
    }
    uint8_t* command = message.data() + kMessageHeader;
    const uint32_t size = ByteOrder::LE::get32(command, 0);
    const uint16_t opcode = ByteOrder::LE::get16(command, 4);
    if (size > message.size() - kMessageHeader - kCommandHeader) {
      call.result = -1;
      call.error = EINVAL;
      return;
    }
    opcodes.push_back(opcode);
    portIds.push_back(ByteOrder::LE::getText(call.block.data(), 0, 64));
    ByteOrder::LE::put32(command, 8, answer_(opcode, command + kCommandHeader, size));
    call.result = 0;
  }

  void hypervisorCall(Platform::HvCall& call) override {
    call.status = 0xFFFFFFFF;
    call.error = ENOSYS;
  }

  // A filter of the kernel's list: its name, agent, VM UUID text and vNIC.
  struct Filter {
    std::string name, agent, vmUuid;
    uint32_t vnic;
  };

  bool deviceMissing = false;
  std::vector<Filter> filters;
  std::vector<uint16_t> opcodes;
  std::vector<std::string> portIds;  // the port id text each command was sent for

 private:
  // The 116-byte list block: 100 count, 108 the record buffer (0x15).
  void listFilters(Platform::DeviceCall& call) {
    constexpr size_t kRecord = 642;
    ByteOrder::LE::put32(call.block.data(), 100, static_cast<uint32_t>(filters.size()));
    if (call.request == 0x15 && !call.buffers.empty()) {
      std::vector<uint8_t>& out = call.buffers[0];
      for (size_t i = 0; i < filters.size() && (i + 1) * kRecord <= out.size(); ++i) {
        uint8_t* rec = out.data() + i * kRecord;
        ByteOrder::LE::putText(rec, 0, 100, filters[i].name.c_str(), 100);
        ByteOrder::LE::putText(rec, 204, 100, filters[i].agent.c_str(), 100);
        ByteOrder::LE::putText(rec, 304, 128, filters[i].vmUuid.c_str(), 128);
        ByteOrder::LE::put32(rec, 432, filters[i].vnic);
      }
    }
    call.result = 0;
  }

  Answer answer_;
};
