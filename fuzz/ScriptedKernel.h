// An in-process host whose every answer comes from the fuzz input: the
// status words, the data blocks and every buffer the kernel may write, in
// the order the requests arrive.  Device calls themselves never fail (the
// front end ends the process on a failed call, by design), and the
// system-call interface check always passes (the same).  A hypervisor call
// asked again with the same arguments gets the same answer, as from a real
// kernel: its definitions do not change between two questions.  When the
// input runs out, requests are answered with success and left as sent.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqStatus.h"

namespace Fuzz {

class ScriptedKernel : public Platform::Host {
 public:
  // The largest number a data block's word answers.  A count or size word
  // makes the front end allocate, fill and print that many records or bytes;
  // a few hundred already run past every buffer, and more would only slow
  // each run down.
  static constexpr uint32_t kLargestBlockWord = 0x1FF;

  explicit ScriptedKernel(FuzzedDataProvider& input) : input_(input) {
    Platform::installHost(this);
  }
  ~ScriptedKernel() override { Platform::installHost(nullptr); }

  int openDevice(const std::string&, int) override { return 0; }

  void deviceRequest(const std::string&, Platform::DeviceCall& call) override {
    call.result = 0;
    call.error = 0;
    if (call.request == kLibraryRequest && call.buffers.size() == 1 &&
        call.buffers[0].size() >= kLibraryBody &&
        std::equal(kMagic, kMagic + 4, call.buffers[0].begin())) {
      answerLibraryMessage(call.buffers[0]);
      return;
    }
    if (call.header.size() >= kHeaderStatus + 4)
      ByteOrder::LE::put32(call.header.data(), kHeaderStatus, status());
    overwrite(call.block);
    for (size_t at = 0; at + 4 <= call.block.size(); at += 4) {
      const uint32_t word = ByteOrder::LE::get32(call.block.data(), at);
      if (word > kLargestBlockWord)
        ByteOrder::LE::put32(call.block.data(), at, word & kLargestBlockWord);
    }
    for (auto& buffer : call.buffers) overwrite(buffer);
  }

  void hypervisorCall(Platform::HvCall& call) override {
    if (call.call == kInterfaceChecksumCall) {
      call.status = 0;
      for (auto& a : call.args) {
        if (a.kind == Platform::HvArg::Out && a.data.size() >= 4)
          ByteOrder::LE::put32(a.data.data(), 0, kKiqSyscallApiChecksum);
      }
      return;
    }
    const std::vector<uint8_t> question = questionOf(call);
    auto known = answers_.find(question);
    if (known != answers_.end()) {
      answerAgain(known->second, call);
      return;
    }
    call.status = status();
    call.error = call.status == 0 ? 0 : input_.ConsumeIntegralInRange<int32_t>(0, 200);
    for (auto& a : call.args) {
      if (a.kind == Platform::HvArg::Out || a.kind == Platform::HvArg::InOut) overwrite(a.data);
    }
    answers_.emplace(question, call);
  }

 private:
  static constexpr uint32_t kInterfaceChecksumCall = 0x400;
  // The kernel's status word in a firewall request's header.
  static constexpr size_t kHeaderStatus = 4;
  // The library's request: one message (20-byte message header, 12-byte
  // command header with the status at 8, the body) answered in place.
  static constexpr uint32_t kLibraryRequest = 15;
  static constexpr size_t kLibraryStatus = 20 + 8;
  static constexpr size_t kLibraryBody = 20 + 12;
  static constexpr uint8_t kMagic[4] = {'Q', 'R', 'E', 'L'};
  // Counts, sizes and positions of the replies lie within this much of the
  // body; records further on take any value.
  static constexpr size_t kLibraryCountArea = 96;

  // The headers stay as sent but for the status; the body is the input's.
  void answerLibraryMessage(std::vector<uint8_t>& message) {
    ByteOrder::LE::put32(message.data(), kLibraryStatus, libraryStatus());
    std::vector<uint8_t> body(message.begin() + kLibraryBody, message.end());
    overwrite(body);
    const size_t countArea = std::min(body.size(), kLibraryCountArea);
    for (size_t at = 0; at + 4 <= countArea; at += 4) {
      const uint32_t word = ByteOrder::LE::get32(body.data(), at);
      if (word > kLargestBlockWord) ByteOrder::LE::put32(body.data(), at, word & kLargestBlockWord);
    }
    std::copy(body.begin(), body.end(), message.begin() + kLibraryBody);
  }

  // Mostly success; else a library status (bad state makes the library
  // ask again), or any.
  uint32_t libraryStatus() {
    const uint8_t pick = input_.ConsumeIntegral<uint8_t>();
    if (pick < 0xC0) return 0;
    if (pick < 0xF0) return pick % 60;
    return input_.ConsumeIntegral<uint32_t>();
  }

  // Mostly success; else one of the statuses the callers tell apart, or any.
  uint32_t status() {
    static const uint32_t kStatuses[] = {
        KIQ_LIST_TOO_SMALL, KIQ_NOT_FOUND, KIQ_DEFS_MISMATCH, KIQ_BAD_ARGUMENT, 1, 22};
    const uint8_t pick = input_.ConsumeIntegral<uint8_t>();
    if (pick < 0xC0) return 0;
    if (pick < 0xF0) return kStatuses[pick % (sizeof kStatuses / sizeof kStatuses[0])];
    return input_.ConsumeIntegral<uint32_t>();
  }

  // The next bytes of the input over the start of `bytes`, at most its size.
  void overwrite(std::vector<uint8_t>& bytes) {
    const size_t n = input_.ConsumeIntegralInRange<size_t>(0, bytes.size());
    std::vector<uint8_t> answer = input_.ConsumeBytes<uint8_t>(n);
    std::copy(answer.begin(), answer.end(), bytes.begin());
  }

  // The call number, every value and every buffer the kernel reads.
  static std::vector<uint8_t> questionOf(const Platform::HvCall& call) {
    std::vector<uint8_t> key(4);
    ByteOrder::LE::put32(key.data(), 0, call.call);
    for (const auto& a : call.args) {
      key.push_back(a.kind);
      const size_t at = key.size();
      key.resize(at + 12);
      ByteOrder::LE::put64(key.data(), at, a.value);
      ByteOrder::LE::put32(key.data(), at + 8, static_cast<uint32_t>(a.data.size()));
      if (a.kind == Platform::HvArg::In || a.kind == Platform::HvArg::InOut)
        key.insert(key.end(), a.data.begin(), a.data.end());
    }
    return key;
  }

  static void answerAgain(const Platform::HvCall& earlier, Platform::HvCall& call) {
    call.status = earlier.status;
    call.error = earlier.error;
    for (size_t i = 0; i < call.args.size(); ++i) call.args[i].data = earlier.args[i].data;
  }

  FuzzedDataProvider& input_;
  std::map<std::vector<uint8_t>, Platform::HvCall> answers_;
};

}  // namespace Fuzz
